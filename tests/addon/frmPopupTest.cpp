#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addon/frmPopup.h"
#include "platform/headless/HeadlessBackend.h"

using kolvex::frmPopup;

namespace {

// What the user saw of each popup: the menu's name and its items' captions.
std::vector<std::string> Seen(kx::forms::Menu& p_mn) {
    std::vector<std::string> seen{p_mn.Name()};
    for (const auto& item : p_mn.Items()) {
        seen.push_back(item->Name() + "=" + item->Caption());
    }
    return seen;
}

} // namespace

TEST(frmPopup, IsAHiddenHolderOfOneMenuWithOneItem) {
    kx::headless::HeadlessBackend ui;
    auto frm = std::make_shared<frmPopup>();
    EXPECT_EQ(frm->Name(), "frmPopup");
    EXPECT_EQ(frm->Caption(), "Temporary");
    ASSERT_EQ(frm->Menus().size(), 1u);
    EXPECT_EQ(frm->Menus()[0], frm->mnListPopUp());
    EXPECT_EQ(frm->mnListPopUp()->Caption(), "mnListPopUp");
    EXPECT_EQ(Seen(*frm->mnListPopUp()),
              (std::vector<std::string>{"mnListPopUp", "miFieldChooser=Field Chooser..."}));
    EXPECT_FALSE(frm->Columns());
    EXPECT_EQ(frm->PopupCaption(), "");
    EXPECT_EQ(frm->PopupCancelButton(), "");
    EXPECT_EQ(frm->PopupOkButton(), "");

    std::vector<std::string> seen;
    ui.ExpectPopup([&](kx::forms::Menu& mn, kx::headless::ScriptedUser&) { seen = Seen(mn); });
    frm->Popup();
    ui.Verify();
    EXPECT_EQ(seen, (std::vector<std::string>{"mnListPopUp", "miFieldChooser=Field Chooser..."}));
    EXPECT_FALSE(ui.IsShown(*frm)); // the menu shows, never the form
}

TEST(frmPopup, ACaptionNamesTheItemAndAnEmptyOneLeavesItAsItLastWas) {
    kx::headless::HeadlessBackend ui;
    auto frm = std::make_shared<frmPopup>();
    const struct {
        const char* sCaption;
        const char* sItem;
    } steps[] = {{"", "Field Chooser..."}, {"Columns", "Columns"}, {"", "Columns"}, {"Felder", "Felder"}};
    for (const auto& s : steps) {
        frm->SetPopupCaption(s.sCaption);
        std::string item;
        ui.ExpectPopup(
            [&](kx::forms::Menu& mn, kx::headless::ScriptedUser&) { item = mn.Items().at(0)->Caption(); });
        frm->Popup();
        ui.Verify();
        EXPECT_EQ(item, s.sItem) << s.sCaption;
    }
}

TEST(frmPopup, MembersAreReachableLateBound) {
    kx::headless::HeadlessBackend ui;
    auto frm = std::make_shared<frmPopup>();
    kx::ObjectRef o = frm;
    auto columns = std::make_shared<kolvex::LColumns>();
    kx::SetProperty(o, "Columns", kx::Variant(columns));
    kx::LetProperty(o, "PopupCaption", kx::Variant(std::string("Columns")));
    kx::LetProperty(o, "PopupOkButton", kx::Variant(std::string("Apply")));
    kx::LetProperty(o, "PopupCancelButton", kx::Variant(std::string("Leave")));
    EXPECT_EQ(frm->Columns(), columns); // the same collection, not a copy
    EXPECT_EQ(kx::GetProperty(o, "PopupCaption").ToString(), "Columns");
    EXPECT_EQ(frm->PopupOkButton(), "Apply");
    EXPECT_EQ(frm->PopupCancelButton(), "Leave");
    EXPECT_EQ(kx::GetProperty(o, "Caption").ToString(), "Temporary");
    ui.ExpectPopup([](kx::forms::Menu&, kx::headless::ScriptedUser&) {});
    kx::CallMethod(o, "Popup");
    ui.Verify();
    EXPECT_EQ(frm->miFieldChooser()->Caption(), "Columns");
}
