// kolvex-regsvr: registers and unregisters a control library (its classes and path go to
// the registry store) and prints its type description.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/common/Commands.h"
#include "tools/common/ParseArguments.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/ClassStore.h>
#include <kolvex/container/ControlLibrary.h>
#include <kolvex/container/LoadedLibrary.h>

namespace {

// Opens the control library named on the command line, then prints its type description or calls
// its register or unregister function. The three subcommands write their argument to one shared
// string, and after parsing main asks the subcommand objects which of them was used. Open turns
// the name into a loaded library, and a result code other than kS_OK is shown through Hex with the
// reason, if there is one. Messages about failures go to stderr, results to stdout.
std::string Hex(int32_t p_n) {
    char buf[16];
    // The cast shows a negative code by its bit pattern: -2147467259 prints as 0x80004005. Those
    // ten characters and the terminating zero fit the buffer.
    std::snprintf(buf, sizeof(buf), "0x%08X", static_cast<unsigned>(p_n));
    return buf;
}

constexpr const char* kTool = "kolvex-regsvr";

// The library the user named, as named (links kept: they are what gets recorded); a
// relative name means the user's current directory here.
std::filesystem::path Given(const std::string& p_sLibrary) {
    return std::filesystem::absolute(p_sLibrary).lexically_normal();
}

const kx::container::LoadedLibrary& Open(const std::filesystem::path& p_oPath) {
    if (std::filesystem::is_directory(p_oPath)) {
        throw std::runtime_error(p_oPath.string() + " is a folder, not a shared library");
    }
    return kx::container::OpenControlLibrary(p_oPath);
}

// Whether any class of the library is registered to this library's file.
bool IsRegistered(const kx::container::LoadedLibrary& p_oLib, const std::string& p_sPath) {
    for (const kx::TypeDescription& t : p_oLib.pTypeLibrary->aTypes) {
        if (!t.bCreatable) {
            continue;
        }
        std::optional<kx::container::ClassRegistration> found =
            kx::container::ClassStore::Find(p_oLib.pTypeLibrary->sName + "." + t.sName);
        if (found && kx::container::ClassStore::NamesLibrary(found->sLibraryPath, p_sPath)) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Registers control libraries with the Kolvex run time and prints their type descriptions.\n"
                 "Registrations go to HKEY_CLASSES_ROOT of the registry store (KOLVEX_REGISTRY).",
                 kTool};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string(kTool) + " " + KOLVEX_VERSION);
    app.footer("The path is recorded as given: register the unversioned link (libKolvex.so), which\n"
               "stays right when the library's minor version changes. Unregistering a library that is\n"
               "not registered changes nothing and says so in a note, with status 0.\n"
               "Exit status: 0 done; 1 the library could not be opened or its registration failed\n"
               "(the reason on stderr); 2 usage error.");
    std::string library;
    auto* reg = app.add_subcommand("register", "record the library's classes and path (DllRegisterServer)");
    reg->add_option("LIB", library, "the shared library")->required();
    auto* unreg = app.add_subcommand("unregister", "remove the library's classes (DllUnregisterServer)");
    unreg->add_option("LIB", library, "the shared library")->required();
    auto* typelib = app.add_subcommand("typelib", "print the library's type description");
    typelib->add_option("LIB", library, "the shared library")->required();
    const std::vector<std::string> commands{"register", "unregister", "typelib"};
    if (std::optional<std::string> unknown = kolvex::tools::UnknownCommand(argc, argv, commands)) {
        return kolvex::tools::ReportUnknownCommand(kTool, *unknown, commands);
    }
    if (std::optional<int> status = kolvex::tools::ParseArguments(app, argc, argv)) {
        return *status;
    }
    try {
        const std::filesystem::path path = Given(library);
        const kx::container::LoadedLibrary& lib = Open(path);
        if (typelib->parsed()) {
            std::cout << lib.pTypeLibrary->Print() << std::flush;
            if (!std::cout) {
                return kolvex::tools::Error(kTool, "cannot write to standard output");
            }
            return 0;
        }
        bool registering = reg->parsed();
        // Nothing to take back is no failure (a package's removal may run it twice), but
        // the user hears that nothing changed.
        if (!registering && !IsRegistered(lib, path.string())) {
            kolvex::tools::Say(kTool, "note", path.string() + " is not registered: nothing to unregister");
            return 0;
        }
        int32_t hr = registering ? lib.fnRegisterServer() : lib.fnUnregisterServer();
        if (hr != kx::container::kS_OK) {
            std::string why = kx::container::LastRegistrationError();
            return kolvex::tools::Error(kTool, std::string(registering ? "cannot register " : "cannot unregister ") +
                                                   path.string() + ": " +
                                                   (why.empty() ? "its entry point failed (" + Hex(hr) + ")" : why));
        }
        std::cout << (registering ? "registered " : "unregistered ") << path.string() << "\n";
        return 0;
    } catch (const kx::AutomationError& e) {
        return kolvex::tools::Error(kTool, e.Description() + " (error " + std::to_string(e.Number()) + ")");
    } catch (const std::exception& e) {
        return kolvex::tools::Error(kTool, e.what());
    }
}
