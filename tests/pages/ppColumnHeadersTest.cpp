#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/Pictures.h"
#include "model/LColumn.h"
#include "model/LColumns.h"
#include "pages/ppColumnHeaders.h"
#include "tests/pages/AddOnDouble.h"
#include "tests/pages/SheetSupport.h"
#include "tests/support/TestSupport.h"
#include <kolvex/container/PropertySheet.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>

using kolvex::LColumn;
using kolvex::LColumns;
using kolvex::ppColumnHeaders;
using kx::container::PropertySheet;
using kx::forms::CommandButton;
using kx::forms::Form;
using kx::forms::TextBox;
using kx::headless::HeadlessBackend;
using kx::headless::ScriptedUser;
using kx::listview::ListView;
using kxtest::AddOnDouble;

namespace {

// One column as the tests write it down, used both for the list's headers and for the model.
// nIndex is the header's number and nPosition the place in display order, and the two may differ.
struct Col {
    std::string sKey, sText;
    int32_t nIndex;
    kx::VBool bVisible;
    int32_t nPosition, nWidth;
};

// Keeps the order of the rows given, which need not be the order of nIndex; the test on finding
// columns by key relies on that.
std::shared_ptr<LColumns> Model(const std::vector<Col>& p_aCols) {
    auto cols = std::make_shared<LColumns>();
    for (const Col& c : p_aCols) {
        auto col = std::make_shared<LColumn>();
        col->SetKey(c.sKey);
        col->SetText(c.sText);
        col->SetIndex(c.nIndex);
        col->SetVisible(c.bVisible);
        col->SetPosition(c.nPosition);
        col->SetWidth(c.nWidth);
        cols->Add(col);
    }
    return cols;
}

// The stand-in's model, written out.
std::vector<std::string> StateOf(const kx::ObjectRef& p_oCols) {
    // The cast is unchecked, so only an LColumns may stand in the add-on's oColumns. A null
    // reference stays null and gives an empty result.
    return kxtest::ModelState(std::static_pointer_cast<LColumns>(p_oCols));
}

// "Text key" of each entry, with "+" for a ticked one.
std::vector<std::string> EntriesOf(const ListView& p_lv) {
    std::vector<std::string> out;
    for (const auto& item : *p_lv.ListItems()) {
        // The key is "~" and the header's number, so "+Date ~3" is the ticked entry of the third
        // header, wherever it stands in the list.
        out.push_back((item->Checked() != 0 ? "+" : "") + item->Text() + " " + item->Key());
    }
    return out;
}

// Index and position agree here and all columns are visible. Tests that need them to differ build
// a model of their own.
const std::vector<Col> kThree = {
    {"kName", "Name", 1, kx::vbTrue, 1, 1440},
    {"kSize", "Size", 2, kx::vbTrue, 2, 1000},
    {"kDate", "Date", 3, kx::vbTrue, 3, 2000},
};

// A design-time form with a three-column list and the add-on attached to it.
struct ColumnsPage : ::testing::Test {
    HeadlessBackend ui;
    std::shared_ptr<Form> form = std::make_shared<Form>("frmDesign");
    std::shared_ptr<ListView> list;
    std::shared_ptr<AddOnDouble> addOn = std::make_shared<AddOnDouble>();
    std::shared_ptr<ppColumnHeaders> page = std::make_shared<ppColumnHeaders>();

    void SetUp() override {
        list = form->AddControl<ListView>("ListView1");
        list->SetView(kx::listview::lvwReport);
        for (const Col& c : kThree) {
            list->ColumnHeaders()->Add(0, c.sKey, c.sText, static_cast<float>(c.nWidth));
        }
        form->Place(addOn, "QzListAddon1");
        addOn->sListName = "ListView1";
        addOn->sIniFile = "Layout.dat";
        addOn->oColumns = Model(kThree);
    }

    // Shows whatever page and add-on the fixture holds at the moment. A test that wants a fresh
    // page replaces the member first; opening twice without that loads the same page again.
    void Open(const kxtest::SheetStep& p_fnStep) { kxtest::RunSheet(ui, {page}, addOn, p_fnStep); }

