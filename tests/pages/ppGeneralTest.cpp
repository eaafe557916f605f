#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/ppGeneral.h"
#include "tests/pages/AddOnDouble.h"
#include "tests/pages/SheetSupport.h"
#include <kolvex/container/PropertySheet.h>
#include <kolvex/forms/Frame.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>

using kolvex::ppGeneral;
using kx::container::PropertySheet;
using kx::forms::ComboBox;
using kx::forms::CommandButton;
using kx::forms::Form;
using kx::forms::Frame;
using kx::forms::OptionButton;
using kx::forms::TextBox;
using kx::headless::HeadlessBackend;
using kx::headless::ScriptedUser;
using kx::listview::ListView;
using kxtest::AddOnDouble;

namespace {

// A control that only bears a type name.
class Named : public kx::container::UserControl {
public:
    using UserControl::UserControl;

protected:
    // Adds nothing to the members of its base; the type name passed to the inherited constructor
    // is what sets such a control apart.
    const kx::MemberTable& Members() const override { return UserControlMembers(); }
};

std::vector<std::string> Entries(const ComboBox& p_cmb) {
    std::vector<std::string> out;
    // Entries count from 0, so "<None>" is entry 0 and a ListIndex of -1 means that nothing is
    // picked.
    for (int32_t i = 0; i < p_cmb.ListCount(); ++i) {
        out.push_back(p_cmb.List(i));
    }
    return out;
}

// A design-time form: two list views (the second inside a frame), a text box, the add-on.
struct GeneralPage : ::testing::Test {
    HeadlessBackend ui;
    std::shared_ptr<Form> form = std::make_shared<Form>("frmDesign");
    std::shared_ptr<AddOnDouble> addOn = std::make_shared<AddOnDouble>();
    std::shared_ptr<ppGeneral> page = std::make_shared<ppGeneral>();

    void SetUp() override {
        form->AddControl<ListView>("ListView1");
        // A control that is no list view, placed between the two lists: the page has to pass over
        // it.
        form->AddControl<TextBox>("Text1");
        // ListView2 sits inside the frame but still counts among the form's controls, so the page
        // offers it right after ListView1.
        form->AddControl<Frame>("Frame1")->AddControl<ListView>("ListView2");
        form->Place(addOn, "QzListAddon1");
    }

    // Uses the fixture's current page, so two calls in one test load the same page object twice.
    void Open(const kxtest::SheetStep& p_fnStep) { kxtest::RunSheet(ui, {page}, addOn, p_fnStep); }

    // These accessors look the control up in the current page on each call, so they remain right
    // after a test has replaced the page.
    ComboBox& cmbLists() const { return *page->ControlOf<ComboBox>("cmbLists"); }
    TextBox& txtIniFile() const { return *page->ControlOf<TextBox>("txtIniFile"); }
    CommandButton& Command1() const { return *page->ControlOf<CommandButton>("Command1"); }
    CommandButton& btReload() const { return *page->ControlOf<CommandButton>("btReload"); }
    OptionButton& optReg() const { return *page->ControlOf<OptionButton>("optReg"); }
    OptionButton& optDisk() const { return *page->ControlOf<OptionButton>("optDisk"); }
};

} // namespace

