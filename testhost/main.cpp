// Harnix: the test program of the add-on. It loads its stored form through the control
// container (the add-on comes from the Kolvex control library by its class name), shows it
// in a real window, or on the headless backend, in run or design mode, and lets a script
// play the user.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>
#include <QCoreApplication>

#include "testhost/EndSignals.h"
#include "testhost/HeadlessHands.h"
#include "testhost/QtHands.h"
#include "testhost/Script.h"
#include "testhost/ScriptRunner.h"
#include "testhost/frmTestHost.h"
#include "tools/common/Commands.h"
#include "tools/common/ParseArguments.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/StoredForm.h>
#include <kolvex/forms/Backend.h>
#include <kolvex/forms/ErrorReporter.h>
#include <kolvex/qt/DisplayCheck.h>
#include <kolvex/qt/QtBackend.h>

using kolvex::EndSignal;
using kolvex::EndSignalName;
using kolvex::InstallEndSignals;

namespace {

using kolvex::tools::Error;
constexpr int kFailed = kolvex::tools::kExitFailed;
constexpr int kUsage = kolvex::tools::kExitUsage;
constexpr const char* kProgram = "harnix";

// The form while Qt's loop runs it, and the one being closed because the display went.
kx::forms::Form* g_pLoopForm = nullptr;
kx::forms::Form* g_pEndingForm = nullptr;

void EndWithoutDisplay() {
    kx::forms::Form* form = std::exchange(g_pLoopForm, nullptr);
    if (form == nullptr || !form->IsLoaded()) {
        return; // a normal end
    }
    g_pEndingForm = form;
    Error(kProgram, "the display connection was lost: closing the form");
    // No window can be touched any more: the run time's backend without a user takes over.
    kx::forms::SetBackend(nullptr);
    try {
        form->Unload(kx::forms::vbFormControlMenu);
    } catch (const std::exception& e) {
        Error(kProgram, kolvex::MessageOf(e));
    }
    std::cout.flush();
}

// Filled by the command line parser in Main. An empty sForm means the built-in form, an empty
// sScript no script, and "-" in sScript standard input.
struct Options {
    bool bDesign = false;
    bool bHeadless = false;
    std::string sForm;
    std::string sScript;
};

std::filesystem::path BuiltInForm() {
    return kx::container::ClassLoader::ProgramFolder() / "frmTestHost.kxform";
}

// Where design mode keeps the form the user designed: $XDG_DATA_HOME/kolvex, else
// ~/.local/share/kolvex, else the current folder. The shipped form beside the program is
// never written: the next build copies it again, and an installed one is not the user's.
std::filesystem::path DesignedForm() {
    const std::filesystem::path name = "frmTestHost.kxform";
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') { // a relative one is to be ignored
        return std::filesystem::path(data) / "kolvex" / name;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "share" / "kolvex" / name;
    }
    return std::filesystem::absolute(name);
}