    TextBox& Box(const char* p_sName) const { return *page->ControlOf<TextBox>(p_sName); }
    CommandButton& Button(const char* p_sName) const { return *page->ControlOf<CommandButton>(p_sName); }
    ListView& lvColumns() const { return *page->ControlOf<ListView>("lvColumns"); }
    // What the column-detail boxes show: "index|text|width".
    std::string Shown() const {
        return Box("txtIndex").Text() + "|" + Box("txtText").Text() + "|" + Box("txtWidth").Text();
    }
    // True only if all five controls are enabled, so a false result proves no more than that one
    // of them is disabled.
    bool DetailsEnabled() const {
        bool all = true;
        for (const char* n : {"btIndexDown", "btIndexUp", "txtIndex", "txtText", "txtWidth"}) {
            all = all && page->FindControl(n)->Enabled() != 0;
        }
        return all;
    }
    // The page reports a changed model by writing IniFile with the value it already has, and this
    // counts those writes. It looks for the exact text with Layout.dat, so a test that changed
    // sIniFile would count none.
    int IniFileSignals() const {
        return static_cast<int>(std::count(addOn->aLog.begin(), addOn->aLog.end(), "IniFile:=Layout.dat"));
    }
};

} // namespace

TEST(ColumnsPageLayout, ControlsStandWhereTheyWereDesigned) {
    // The page must be owned by a shared_ptr: the holder check below calls shared_from_this on
    // each control's holder, which for the two frames is the page itself, and that throws for an
    // object no shared_ptr owns.
    auto held = std::make_shared<ppColumnHeaders>();
    ppColumnHeaders& page = *held;
    EXPECT_EQ(page.Caption(), "Columns");
    EXPECT_EQ(page.ClientWidth(), 4320);
    EXPECT_EQ(page.ClientHeight(), 5370);
    struct Row {
        const char* sName;
        const char* sType;
        const char* sHolder;
        const char* sCaption; // none for the boxes and the list
        int32_t nLeft, nTop, nWidth, nHeight;
    };
    // Rows are compared with Controls() index by index, so a new control needs its row at the same
    // place. Left and top count from the holder: lvColumns has top 360 although its frame begins
    // at 1680.
    const Row rows[] = {
        {"frmColumn", "Frame", "ppColumnHeaders", "Columns", 0, 0, 4215, 1575},
        {"lblIndex", "Label", "frmColumn", "Index:", 120, 240, 855, 255},
        {"txtIndex", "TextBox", "frmColumn", nullptr, 120, 600, 615, 315},
        {"btIndexDown", "CommandButton", "frmColumn", "<", 800, 600, 255, 315},
        {"btIndexUp", "CommandButton", "frmColumn", ">", 1080, 600, 255, 315},
        {"lblText", "Label", "frmColumn", "Text:", 1560, 240, 855, 255},
        {"txtText", "TextBox", "frmColumn", nullptr, 1560, 600, 2535, 315},
        {"lblWidth", "Label", "frmColumn", "Width:", 120, 1140, 615, 255},
        {"txtWidth", "TextBox", "frmColumn", nullptr, 1560, 1080, 2535, 315},
        {"frmVisible", "Frame", "ppColumnHeaders", "Columns Visible", 0, 1680, 4215, 3615},
        {"lvColumns", "ListView", "frmVisible", nullptr, 240, 360, 2415, 3015},
        {"btUp", "CommandButton", "frmVisible", "", 3000, 1080, 375, 615},
        {"btDown", "CommandButton", "frmVisible", "", 3000, 1920, 375, 615},
    };
    // Stops on a different count, since the loop would otherwise index past the end of Controls().
    ASSERT_EQ(page.Controls().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const auto& c = page.Controls()[i];
        EXPECT_EQ(c->Name(), r.sName);
        EXPECT_EQ(c->TypeName(), r.sType) << r.sName;
        // The holder may be the page or a frame, so its name is read through the general property
        // access that serves both.
        EXPECT_EQ(kx::GetProperty(c->Container()->HolderObject().shared_from_this(), "Name").ToString(),
                  r.sHolder)
            << r.sName;
        if (r.sCaption != nullptr) {
            EXPECT_EQ(kx::GetProperty(c, "Caption").ToString(), r.sCaption) << r.sName;
        }
        EXPECT_EQ((std::vector<int32_t>{c->Left(), c->Top(), c->Width(), c->Height()}),
                  (std::vector<int32_t>{r.nLeft, r.nTop, r.nWidth, r.nHeight}))
            << r.sName;
    }
    for (const char* n : {"txtIndex", "txtText", "txtWidth"}) {
        auto txt = page.ControlOf<TextBox>(n);
        // Only the width can be edited; index and text merely show which header is current.
        bool locked = std::string(n) != "txtWidth";
        EXPECT_EQ(txt->Locked() != 0, locked) << n;
        if (locked) {
            // The highest bit is set, so the colour is compared as an unsigned number.
            EXPECT_EQ(static_cast<uint32_t>(txt->BackColor()), 0x80000004u) << n;
        }
        EXPECT_EQ(txt->Text(), "") << n;
    }
    for (const char* n : {"btIndexDown", "btIndexUp"}) {
        auto bt = page.ControlOf<CommandButton>(n);
        EXPECT_EQ(bt->FontName(), "MS Sans Serif") << n;
        EXPECT_FLOAT_EQ(bt->FontSize(), 8.25f) << n;
        EXPECT_EQ(bt->FontBold(), kx::vbTrue) << n;
        EXPECT_EQ(bt->FontCharset(), 204) << n;
    }
    auto up = page.ControlOf<CommandButton>("btUp");
    auto down = page.ControlOf<CommandButton>("btDown");
    for (const auto& bt : {up, down}) {
        EXPECT_EQ(bt->Style(), kx::forms::vbButtonGraphical);
        // Ends the test if a picture is absent, because the pixel comparisons below go through the
        // pointer.
        ASSERT_TRUE(bt->GetPicture());
    }
    // The field chooser's arrows.
    EXPECT_EQ(up->GetPicture()->Pixels(), kolvex::UpArrowPicture()->Pixels());
    EXPECT_EQ(down->GetPicture()->Pixels(), kolvex::DownArrowPicture()->Pixels());
    auto lv = page.ControlOf<ListView>("lvColumns");
    EXPECT_EQ(lv->View(), kx::listview::lvwList);
    EXPECT_EQ(lv->Checkboxes(), kx::vbTrue);
    EXPECT_EQ(lv->ColumnHeaders()->Count(), 0);
}