TEST(GeneralPageLayout, ControlsStandWhereTheyWereDesigned) {
    ppGeneral page;
    EXPECT_EQ(page.Caption(), "General");
    EXPECT_EQ(page.ClientWidth(), 5115);
    EXPECT_EQ(page.ClientHeight(), 4620);
    struct Row {
        const char* sName;
        const char* sType;
        const char* sCaption; // none for the text box and the combo box
        int32_t nLeft, nTop, nWidth, nHeight;
    };
    // Controls are looked up by name here, so the order of the rows does not matter; only their
    // number has to fit the page.
    const Row rows[] = {
        {"lblLists", "Label", "ListView", 120, 180, 855, 255},
        {"cmbLists", "ComboBox", nullptr, 1080, 120, 3375, 315},
        {"lblIniFile", "Label", "Config:", 120, 675, 645, 240},
        {"txtIniFile", "TextBox", nullptr, 1080, 600, 3375, 330},
        {"Command1", "CommandButton", "...", 4560, 600, 375, 375},
        {"optReg", "OptionButton", "from registry", 1080, 1080, 1815, 375},
        {"optDisk", "OptionButton", "from disk", 1080, 1560, 1815, 375},
        {"btReload", "CommandButton", "ReloadColumns", 3480, 3000, 1455, 375},
        {"chkResetItem", "CheckBox", "Menu: Reset Columns", 1080, 2040, 2415, 315},
        {"chkColumnItems", "CheckBox", "Menu: column items", 1080, 2460, 2415, 315},
        {"chkChooserSearch", "CheckBox", "Chooser: search box", 1080, 2880, 2415, 315},
        {"chkStaysOpen", "CheckBox", "Menu: stays open", 1080, 3300, 2415, 315},
        {"chkSizeItems", "CheckBox", "Menu: size to fit", 1080, 3720, 2415, 315},
        {"lblAlwaysShown", "Label", "Always shown:", 120, 4200, 1335, 255},
        {"txtAlwaysShown", "TextBox", nullptr, 1500, 4140, 2955, 330},
    };
    ASSERT_EQ(page.Controls().size(), std::size(rows) + 1); // and the file dialog
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const auto& c = page.ControlOf<kx::forms::Control>(r.sName);
        // Without this stop a control that is not found would be used through a null pointer in
        // the lines below.
        ASSERT_TRUE(c) << r.sName;
        EXPECT_EQ(c->Name(), r.sName);
        EXPECT_EQ(c->TypeName(), r.sType) << r.sName;
        if (r.sCaption != nullptr) {
            EXPECT_EQ(kx::GetProperty(c, "Caption").ToString(), r.sCaption) << r.sName;
        }
        EXPECT_EQ((std::vector<int32_t>{c->Left(), c->Top(), c->Width(), c->Height()}),
                  (std::vector<int32_t>{r.nLeft, r.nTop, r.nWidth, r.nHeight}))
            << r.sName;
    }
    auto cmb = page.ControlOf<ComboBox>("cmbLists");
    EXPECT_EQ(cmb->Style(), kx::forms::vbComboDropdownList);
    EXPECT_EQ(Entries(*cmb), std::vector<std::string>{"<None>"});
    // "<None>" is in the list from the start but not picked. Until something is picked the list
    // name is written as empty, not as "<None>".
    EXPECT_EQ(cmb->ListIndex(), -1);
    EXPECT_EQ(page.ControlOf<TextBox>("txtIniFile")->Text(), "");
    EXPECT_EQ(page.ControlOf<OptionButton>("optDisk")->Value(), kx::vbTrue);
    EXPECT_EQ(page.ControlOf<OptionButton>("optReg")->Value(), kx::vbFalse);
    // Relies on the dialog being the page's last control; a control added after it would be
    // checked in its place.
    auto dialog = page.Controls().back();
    EXPECT_EQ(dialog->Name(), "ccOpen");
    EXPECT_EQ(dialog->TypeName(), "CommonDialog");
    EXPECT_EQ(dialog->Visible(), kx::vbFalse);
}

