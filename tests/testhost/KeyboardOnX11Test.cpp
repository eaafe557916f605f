// Harnix on a real X display with the keyboard alone, the keys sent by xdotool through the X
// server: the list has the focus, Shift+F10 or the context-menu key opens the header's menu,
// the field chooser is worked by arrows, Space and Enter, "Reset Columns" brings the designed
// columns back, a column item hides and shows its column in a menu that stays open until
// Escape. The layout file after each step holds what the step did. A stored form without the
// menu's settings shows its one item.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/testhost/Harnix.h"
#include "tests/testhost/OnX11.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;
using namespace kxtest::x11;

namespace {

// "Text:Visible:Position" of each column of the layout under key 1, in model order.
std::string Layout(const std::filesystem::path& p_dir) {
    kxtest::ToolResult r = kxtest::RunTool(std::string(KX_BIN_DIR) + "/kolvex-layout",
                                           {"load", (p_dir / "TestFile.dat").string(), "1", "--json"}, p_dir, "");
    if (r.nStatus != 0) {
        return "(" + r.sErr + ")";
    }
    const nlohmann::json columns = nlohmann::json::parse(r.sOut);
    if (columns.is_null()) {
        return "none";
    }
    std::string s;
    for (const auto& c : columns) {
        s += c.at("Text").get<std::string>() + ":" + std::to_string(c.at("Visible").get<int>()) + ":" +
             std::to_string(c.at("Position").get<int>()) + " ";
    }
    return s;
}

const std::string kDesigned = "Column1:-1:1 Column2:-1:2 Column3:-1:3 ";

// The stored form without the menu's settings: the one-item menu.
std::filesystem::path WithoutTheSettings(const Harnix& p_h) {
    nlohmann::ordered_json form = nlohmann::ordered_json::parse(std::ifstream(Harnix::BuiltInForm()));
    auto& props = form.at("controls").at(1).at("properties");
    for (const char* name : {"PopupResetItem", "PopupColumnItems", "PopupSizeItems", "PopupStaysOpen", "ChooserSearch"}) {
        props.erase(name);
    }
    const auto path = p_h.Dir() / "Plain.kxform";
    std::ofstream(path) << form.dump(2);
    return path;
}

// What a key of a step opens, waited for before the step's next keys: a key typed ahead
// reaches whatever has the X focus at that moment, not the menu or chooser still to come.
enum class EOpens { eoNothing, eoMenu, eoChooser };

struct Keys {
    std::vector<std::string> aKeys;
    EOpens eOpens = EOpens::eoNothing;
};

// Harnix's windows on a display: its main window, and the keys of each step sent when what
// they go to is there.
class KeyedHarnix {
public:
    KeyedHarnix(pid_t p_nPid, const std::string& p_sDisplay) : m_nPid(p_nPid), m_sDisplay(p_sDisplay) {
        m_sWindow = HarnixWindow(p_nPid, p_sDisplay);
        if (!m_sWindow.empty()) {
            X({"xdotool", "windowfocus", "--sync", m_sWindow});
        }
    }
    const std::string& Window() const { return m_sWindow; }

    // Sends each group of keys once the one before has opened what it opens; empty when all
    // were sent, else what never came.
    std::string Send(const std::vector<Keys>& p_aKeys) const {
        for (const Keys& k : p_aKeys) {
            std::vector<std::string> args{"xdotool", "key", "--delay", "150"};
            args.insert(args.end(), k.aKeys.begin(), k.aKeys.end());
            X(args);
            if (k.eOpens == EOpens::eoMenu && !Eventually([&] { return MenuShown(); })) {
                return "the menu never showed";
            }
            if (k.eOpens == EOpens::eoChooser && !Eventually([&] { return ChooserFocused(); })) {
                return "the chooser never got the focus";
            }
        }
        return {};
    }

    // The keys go where the X focus is: back on the main window once a dialog closed.
    bool MainFocused() const { return X({"xdotool", "getwindowfocus"}) == m_sWindow; }

    void Close() const { X({"xdotool", "windowclose", m_sWindow}); }

private:
    std::string X(const std::vector<std::string>& p_aArgs) const { return FirstLine(p_aArgs, m_sDisplay); }
    // A popup menu is a shown window of Harnix's beside its main window.
    bool MenuShown() const {
        return Lines({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(m_nPid)}, m_sDisplay).size() >= 2;
    }
    bool ChooserFocused() const {
        const std::string chooser = X({"xdotool", "search", "--onlyvisible", "--name", "^Field Chooser$"});
        return !chooser.empty() && X({"xdotool", "getwindowfocus"}) == chooser;
    }