TEST_F(ColumnsPage, OpeningShowsTheFirstHeaderAndTheEntriesShownFirstInDisplayOrder) {
    // Size and Date both claim position 1, but Size is hidden. The visible ones come first by
    // position, Date (1) and then Name (2), and Size follows them. The detail boxes go by header
    // number instead and so begin with Name.
    addOn->oColumns = Model({
        {"kName", "Name", 1, kx::vbTrue, 2, 1440},
        {"kSize", "Size", 2, kx::vbFalse, 1, 0},
        {"kDate", "Date", 3, kx::vbTrue, 1, 2000},
    });
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        EXPECT_EQ(EntriesOf(lvColumns()), (std::vector<std::string>{"+Date ~3", "+Name ~1", "Size ~2"}));
        EXPECT_EQ(Shown(), "1|Name|1440");
        EXPECT_TRUE(DetailsEnabled());
        // Showing the first column set the width box: the page counts as changed.
        EXPECT_EQ(page->Changed(), kx::vbTrue);
        user.Click(*sheet.CancelButton());
    });
    // The page counted as changed, yet Cancel sends the add-on no signal.
    EXPECT_TRUE(addOn->aLog.empty());
}

TEST_F(ColumnsPage, NoUsableListDisablesTheDetailsAndChangesNothing) {
    struct Case {
        const char* sWhat;
        std::function<void(ColumnsPage&)> fnSetUp;
    };
    const Case cases[] = {
        {"the list name <None>", [](ColumnsPage& t) { t.addOn->sListName = "<None>"; }},
        {"no list of that name", [](ColumnsPage& t) { t.addOn->sListName = "ListView9"; }},
        {"the name in other letter case", [](ColumnsPage& t) { t.addOn->sListName = "listview1"; }},
        {"a list without columns",
         [](ColumnsPage& t) {
             // The new list has no headers while the add-on's model still has its three columns,
             // so the page must judge by the list and not by the model.
             t.form->AddControl<ListView>("ListView2");
             t.addOn->sListName = "ListView2";
         }},
    };
    for (const Case& c : cases) {
        form = std::make_shared<Form>("frmDesign"); // each case on a fresh form
        addOn = std::make_shared<AddOnDouble>();
        // The framework has already run SetUp once for this test. Running it again is possible
        // only because the form and the add-on are new; on the old form it would add a second
        // ListView1.
        SetUp();
        page = std::make_shared<ppColumnHeaders>();
        // Comes after SetUp, which would otherwise set the list name back to ListView1.
        c.fnSetUp(*this);
        std::vector<std::string> before = StateOf(addOn->oColumns);
        Open([&](PropertySheet& sheet, ScriptedUser& user) {
            EXPECT_FALSE(DetailsEnabled()) << c.sWhat;
            for (const char* n : {"btIndexDown", "btIndexUp", "txtIndex", "txtText", "txtWidth"}) {
                // DetailsEnabled turns false for a single disabled control, so each one is also
                // checked by itself.
                EXPECT_EQ(page->FindControl(n)->Enabled(), kx::vbFalse) << c.sWhat << " " << n;
            }
            for (const char* n : {"lvColumns", "btUp", "btDown"}) {
                EXPECT_EQ(page->FindControl(n)->Enabled(), kx::vbTrue) << c.sWhat << " " << n;
            }
            EXPECT_EQ(lvColumns().ListItems()->Count(), 0) << c.sWhat;
            // With no column to show, the width box is never set and the page stays unchanged.
            // That is why the OK below writes nothing and the log remains empty.
            EXPECT_EQ(page->Changed(), kx::vbFalse) << c.sWhat;
            user.Click(Button("btUp")); // no entries: nothing moves, nothing fails
            user.Click(*sheet.OkButton());
        });
        EXPECT_TRUE(addOn->aLog.empty()) << c.sWhat;
        EXPECT_EQ(StateOf(addOn->oColumns), before) << c.sWhat;
    }
}