TEST(GeneralPageLists, OffersTheParentsListViewsByTypeNameInOrder) {
    struct Case {
        const char* sWhat;
        std::function<void(Form&, const std::shared_ptr<AddOnDouble>&)> fnBuild;
        std::vector<std::string> aEntries;
    };
    // Each case builds its own form. Where the add-on stands among the controls makes no
    // difference: lists placed after it are offered as well.
    const Case cases[] = {
        {"no list views",
         [](Form& f, const auto& a) {
             f.AddControl<TextBox>("Text1");
             f.Place(a, "QzListAddon1");
         },
         {"<None>"}},
        {"the form's lists, a frame's included, in the form's order",
         [](Form& f, const auto& a) {
             f.AddControl<ListView>("lvOrders");
             f.Place(a, "QzListAddon1");
             f.AddControl<Frame>("Frame1")->AddControl<ListView>("lvItems");
             f.AddControl<ListView>("lvAbc");
         },
         {"<None>", "lvOrders", "lvItems", "lvAbc"}},
        {"a type name that only resembles ListView",
         [](Form& f, const auto& a) {
             // The type name has to match exactly: neither the lower-case spelling nor a longer
             // name that begins with ListView is accepted.
             f.Place(std::make_shared<Named>("listview"), "lvLower");
             f.Place(std::make_shared<Named>("ListView2"), "lvOther");
             f.Place(a, "QzListAddon1");
         },
         {"<None>"}},
        {"an add-on inside a frame: its parent's controls only",
         [](Form& f, const auto& a) {
             // The add-on's parent is the frame, so this list on the form is left out, while
             // lvInside and lvAfter are offered.
             f.AddControl<ListView>("lvOutside");
             auto frame = f.AddControl<Frame>("Frame1");
             frame->AddControl<ListView>("lvInside");
             frame->Place(a, "QzListAddon1");
             frame->AddControl<ListView>("lvAfter");
         },
         {"<None>", "lvInside", "lvAfter"}},
    };
    for (const Case& c : cases) {
        HeadlessBackend ui;
        auto form = std::make_shared<Form>("frmDesign");
        auto addOn = std::make_shared<AddOnDouble>();
        c.fnBuild(*form, addOn);
        ppGeneral page;
        // Takes the page through load, hand-over and unload directly. The hand-over is what fills
        // the combo box, so no open sheet is needed to see the entries.
        page.Load();
        page.HandOver({addOn});
        EXPECT_EQ(Entries(*page.ControlOf<ComboBox>("cmbLists")), c.aEntries) << c.sWhat;
        page.Unload();
    }
}

TEST_F(GeneralPage, HandOverShowsTheAddOnsValuesAndFillsTheListsOnce) {
    addOn->sIniFile = "TestFile.dat";
    addOn->sListName = "ListView2";
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        EXPECT_EQ(txtIniFile().Text(), "TestFile.dat");
        EXPECT_EQ(cmbLists().Text(), "ListView2");
        // Nobody has edited anything yet: showing the stored file and picking the stored list
        // already mark the page as changed.
        EXPECT_EQ(page->Changed(), kx::vbTrue);
        // The container hands the selection over again while the sheet is open.
        addOn->sListName = "ListView1";
        addOn->bPathFromReg = kx::vbTrue;
        // The second hand-over takes over the new list name and option but must not append the
        // lists again, so there are still three entries and not five.
        page->HandOver({addOn});
        EXPECT_EQ(Entries(cmbLists()), (std::vector<std::string>{"<None>", "ListView1", "ListView2"}));
        EXPECT_EQ(cmbLists().Text(), "ListView1");
        EXPECT_EQ(optReg().Value(), kx::vbTrue);
        user.Click(*sheet.CancelButton());
    });
    EXPECT_TRUE(addOn->aLog.empty()); // cancelled: nothing written
    // The same page loaded again starts from its design and fills again.
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        EXPECT_EQ(Entries(cmbLists()), (std::vector<std::string>{"<None>", "ListView1", "ListView2"}));
        EXPECT_EQ(cmbLists().Text(), "ListView1");
        user.Click(*sheet.CancelButton());
    });
}