    pid_t m_nPid;
    std::string m_sDisplay;
    std::string m_sWindow;
};

TEST(HarnixKeyboard, TheMenuAndTheChooserByKeysAloneOnX11) {
    if (!Found("Xvfb") || !Found("xdotool")) {
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
    }
    Harnix h;
    OwnXServer x;
    ASSERT_FALSE(x.Display().empty());
    std::vector<std::string> steps;
    HarnixResult r = h.Spawn({Harnix::Program().string()}, "", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}},
                             [&](pid_t p_nPid) {
        const KeyedHarnix keyed(p_nPid, x.Display());
        ASSERT_FALSE(keyed.Window().empty()) << "Harnix's window never showed on " << x.Display() << "\n" << x.Log();
        // Each step waits until the file says what it did.
        auto step = [&](const char* p_sWhat, const std::vector<Keys>& p_aKeys, const std::string& p_sLayout) {
            if (!Eventually([&] { return keyed.MainFocused(); })) {
                steps.push_back(std::string(p_sWhat) + ": the main window never got the focus back");
                return;
            }
            if (const std::string missing = keyed.Send(p_aKeys); !missing.empty()) {
                steps.push_back(std::string(p_sWhat) + ": " + missing);
                return;
            }
            const bool reached = Eventually([&] { return Layout(h.Dir()) == p_sLayout; });
            steps.push_back(std::string(p_sWhat) + ": " + (reached ? "ok" : Layout(h.Dir()) + "!= " + p_sLayout));
        };
        // The menu: Column1 Column2 Column3, a line, Field Chooser..., Reset Columns, Size
        // Column to Fit, Size All Columns to Fit. Up from none goes to the last. In the chooser
        // the focus stands on the first entry, not in the search box: Down selects Column2,
        // Space unticks it, Enter is OK. A column item leaves the menu open: Escape closes it,
        // and only then is the layout saved.
        step("chooser",
             {{{"shift+F10"}, EOpens::eoMenu},
              {{"Up", "Up", "Up", "Up", "Return"}, EOpens::eoChooser},
              {{"Down", "space", "Return"}}},
             "Column1:-1:1 Column2:0:1 Column3:-1:2 ");
        step("reset", {{{"Menu"}, EOpens::eoMenu}, {{"Up", "Up", "Up", "Return"}}}, kDesigned);
        step("hide from the menu",
             {{{"shift+F10"}, EOpens::eoMenu}, {{"Down", "Down", "Return"}, EOpens::eoMenu}, {{"Escape"}}},
             "Column1:-1:1 Column2:0:1 Column3:-1:2 ");
        step("show from the menu",
             {{{"Menu"}, EOpens::eoMenu}, {{"Down", "Down", "Return"}, EOpens::eoMenu}, {{"Escape"}}},
             "Column1:-1:1 Column2:-1:3 Column3:-1:2 ");
        // After a step that went wrong a dialog may still be open over the window, which its
        // close box then cannot close: SIGTERM ends Harnix anyway.
        if (std::all_of(steps.begin(), steps.end(), [](const std::string& p_s) { return p_s.ends_with(": ok"); })) {
            keyed.Close();
        } else {
            ::kill(p_nPid, SIGTERM);
        }
    });
    EXPECT_EQ(r.nStatus, 0) << Describe(r);
    EXPECT_EQ(steps, (std::vector<std::string>{"chooser: ok", "reset: ok", "hide from the menu: ok",
                                               "show from the menu: ok"}));

    // The same first keys on a form that never set the settings: its menu's one item is the
    // chooser, which Up reaches at once.
    Harnix plain;
    const auto form = WithoutTheSettings(plain);
    std::string layout;
    std::string missing;
    r = plain.Spawn({Harnix::Program().string(), "--form", form.string()}, "",
                    {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}}, [&](pid_t p_nPid) {
        const KeyedHarnix keyed(p_nPid, x.Display());
        ASSERT_FALSE(keyed.Window().empty()) << "Harnix's window never showed on " << x.Display() << "\n" << x.Log();
        missing = keyed.Send({{{"shift+F10"}, EOpens::eoMenu},
                              {{"Up", "Return"}, EOpens::eoChooser},
                              {{"Down", "space", "Return"}}});
        Eventually([&] { return (layout = Layout(plain.Dir())) != "none"; });
        keyed.Close();
    });
    EXPECT_EQ(r.nStatus, 0) << Describe(r);
    EXPECT_EQ(missing, "");
    EXPECT_EQ(layout, "Column1:-1:1 Column2:0:1 Column3:-1:2 ");
}

// On both backends: the form without the settings shows exactly the one item.
TEST(HarnixKeyboard, AFormWithoutTheSettingsShowsTheOneItem) {
    for (EBackend backend : {EBackend::ebHeadless, EBackend::ebQt}) {
        Harnix h;
        const auto form = WithoutTheSettings(h);
        HarnixResult r = h.Run(backend, {"--form", form.string()}, "press ListView1 Shift+F10\nmenu Columns\n");
        EXPECT_EQ(r.nStatus, 1) << kxtest::BackendName(backend) << Describe(r);
        EXPECT_NE(r.sErr.find("line 2: the popup menu has no item \"Columns\"; it holds \"Field Chooser...\"\n"),
                  std::string::npos)
            << kxtest::BackendName(backend) << Describe(r);
    }
}

} // namespace