TEST_F(ColumnsPage, WithoutAModelTheAddOnBuildsOneFromTheListFirst) {
    addOn->oColumns = nullptr;
    addOn->oBuilt = Model(kThree);
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        EXPECT_EQ(addOn->aLog, std::vector<std::string>{"ListName:=ListView1"});
        EXPECT_EQ(addOn->oColumns, addOn->oBuilt);
        EXPECT_EQ(EntriesOf(lvColumns()), (std::vector<std::string>{"+Name ~1", "+Size ~2", "+Date ~3"}));
        EXPECT_EQ(Shown(), "1|Name|1440");
        user.Click(*sheet.CancelButton());
    });
}

TEST_F(ColumnsPage, SteppingStoresTheWidthBeingEditedByHeaderNumber) {
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        // Walks the headers by number. Both ends hold: down at header 1 and up at header 3 leave
        // the boxes as they are.
        user.Click(Button("btIndexDown")); // at 1: nothing
        EXPECT_EQ(Shown(), "1|Name|1440");
        user.Click(Button("btIndexUp"));
        EXPECT_EQ(Shown(), "2|Size|1000");
        user.Type(Box("txtWidth"), "2000");
        EXPECT_EQ(StateOf(addOn->oColumns)[1], "Size -1 2 2000"); // at once
        // Emptied here so that the count below covers only what the step itself signals.
        addOn->aLog.clear();
        user.Click(Button("btIndexUp"));
        EXPECT_EQ(Shown(), "3|Date|2000");
        EXPECT_EQ(IniFileSignals(), 1);
        user.Click(Button("btIndexUp")); // at the last header: nothing
        EXPECT_EQ(Shown(), "3|Date|2000");
        user.Click(Button("btIndexDown"));
        // Date is 2000 wide as well, so it is the index and the text that show the step back to
        // Size; its width is now the typed one instead of 1000.
        EXPECT_EQ(Shown(), "2|Size|2000");
        user.Click(*sheet.OkButton());
    });
    EXPECT_EQ(StateOf(addOn->oColumns),
              (std::vector<std::string>{"Name -1 1 1440", "Size -1 2 2000", "Date -1 3 2000"}));
}