TEST_F(GeneralPage, AStoredNameNoListHasIsOfferedAndWrittenBackUnchanged) {
    // No control on the form has this name, as happens after a list was renamed. The page adds the
    // name as a last entry so that it can still be shown and picked.
    addOn->sListName = "lvRenamed";
    const std::vector<std::string> entries{"<None>", "ListView1", "ListView2", "lvRenamed"};
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        EXPECT_EQ(Entries(cmbLists()), entries);
        EXPECT_EQ(cmbLists().Text(), "lvRenamed");
        page->HandOver({addOn}); // offered once
        EXPECT_EQ(Entries(cmbLists()), entries);
        EXPECT_EQ(cmbLists().Text(), "lvRenamed");
        user.Click(*sheet.OkButton());
    });
    // Showing the stored name marked the page as changed, so OK writes all three values although
    // nothing was edited. The name comes back as it was, and 0 is vbFalse.
    EXPECT_EQ(addOn->aLog, (std::vector<std::string>{"IniFile:=", "ListName:=lvRenamed", "PathFromReg:=0"}));
}

TEST_F(GeneralPage, WhatMarksThePageChanged) {
    struct Case {
        const char* sIniFile;
        const char* sListName;
        kx::VBool bPathFromReg;
        bool bChanged;
    };
    // With both strings empty the text box and the combo box keep their design state, so nothing
    // marks the page; either one filled is enough.
    const Case cases[] = {
        {"", "", kx::vbFalse, false},
        {"", "", kx::vbTrue, false},             // setting the option is no change
        {"TestFile.dat", "", kx::vbFalse, true}, // the text box took a new text
        {"", "ListView1", kx::vbFalse, true},    // an entry was picked
    };
    for (const Case& c : cases) {
        // A new page for each case, so that a mark left by the previous case cannot count; the
        // add-on stays and only gets new values.
        page = std::make_shared<ppGeneral>();
        addOn->sIniFile = c.sIniFile;
        addOn->sListName = c.sListName;
        addOn->bPathFromReg = c.bPathFromReg;
        Open([&](PropertySheet& sheet, ScriptedUser& user) {
            EXPECT_EQ(page->Changed() != 0, c.bChanged) << c.sIniFile << "|" << c.sListName;
            // The sheet's Apply button has to follow the page's mark in both directions.
            EXPECT_EQ(sheet.ApplyButton()->Enabled() != 0, c.bChanged);
            user.Click(*sheet.CancelButton());
        });
    }
}

TEST_F(GeneralPage, TheOptionAloneEnablesTheFileButtonAndChangesNothing) {
    addOn->bPathFromReg = kx::vbTrue;
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        EXPECT_EQ(optReg().Value(), kx::vbTrue);
        EXPECT_EQ(optDisk().Value(), kx::vbFalse);
        // While the option for the registry is set there is no file to browse for, so the button
        // is off; choosing the disk option turns it on.
        EXPECT_EQ(Command1().Enabled(), kx::vbFalse);
        user.Choose(optDisk());
        EXPECT_EQ(optReg().Value(), kx::vbFalse);
        EXPECT_EQ(Command1().Enabled(), kx::vbTrue);
        user.Choose(optReg());
        EXPECT_EQ(Command1().Enabled(), kx::vbFalse);
        // The option was switched twice and the page is still unchanged. A choice of option
        // therefore reaches the add-on only along with another change, such as a new file text.
        EXPECT_EQ(page->Changed(), kx::vbFalse);
        EXPECT_EQ(sheet.ApplyButton()->Enabled(), kx::vbFalse);
        user.Click(*sheet.OkButton());
    });
    EXPECT_TRUE(addOn->aLog.empty()); // an unchanged page is not applied
    // Opens the same page with the other value. The file button was off when the last sheet closed
    // and has to be on again.
    addOn->bPathFromReg = kx::vbFalse;
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        EXPECT_EQ(optDisk().Value(), kx::vbTrue);
        EXPECT_EQ(optReg().Value(), kx::vbFalse);
        EXPECT_EQ(Command1().Enabled(), kx::vbTrue);
        user.Click(*sheet.CancelButton());
    });
}