std::optional<std::vector<kolvex::ScriptAction>> ReadActions(const Options& p_o) {
    try {
        if (p_o.sScript.empty()) {
            return std::vector<kolvex::ScriptAction>{};
        }
        if (p_o.sScript == "-") {
            return kolvex::ReadScript(std::cin);
        }
        errno = 0;
        std::ifstream in(p_o.sScript);
        if (!in) {
            Error(kProgram, "cannot open the script " + p_o.sScript + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
            return std::nullopt;
        }
        return kolvex::ReadScript(in);
    } catch (const kolvex::ScriptError& e) {
        Error(kProgram, std::string("script ") + e.what());
        return std::nullopt;
    }
}

int Run(const Options& p_o, int& p_nArgc, char** p_aArgv) {
    if (!p_o.bHeadless) {
        std::string why = kx::qt::WhyNoDisplay();
        if (!why.empty()) {
            Error(kProgram, "cannot open a window: " + why + "; or run it with --headless");
            return kUsage;
        }
    }
    std::optional<std::vector<kolvex::ScriptAction>> actions = ReadActions(p_o);
    if (!actions) {
        return kFailed;
    }
    // From here on an end signal closes the form as its close box does (before, while the
    // script is read, there is nothing to save and the signal ends Harnix at once).
    InstallEndSignals();
    const bool scripted = !p_o.sScript.empty();
    kolvex::ScriptRunner runner(std::move(*actions), p_o.bDesign, std::cout, std::cerr);

    // The backend first: the form's windows are made as it loads.
    std::unique_ptr<kx::qt::QtBackend> qt;
    std::unique_ptr<kolvex::HeadlessHands> headless;
    std::unique_ptr<kolvex::QtHands> qtHands;
    kx::container::ClassLoader loader;
    if (p_o.bHeadless) {
        headless = std::make_unique<kolvex::HeadlessHands>(runner, loader);
    } else {
        QCoreApplication::setApplicationName("Harnix");
        qt = std::make_unique<kx::qt::QtBackend>(p_nArgc, p_aArgv);
        qtHands = std::make_unique<kolvex::QtHands>(*qt, runner, loader, p_o.bDesign, scripted);
    }

    // Errors with no caller left (a save that fails as the form closes, or after the field
    // chooser's OK: the header hook hands those on to this reporter too) are printed on
    // stderr, shown to the user in a window, and the program's status says so.
    bool reported = false;
    kx::forms::SetErrorReporter([&](const std::string& p_sWhere, const kx::AutomationError& p_oError) {
        reported = true;
        std::string text =
            p_sWhere + ": " + p_oError.Description() + " (error " + std::to_string(p_oError.Number()) + ")";
        Error(kProgram, text);
        if (!p_o.bHeadless && g_pEndingForm == nullptr) {
            kx::forms::CurrentBackend().MsgBox({text, kx::forms::vbCritical, "Harnix"});
        }
    });

    loader.RegisterClass(kolvex::frmTestHost::kClassName,
                         [] { return std::make_shared<kolvex::frmTestHost>(); });
    // Without --form, the user's designed form once there is one, else the shipped one.
    const std::filesystem::path designed = DesignedForm();
    std::error_code ec;
    const std::filesystem::path formPath = !p_o.sForm.empty()                      ? std::filesystem::path(p_o.sForm)
                                           : std::filesystem::exists(designed, ec) ? designed
                                                                                   : BuiltInForm();
    const bool ownStore = p_o.sForm.empty();
    const bool firstDesign = ownStore && formPath != designed;
    const auto mode = p_o.bDesign ? kx::container::EFormMode::fmDesign : kx::container::EFormMode::fmRun;
    std::unique_ptr<kx::container::StoredForm> stored;
    try {
        stored = kx::container::StoredForm::Load(formPath, mode, loader);
    } catch (const std::exception& e) {
        Error(kProgram, "cannot load the form " + formPath.string() + ": " + kolvex::MessageOf(e));
        kx::forms::SetErrorReporter(nullptr);
        return kFailed;
    }
    std::shared_ptr<kx::forms::Form> form = stored->GetForm();
    if (p_o.bDesign) {
        if (auto* host = dynamic_cast<kolvex::frmTestHost*>(form.get())) {
            host->SetDesignMode(true);
        }
        // Closing the designed form stores it, while its controls are still there; the first
        // design of the shipped form goes to the user's own place.
        form->OnUnload = [&stored, ownStore, firstDesign, designed](int16_t&) {
            const std::filesystem::path to = firstDesign ? designed : stored->Path();
            try {
                if (firstDesign) {
                    std::filesystem::create_directories(to.parent_path());
                    stored->SaveAs(to);
                } else {
                    stored->Save();
                }
            } catch (...) {
                kx::forms::ReportCurrentError("storing the form " + to.string());
                return;
            }
            if (ownStore) {
                kolvex::tools::Say(kProgram, "note",
                                   "the designed form was stored in " + to.string() +
                                       "; harnix opens it from now on (remove it to go back to the shipped form)");
            }
        };
    }

    int status = 0;
    // Qt ends the process (exit status 1) when the display connection breaks, from inside
    // its loop: the form is closed then, without the display, so that its layout is saved.
    g_pLoopForm = p_o.bHeadless ? nullptr : form.get();
    static bool s_bAtExit = false;
    if (!s_bAtExit) {
        s_bAtExit = true;
        std::atexit(EndWithoutDisplay);
    }
    try {
        form->Show();
        if (headless) {
            headless->Run(*form);
        } else {
            status = qtHands->Run(*form);
        }
    } catch (const std::exception& e) {
        Error(kProgram, kolvex::MessageOf(e));
        status = kFailed;
    }
    g_pLoopForm = nullptr;
    if (form->IsLoaded()) {
        form->Unload(); // a failed run still ends the form, which saves
    }
    form.reset();
    stored.reset();
    kx::forms::SetErrorReporter(nullptr);
    if (const int signal = EndSignal(); signal != 0) {
        kolvex::tools::Say(kProgram, "note", std::string("ended by ") + EndSignalName(signal) + ": the form was closed and saved");
        return 128 + signal;
    }
    if (runner.Failed() || reported) {
        return kFailed;
    }
    return status == 0 ? 0 : kFailed;
}

int Main(int argc, char** argv) {
    Options o;
    CLI::App app{"Harnix: the add-on's test program. Shows the form frmTestHost with a three-column list\n"
                 "and the Kolvex list add-on attached; the layout is kept in TestFile.dat in the current\n"
                 "directory.",
                 "harnix"};
    app.set_version_flag("--version", std::string("harnix ") + KOLVEX_VERSION);
    app.footer("Design mode stores the form in the --form file, else as your own form,\n"
               "$XDG_DATA_HOME/kolvex/frmTestHost.kxform (~/.local/share/kolvex without XDG_DATA_HOME),\n"
               "which harnix opens from then on; remove it to go back to the shipped form.\n\n"
               "Exit status: 0 every action done (the form closed); 1 an action or a save failed, or\n"
               "the display was lost; 2 usage error, or no display (use --headless or\n"
               "QT_QPA_PLATFORM=offscreen); 143, 129, 130 ended by SIGTERM, SIGHUP, SIGINT (Ctrl+C): the\n"
               "form closed and saved.");
    app.add_flag("--design", o.bDesign,
                 "design mode: the add-on's design face and property sheet (context "
                 "menu or F4); closing the form stores it (below)");
    app.add_flag("--headless", o.bHeadless, "the headless backend instead of Qt windows");
    app.add_option("--form", o.sForm, "another stored form than the user's designed one or the shipped one")
        ->check(CLI::ExistingFile.description(""))
        ->type_name("FILE");
    app.add_option(
           "--script", o.sScript,
           "a scripted user: one action a line (- reads standard input); see README.md for the actions")
        ->check(CLI::Validator(
            [](std::string& p_s) { return p_s == "-" ? std::string() : CLI::ExistingFile(p_s); }, ""))
        ->type_name("FILE");
    if (std::optional<int> status = kolvex::tools::ParseArguments(app, argc, argv)) {
        return *status;
    }
    return Run(o, argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        Error(kProgram, kolvex::MessageOf(e));
    } catch (...) {
        Error(kProgram, "an unknown error");
    }
    return kFailed;
}