// Widths reach the model as they are typed; leaving the sheet without applying gives the
// model back what it had when the sheet opened, or at its last Apply.
TEST_F(ColumnsPage, CancelAndTheCloseBoxGiveBackTheWidthsTypedOkAndApplyKeepThem) {
    struct Case {
        const char* sWhat;
        std::vector<const char*> aLeave; // after 2000 typed for Size and 700 for Date
        std::vector<std::string> aState;
    };
    const std::vector<std::string> opened{"Name -1 1 1440", "Size -1 2 1000", "Date -1 3 2000"};
    const std::vector<std::string> typed{"Name -1 1 1440", "Size -1 2 2000", "Date -1 3 700"};
    // Apply moves the point that Cancel returns to. With 700 applied for Date and 5 typed after
    // it, Cancel leaves 700, neither the 5 nor the 2000 from the opening.
    const Case cases[] = {
        {"Cancel", {"Cancel"}, opened},
        {"the close box", {"close"}, opened},
        {"Escape", {"Escape"}, opened},
        {"OK", {"OK"}, typed},
        {"Apply, then Cancel", {"Apply", "Cancel"}, typed},
        {"Apply, 5 typed for Date, then Cancel", {"Apply", "type 5", "Cancel"}, typed},
        {"Apply, 5 typed for Date, then OK", {"Apply", "type 5", "OK"},
         {"Name -1 1 1440", "Size -1 2 2000", "Date -1 3 5"}},
    };
    for (const Case& c : cases) {
        page = std::make_shared<ppColumnHeaders>();
        // A new model for each case, because the one before may have kept its typed widths.
        addOn->oColumns = Model(kThree);
        Open([&](PropertySheet& sheet, ScriptedUser& user) {
            user.Click(Button("btIndexUp"));
            user.Type(Box("txtWidth"), "2000");
            user.Click(Button("btIndexUp"));
            user.Type(Box("txtWidth"), "700");
            EXPECT_EQ(StateOf(addOn->oColumns), typed) << c.sWhat; // at once
            // Apply and typing leave the sheet open for the next step, so each list has to end
            // with a step that closes it.
            for (const char* each : c.aLeave) {
                const std::string leave(each);
                if (leave == "Cancel") {
                    user.Click(*sheet.CancelButton());
                } else if (leave == "close") {
                    user.Close(sheet);
                } else if (leave == "Escape") {
                    user.Press(sheet, 27);
                } else if (leave == "OK") {
                    user.Click(*sheet.OkButton());
                } else if (leave == "Apply") {
                    user.Click(*sheet.ApplyButton());
                } else {
                    // Any other word is taken as typing: "type 5" without its first five
                    // characters leaves "5" for the width box.
                    user.Type(Box("txtWidth"), leave.substr(5));
                }
            }
        });
        EXPECT_EQ(StateOf(addOn->oColumns), c.aState) << c.sWhat;
    }
}

