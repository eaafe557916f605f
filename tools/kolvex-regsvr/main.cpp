// kolvex-regsvr: registers and unregisters a control library (its classes and path go to
// the registry store) and prints its type description.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/automation/AutomationError.h"
#include "platform/container/ControlLibrary.h"
#include "platform/container/LoadedLibrary.h"
#include "tools/common/Commands.h"
#include "tools/common/ParseArguments.h"

namespace {

std::string Hex(int32_t p_n) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "0x%08X", static_cast<unsigned>(p_n));
    return buf;
}

constexpr const char* kTool = "kolvex-regsvr";

// The library the user named; a relative name means the user's current directory here.
const kx::container::LoadedLibrary& Open(const std::string& p_sLibrary) {
    std::filesystem::path path = std::filesystem::absolute(p_sLibrary);
    if (std::filesystem::is_directory(path)) {
        throw std::runtime_error(path.string() + " is a folder, not a shared library");
    }
    return kx::container::OpenControlLibrary(path);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Registers control libraries with the Kolvex run time and prints their type descriptions.\n"
                 "Registrations go to HKEY_CLASSES_ROOT of the registry store (KOLVEX_REGISTRY).",
                 kTool};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string(kTool) + " " + KOLVEX_VERSION);
    app.footer("Exit status: 0 done; 1 the library could not be opened or its registration failed\n"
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
        const kx::container::LoadedLibrary& lib = Open(library);
        if (typelib->parsed()) {
            std::cout << lib.pTypeLibrary->Print() << std::flush;
            if (!std::cout) {
                return kolvex::tools::Error(kTool, "cannot write to standard output");
            }
            return 0;
        }
        bool registering = reg->parsed();
        int32_t hr = registering ? lib.fnRegisterServer() : lib.fnUnregisterServer();
        if (hr != kx::container::kS_OK) {
            std::string text = std::string(registering ? "DllRegisterServer" : "DllUnregisterServer") + " of " +
                               lib.sPath + " failed (" + Hex(hr) + ")";
            std::string why = kx::container::LastRegistrationError();
            if (!why.empty()) {
                text += ": " + why;
            }
            return kolvex::tools::Error(kTool, text);
        }
        std::cout << (registering ? "registered " : "unregistered ") << lib.sPath << "\n";
        return 0;
    } catch (const kx::AutomationError& e) {
        return kolvex::tools::Error(kTool, e.Description());
    } catch (const std::exception& e) {
        return kolvex::tools::Error(kTool, e.what());
    }
}
