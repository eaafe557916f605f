// Harnix on a real X display with the keyboard alone, the keys sent by xdotool through the X
// server: the list has the focus, Shift+F10 or the context-menu key opens the header's menu,
// the field chooser is worked by arrows, Space and Enter, "Reset Columns" brings the designed
// columns back, a column item hides and shows its column. The layout file after each step
// holds what the step did. A stored form without the menu's settings shows its one item.

#include <gtest/gtest.h>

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

// The stored form without the menu's two settings: the one-item menu.
std::filesystem::path WithoutTheSettings(const Harnix& p_h) {
    nlohmann::ordered_json form = nlohmann::ordered_json::parse(std::ifstream(Harnix::BuiltInForm()));
    auto& props = form.at("controls").at(1).at("properties");
    props.erase("PopupResetItem");
    props.erase("PopupColumnItems");
    const auto path = p_h.Dir() / "Plain.kxform";
    std::ofstream(path) << form.dump(2);
    return path;
}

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
        const std::string window = HarnixWindow(p_nPid, x.Display());
        ASSERT_FALSE(window.empty());
        FirstLine({"xdotool", "windowfocus", "--sync", window}, x.Display());
        auto keys = [&](const std::vector<std::string>& p_aKeys) {
            std::vector<std::string> args{"xdotool", "key", "--delay", "150"};
            args.insert(args.end(), p_aKeys.begin(), p_aKeys.end());
            FirstLine(args, x.Display());
        };
        // Each step waits until the file says what it did.
        auto step = [&](const char* p_sWhat, const std::vector<std::string>& p_aKeys, const std::string& p_sLayout) {
            // The keys go where the X focus is: back on the main window once a dialog closed.
            const bool focused = Eventually(
                [&] { return FirstLine({"xdotool", "getwindowfocus"}, x.Display()) == window; });
            if (!focused) {
                steps.push_back(std::string(p_sWhat) + ": the main window never got the focus back");
                return;
            }
            keys(p_aKeys);
            const bool reached = Eventually([&] { return Layout(h.Dir()) == p_sLayout; });
            steps.push_back(std::string(p_sWhat) + ": " + (reached ? "ok" : Layout(h.Dir()) + "!= " + p_sLayout));
        };
        // The menu: Column1 Column2 Column3, a line, Field Chooser..., Reset Columns. Up from
        // none goes to the last. In the chooser the focus stands on the first entry: Down
        // selects Column2, Space unticks it, Enter is OK.
        step("chooser", {"shift+F10", "Up", "Up", "Return", "Down", "space", "Return"},
             "Column1:-1:1 Column2:0:1 Column3:-1:2 ");
        step("reset", {"Menu", "Up", "Return"}, kDesigned);
        step("hide from the menu", {"shift+F10", "Down", "Down", "Return"}, "Column1:-1:1 Column2:0:1 Column3:-1:2 ");
        step("show from the menu", {"Menu", "Down", "Down", "Return"}, "Column1:-1:1 Column2:-1:3 Column3:-1:2 ");
        FirstLine({"xdotool", "windowclose", window}, x.Display());
    });
    EXPECT_EQ(r.nStatus, 0) << Describe(r);
    EXPECT_EQ(steps, (std::vector<std::string>{"chooser: ok", "reset: ok", "hide from the menu: ok",
                                               "show from the menu: ok"}));

    // The same first keys on a form that never set the settings: its menu's one item is the
    // chooser, which Up reaches at once.
    Harnix plain;
    const auto form = WithoutTheSettings(plain);
    std::string layout;
    r = plain.Spawn({Harnix::Program().string(), "--form", form.string()}, "",
                    {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}}, [&](pid_t p_nPid) {
        const std::string window = HarnixWindow(p_nPid, x.Display());
        ASSERT_FALSE(window.empty());
        FirstLine({"xdotool", "windowfocus", "--sync", window}, x.Display());
        FirstLine({"xdotool", "key", "--delay", "150", "shift+F10", "Up", "Return", "Down", "space", "Return"},
                  x.Display());
        Eventually([&] { return (layout = Layout(plain.Dir())) != "none"; });
        FirstLine({"xdotool", "windowclose", window}, x.Display());
    });
    EXPECT_EQ(r.nStatus, 0) << Describe(r);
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