TEST_F(ColumnsPage, WhatTheWidthBoxStores) {
    struct Case {
        const char* sLocale;
        const char* sTyped;
        int32_t nStored; // column 2's model width after typing and stepping on
    };
    // Halves go to the even neighbour, so 1500.5 gives 1500 but 1501.5 gives 1502. In the German
    // locale "12,5" is twelve and a half and becomes 12, while the point in "2.500" only groups
    // digits.
    const Case cases[] = {
        {"C", "-5", -5},
        {"C", "0", 0},
        {"C", "abc", 1000},         // no number: the model keeps the last one
        {"C", "99999999999", 1000}, // outside 32 bits: no number
        {"C", "1500.5", 1500},      // halves to even
        {"C", "1501.5", 1502},
        {"de_DE.UTF-8", "2.500", 2500}, // the locale's grouping
        {"de_DE.UTF-8", "12,5", 12},    // and its decimal comma
    };
    for (const Case& c : cases) {
        // Set before the page is made and held to the end of the iteration, so typing, stepping
        // and OK all run under the same locale.
        kxtest::ScopedEnv locale("LC_ALL", c.sLocale);
        page = std::make_shared<ppColumnHeaders>();
        addOn->oColumns = Model(kThree);
        Open([&](PropertySheet& sheet, ScriptedUser& user) {
            user.Click(Button("btIndexUp"));
            user.Type(Box("txtWidth"), c.sTyped);
            EXPECT_EQ(StateOf(addOn->oColumns)[1], "Size -1 2 " + std::to_string(c.nStored))
                << c.sLocale << " " << c.sTyped; // at once
            // Stepping on and the later OK must leave the number as typing stored it. Text that is
            // no number neither blocks the step nor turns into 0.
            user.Click(Button("btIndexUp"));
            EXPECT_EQ(Shown(), "3|Date|2000") << c.sTyped;
            user.Click(*sheet.OkButton());
        });
        EXPECT_EQ(StateOf(addOn->oColumns)[1], "Size -1 2 " + std::to_string(c.nStored)) << c.sTyped;
    }
}

TEST_F(ColumnsPage, TheModelColumnOfAHeaderIsFoundByKey) {
    // Model order differs from the headers'; one caption is empty, one header was added to
    // the list after the model was made.
    list->ColumnHeaders()->Add(0, "kNew", "Added", 1234.5f);
    // The widths differ from the list's own (1500 against 1440, 900 against 1000, 2100 against
    // 2000), so the boxes reveal whether a number came from the model or from the header.
    addOn->oColumns = Model({
        {"kDate", "Date", 3, kx::vbTrue, 3, 2100},
        {"kName", "", 1, kx::vbTrue, 1, 1500},
        {"kSize", "Size", 2, kx::vbTrue, 2, 900},
    });
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        EXPECT_EQ(Shown(), "1|Name|1500"); // the header's caption for an empty one
        user.Click(Button("btIndexUp"));
        user.Click(Button("btIndexUp"));
        EXPECT_EQ(Shown(), "3|Date|2100");
        user.Click(Button("btIndexUp"));
        EXPECT_EQ(Shown(), "4|Added|1234"); // the model took the new header's caption and width
        // Goes into the column that was added to the model for the fourth header; stepping down
        // again must not carry the 50 over to Date.
        user.Type(Box("txtWidth"), "50");
        user.Click(Button("btIndexDown"));
        EXPECT_EQ(Shown(), "3|Date|2100");
        user.Click(*sheet.OkButton());
    });
    // Name's text is still empty: the header's caption was only shown in its place, not written to
    // the model. The column for kNew stands last, at position 4, and the others keep their order.
    EXPECT_EQ(StateOf(addOn->oColumns),
              (std::vector<std::string>{"Date -1 3 2100", " -1 1 1500", "Size -1 2 900", "Added -1 4 50"}));
}