TEST_F(GeneralPage, ApplyWritesTheFileTheListAndTheOptionInThatOrder) {
    struct Case {
        const char* sWhat;
        const char* sStoredList;
        std::function<void(GeneralPage&, ScriptedUser&)> fnEdit;
        std::vector<std::string> aLog;
    };
    // Each case expects all three values in a fixed order, including those that were not edited.
    // The option prints as a number, -1 for vbTrue and 0 for vbFalse.
    const Case cases[] = {
        {"nothing picked: the empty list name",
         "",
         [](GeneralPage& t, ScriptedUser& user) { user.Type(t.txtIniFile(), "Layout.dat"); },
         {"IniFile:=Layout.dat", "ListName:=", "PathFromReg:=0"}},
        {"<None> is stored as text",
         "ListView1",
         [](GeneralPage& t, ScriptedUser& user) {
             // Picking this entry writes its text, which differs from the empty name that is
             // written when nothing is picked.
             user.Pick(t.cmbLists(), "<None>");
             user.Choose(t.optReg());
         },
         {"IniFile:=", "ListName:=<None>", "PathFromReg:=-1"}},
        {"another list",
         "",
         [](GeneralPage& t, ScriptedUser& user) {
             user.Pick(t.cmbLists(), "ListView2");
             // A registry path goes through the same text box and the same IniFile property as a
             // file name; the raw string keeps its backslashes as they are.
             user.Type(t.txtIniFile(), R"(HKEY_CURRENT_USER\Software\Kolvex\Layout)");
             user.Choose(t.optReg());
         },
         {R"(IniFile:=HKEY_CURRENT_USER\Software\Kolvex\Layout)", "ListName:=ListView2", "PathFromReg:=-1"}},
    };
    for (const Case& c : cases) {
        page = std::make_shared<ppGeneral>();
        // The add-on is shared by the cases, so its log and the values the page will read are set
        // anew before each opening.
        addOn->aLog.clear();
        addOn->sIniFile.clear();
        addOn->sListName = c.sStoredList;
        Open([&](PropertySheet& sheet, ScriptedUser& user) {
            c.fnEdit(*this, user);
            user.Click(*sheet.OkButton());
        });
        EXPECT_EQ(addOn->aLog, c.aLog) << c.sWhat;
    }
}

TEST_F(GeneralPage, TheFileButtonCopiesAChosenFileAndACancelKeepsTheText) {
    addOn->sIniFile = "Old.dat";
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        // The answer has to be lined up before the click, because the click opens the dialog and
        // needs the answer while it runs.
        ui.ExpectFileOpen("/data/layouts/Orders.dat");
        user.Click(Command1());
        // The dialog starts in the working directory of the process, not in the folder of the file
        // named in the text box.
        EXPECT_EQ(page->ControlOf<kx::forms::FileDialog>("ccOpen")->InitDir(),
                  std::filesystem::current_path().string());
        EXPECT_EQ(txtIniFile().Text(), "/data/layouts/Orders.dat");
        // Typed between the two dialogs, so the text kept after the cancelled one cannot be
        // confused with the file chosen before.
        user.Type(txtIniFile(), "Typed.dat");
        // No path stands for a dialog that the user cancels.
        ui.ExpectFileOpen(std::nullopt);
        user.Click(Command1());
        EXPECT_EQ(txtIniFile().Text(), "Typed.dat");
        user.Click(*sheet.OkButton());
    });
    // The file is the first value written on OK, so the front of the log is enough to see which
    // text won.
    EXPECT_EQ(addOn->aLog.front(), "IniFile:=Typed.dat");
}

TEST_F(GeneralPage, ReloadActsOnTheAddOnAtOnceEvenWhenCancelled) {
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        user.Click(btReload());
        // The call is the only entry: the reload does not write the page's file, list or option
        // first.
        EXPECT_EQ(addOn->aLog, std::vector<std::string>{"BuildColumnsfromList"});
        user.Click(*sheet.CancelButton());
    });
    // Still the one entry after Cancel, which neither undoes the reload nor writes anything of its
    // own.
    EXPECT_EQ(addOn->aLog, std::vector<std::string>{"BuildColumnsfromList"});
}