TEST_F(ColumnsPage, TicksAndOrderReachTheModelOnApplyOnly) {
    struct Case {
        const char* sWhat;
        std::function<void(ColumnsPage&, ScriptedUser&)> fnEdit;
        bool bApply;
        std::vector<std::string> aState;
    };
    // On Apply the ticked entries are numbered from 1 in list order, and in these cases the
    // unticked one is stored at 1. With Size unticked, Name gets 1 and Date 2, and Size itself
    // moves from 2 to 1.
    const Case cases[] = {
        {"untick the second, Cancel",
         [](ColumnsPage& t, ScriptedUser& u) { u.Tick(t.lvColumns(), 2, false); },
         false,
         {"Name -1 1 1440", "Size -1 2 1000", "Date -1 3 2000"}},
        {"untick the second, Apply",
         [](ColumnsPage& t, ScriptedUser& u) { u.Tick(t.lvColumns(), 2, false); },
         true,
         {"Name -1 1 1440", "Size 0 1 1000", "Date -1 2 2000"}},
        {"the last moved to the top, the first unticked",
         [](ColumnsPage& t, ScriptedUser& u) {
             // Selects Date, which stays the moved entry through the clicks that follow: from
             // place 3 to 2, then to 1.
             u.ClickItem(t.lvColumns(), 3);
             u.Click(t.Button("btUp"));
             u.Click(t.Button("btUp"));
             u.Click(t.Button("btUp")); // at the top: nothing
             // Entries are ticked by their present place. After the moves the list reads Date,
             // Name, Size, so entry 2 is Name.
             u.Tick(t.lvColumns(), 2, false);
         },
         true,
         {"Name 0 1 1440", "Size -1 2 1000", "Date -1 1 2000"}},
        {"moved down past the end",
         [](ColumnsPage& t, ScriptedUser& u) {
             u.ClickItem(t.lvColumns(), 2);
             // The first click swaps Size with Date; the second finds Size at the end and changes
             // nothing.
             u.Click(t.Button("btDown"));
             u.Click(t.Button("btDown"));
         },
         true,
         {"Name -1 1 1440", "Size -1 3 1000", "Date -1 2 2000"}},
    };
    for (const Case& c : cases) {
        page = std::make_shared<ppColumnHeaders>();
        addOn->oColumns = Model(kThree);
        // The add-on is shared by all cases, so signals of the previous case have to go before
        // they are counted again.
        addOn->aLog.clear();
        Open([&](PropertySheet& sheet, ScriptedUser& user) {
            c.fnEdit(*this, user);
            user.Click(c.bApply ? *sheet.ApplyButton() : *sheet.CancelButton());
            if (c.bApply) {
                EXPECT_EQ(IniFileSignals(), 1) << c.sWhat;
                // Apply leaves the sheet open, so it still has to be closed. This Cancel must
                // neither take the applied state back nor signal again, which the checks after the
                // sheet confirm.
                user.Click(*sheet.CancelButton());
            }
        });
        EXPECT_EQ(StateOf(addOn->oColumns), c.aState) << c.sWhat;
        EXPECT_EQ(IniFileSignals(), c.bApply ? 1 : 0) << c.sWhat;
    }
}

TEST_F(ColumnsPage, ASecondHandOverKeepsWhatThePageShowsAndASecondLoadFillsItAgain) {
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        // Moves off the first header, so that a hand-over which filled the page anew would show by
        // jumping back to "1|Name|1440".
        user.Click(Button("btIndexUp"));
        page->HandOver({addOn});
        EXPECT_EQ(Shown(), "2|Size|1000");
        EXPECT_EQ(lvColumns().ListItems()->Count(), 3);
        // A hand-over that finds no list disables the details and leaves the rest.
        addOn->sListName = "<None>";
        page->HandOver({addOn});
        EXPECT_FALSE(DetailsEnabled());
        EXPECT_EQ(lvColumns().ListItems()->Count(), 3);
        // The name is valid again, which the hand-over ignores for the details but the second
        // opening below depends on.
        addOn->sListName = "ListView1";
        page->HandOver({addOn});
        EXPECT_FALSE(DetailsEnabled()); // never enabled again by a hand-over
        user.Click(*sheet.CancelButton());
    });
    // Opens the same page object, not a new one: loading it again must bring back the first header
    // and the enabled details that the earlier hand-over had switched off.
    Open([&](PropertySheet& sheet, ScriptedUser& user) {
        EXPECT_EQ(EntriesOf(lvColumns()), (std::vector<std::string>{"+Name ~1", "+Size ~2", "+Date ~3"}));
        EXPECT_EQ(Shown(), "1|Name|1440");
        EXPECT_TRUE(DetailsEnabled());
        user.Click(*sheet.CancelButton());
    });
}
