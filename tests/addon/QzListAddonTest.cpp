/*
 * Runs the add-on on a test form and checks how it finds a list view by name among the controls
 * beside it, makes a column model from that list's headers, and writes a model back to them. Most
 * tests build an AddonHost, add lists to its form, call Place to get the add-on and then name a
 * list. In design mode naming a list also builds a model, so the apply tests choose run mode and
 * hand in their own. Applying works both ways: headers take widths and places, and the model takes
 * back the places its shown columns really got.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addon/QzListAddon.h"
#include <kolvex/automation/Object.h>
#include <kolvex/forms/Frame.h>

#include "tests/addon/AddonHost.h"
#include "tests/addon/ModelFixture.h"
#include "tests/support/ErrorOf.h"
#include <kolvex/listview/internal/ListViewProbe.h>

using kolvex::QzListAddon;
using kxtest::AddList;
using kxtest::AddonHost;
using kxtest::ColSpec;
using kxtest::DisplayOrder;
using kxtest::FiveHeaders;
using kxtest::ModelOf;
using kxtest::RunModeForm;
using kxtest::StateOf;
using kxtest::Widths;

TEST(QzListAddon, ServesItsMembersLateBoundInTheOrderOfItsInterface) {
    const std::vector<std::string> expected = {
        "Columns",      "PopupCaption",     "PopupOkButton",         "PopupCancelButton",    "PathFromReg",
        "ListName",     "IniFile",          "MyParent",              "MyParentControls",     "MyParentControlsCount",
        "IsKxControlInRunMode", "BuildColumnsfromList", "KillMe"};
    std::vector<std::string> own;
    // Entries outside the expected names are passed over, so the test fixes the relative order of
    // these thirteen and does not forbid others. A name that is missing or listed twice still
    // fails the comparison.
    for (const auto& e : QzListAddon::ClassMembers().Entries()) {
        if (std::find(expected.begin(), expected.end(), e.sName) != expected.end()) {
            own.push_back(e.sName);
        }
    }
    EXPECT_EQ(own, expected);

    AddonHost host(false);
    auto lv = AddList(*host.form, "lvA", FiveHeaders());
    host.Place();
    kx::ObjectRef addon = host.addon;
    EXPECT_EQ(kx::GetProperty(addon, "MyParent").ToObject(), host.form);
    // The form holds two controls, the list added first and the add-on itself. MyParentControls
    // counts from 0, so 0 is the list and 2, the count, is the first index out of range.
    EXPECT_EQ(kx::CallMethod(addon, "MyParentControlsCount").ToLong(), 2);
    EXPECT_EQ(kx::CallMethod(addon, "MyParentControls", {int32_t{0}}).ToObject(), lv);
    EXPECT_EQ(kxtest::ErrorOf([&] { kx::CallMethod(addon, "MyParentControls", {int32_t{2}}); }), kx::rteSubscript);
    EXPECT_EQ(host.addon->PropertyPages(), (std::vector<std::string>{"Kolvex.ppGeneral", "Kolvex.ppColumnHeaders"}));
}

TEST(QzListAddon, PopupTextsAreStoredInRunModeOnlyAndRefusedWithAMessageBoxOtherwise) {
    struct Case {
        bool bUserMode;
        std::optional<bool> oFormSays; // the host form's run-mode member; none: it raises
        bool bStored;
    };
    // The form's own answer outranks the ambient UserMode, which decides only when the form's
    // member raises. The third case shows it: UserMode is true, the form says false, and the text
    // is refused. The fourth is the reverse, and the text is stored.
    for (const Case& c : {Case{true, std::nullopt, true}, Case{false, std::nullopt, false},
                          Case{true, false, false}, Case{false, true, true}}) {
        auto form = std::make_shared<RunModeForm>();
        form->oAnswer = c.oFormSays;
        AddonHost host(c.bUserMode, form);
        host.Place();
        for (const char* member : {"PopupCaption", "PopupOkButton", "PopupCancelButton"}) {
            // A refused assignment raises no error to the caller: the message box is the only
            // sign, and the property still reads as empty afterwards.
            kx::LetProperty(host.addon, member, "Columns");
            EXPECT_EQ(kx::GetProperty(host.addon, member).ToString(), c.bStored ? "Columns" : "") << member;
        }
        if (c.bStored) {
            EXPECT_TRUE(host.ui.MessageBoxes().empty());
        } else {
            // One box for each of the three assignments, so a refusal is not remembered or merged
            // with the next one.
            ASSERT_EQ(host.ui.MessageBoxes().size(), 3u);
            for (const auto& box : host.ui.MessageBoxes()) {
                EXPECT_EQ(box.sPrompt, "This property can't be updated in design mode");
                EXPECT_EQ(box.nStyle, kx::forms::vbCritical);
                EXPECT_EQ(box.sTitle, "QzListAddon");
            }
        }
        EXPECT_TRUE(host.addon->ChangedProperties().empty()); // never signalled, never stored
        host.ui.Verify();
    }
}

// The answers change between calls on the same add-on, so a result kept from an earlier call would
// fail here.
TEST(QzListAddon, TheRunModeTestAsksTheParentFirstAndAfreshEachTime) {
    auto form = std::make_shared<RunModeForm>();
    AddonHost host(true, form);
    host.Place();
    EXPECT_EQ(host.addon->IsKxControlInRunMode(), kx::vbTrue); // the member raises: UserMode
    form->oAnswer = false;
    EXPECT_EQ(host.addon->IsKxControlInRunMode(), kx::vbFalse);
    form->oAnswer = true;
    // UserMode now contradicts the form, and the form's true wins.
    host.addon->SetAmbientUserMode(false);
    EXPECT_EQ(kx::CallMethod(host.addon, "IsKxControlInRunMode").ToBool(), kx::vbTrue);
    // With the form's member raising again, the false UserMode set above comes through. The same
    // call gave true at the start, when UserMode was true.
    form->oAnswer.reset();
    EXPECT_EQ(host.addon->IsKxControlInRunMode(), kx::vbFalse);

    AddonHost plain(false); // a form without the member
    plain.Place();
    EXPECT_EQ(plain.addon->IsKxControlInRunMode(), kx::vbFalse);
}

TEST(QzListAddon, IniFileClearsTheLayoutKeyOnlyForAnotherNameLetterCaseCounting) {
    AddonHost host(false);
    QzListAddon& addon = host.Place();
    std::vector<std::string> signals;
    addon.OnPropertyChanged = [&](kx::container::UserControl&, const std::string& p_sName) {
        signals.push_back(p_sName);
    };
    struct Step {
        const char* sName;
        int32_t nKeyAfter;
    };
    // The name goes in before the key, because setting a different name puts the key back to 0 and
    // would wipe a key set first.
    addon.SetIniFile("Layout.dat");
    addon.SetFileKey(7);
    // Traced from key 7: the same name keeps 7, the lower-case spelling counts as another name and
    // gives 0, and repeating that spelling leaves 0.
    for (const Step& s : {Step{"Layout.dat", 7}, Step{"layout.dat", 0}, Step{"layout.dat", 0}}) {
        kx::LetProperty(host.addon, "IniFile", s.sName);
        EXPECT_EQ(addon.FileKey(), s.nKeyAfter) << s.sName;
        addon.SetFileKey(s.nKeyAfter == 0 ? 0 : 7);
    }
    // The key is 0 by now, so it needs a new value for the next reset to be visible.
    addon.SetFileKey(3);
    addon.SetIniFile("Other.dat");
    EXPECT_EQ(addon.FileKey(), 0);
    EXPECT_EQ(addon.IniFile(), "Other.dat");
    kx::LetProperty(host.addon, "PathFromReg", true);
    EXPECT_EQ(addon.PathFromReg(), kx::vbTrue);
    // Five names were assigned and five signals came, the unchanged names included. Setting the
    // file key signals nothing, neither directly nor when a new name clears it.
    EXPECT_EQ(signals, (std::vector<std::string>{"IniFile", "IniFile", "IniFile", "IniFile", "IniFile", "PathFromReg"}));
}

TEST(QzListAddon, ListNameAttachesTheListOfThatNameAndBuildsAModelInDesignModeOnly) {
    for (bool userMode : {false, true}) {
        std::vector<std::string> signals; // outlives the host: the add-on's end signals too
        AddonHost host(userMode);
        auto lvA = AddList(*host.form, "lvA", {{"a1", "A1"}, {"a2", "A2"}});
        auto lvB = AddList(*host.form, "lvB", FiveHeaders());
        host.form->AddControl<kx::forms::Frame>("lvC"); // right name, wrong type
        QzListAddon& addon = host.Place();
        addon.OnPropertyChanged = [&](kx::container::UserControl&, const std::string& p_sName) {
            signals.push_back(p_sName);
        };

        kx::LetProperty(host.addon, "ListName", "lvb"); // letter case counts
        EXPECT_FALSE(addon.List());
        EXPECT_FALSE(addon.Columns());
        kx::LetProperty(host.addon, "ListName", "lvB");
        EXPECT_EQ(addon.List(), lvB);
        // Attaching happens in both modes, but the model is built from the headers in design mode
        // only. In run mode Columns stays null until something else supplies a model.
        EXPECT_EQ(addon.Columns() != nullptr, !userMode);
        kx::LetProperty(host.addon, "ListName", "lvC");
        EXPECT_EQ(addon.List(), lvB); // nothing matched: the list stays attached
        EXPECT_TRUE(addon.FindListView() == false);
        addon.SetListName("lvA");
        EXPECT_EQ(addon.List(), lvA);
        if (!userMode) { // a model already there is not rebuilt: it follows the list by key
            // Seven is the five columns taken from lvB plus the two of lvA. The K columns stay in
            // the model with Index 0, as lvA has no header with their keys, while a1 and a2 are
            // appended with their header numbers.
            ASSERT_EQ(addon.Columns()->Count(), 7);
            std::vector<std::string> indexes;
            for (const auto& col : *addon.Columns()) {
                indexes.push_back(col->Key() + ":" + std::to_string(col->Index()));
            }
            EXPECT_EQ(indexes, (std::vector<std::string>{"K1:0", "K2:0", "K3:0", "K4:0", "K5:0", "a1:1", "a2:2"}));
        }
        // One signal for each assignment, including the two that matched no list view. Attaching a
        // list and building a model add none of their own.
        EXPECT_EQ(signals, (std::vector<std::string>{"ListName", "ListName", "ListName", "ListName"}));
    }
}

TEST(QzListAddon, FindsItsListAmongTheControlsOfAFrameItSitsIn) {
    AddonHost host(false);
    auto frame = host.form->AddControl<kx::forms::Frame>("fraList");
    auto outside = AddList(*host.form, "lvA", FiveHeaders());
    auto inside = AddList(*frame, "lvA2", FiveHeaders());
    // Placed inside the frame, the add-on searches the frame's controls and not the form's. That
    // is why lvA, which sits directly on the form, is not found below and the list inside stays
    // attached.
    QzListAddon& addon = host.Place(frame.get());
    addon.SetListName("lvA2");
    EXPECT_EQ(addon.List(), inside);
    addon.SetListName("lvA"); // not among the frame's controls
    EXPECT_EQ(addon.List(), inside);
}

TEST(QzListAddon, BuildColumnsfromListTakesEachHeaderRoundingWidthsHalfToEven) {
    AddonHost host(false);
    auto lv = AddList(*host.form, "lvA",
                      {{"K1", "One", 1440.5f}, {"K2", "Two", 1441.5f}, {"k1", "Again", 100.0f}, {"K4", "Four", 99.49f}});
    // Moving the fourth header to the front pushes the others one place right, so Position and
    // Index differ in the model: K1 is expected at place 2 with Index 1, and K4 at place 1 with
    // Index 4.
    lv->ColumnHeaders()->Item(4)->SetPosition(1);
    QzListAddon& addon = host.Place();
    addon.SetListName("lvA");
    ASSERT_TRUE(addon.Columns());
    std::vector<std::string> got;
    for (const auto& c : *addon.Columns()) {
        // The order in each string is key, text, width, Visible, Position, Index and tag. The
        // widths show the rounding: 1440.5 and 1441.5 are ties and go to the even neighbours 1440
        // and 1442, while 99.49 is no tie and goes to 99. K4 keeps Index 4 although only three
        // columns are taken, because Index is the header's number and not the place in the model.
        got.push_back(c->Key() + " " + c->Text() + " " + std::to_string(c->Width()) + " " +
                      std::to_string(c->Visible()) + " " + std::to_string(c->Position()) + " " +
                      std::to_string(c->Index()) + " [" + c->Tag() + "]");
    }
    // "k1" repeats "K1" without regard to case and is left out.
    EXPECT_EQ(got, (std::vector<std::string>{"K1 One 1440 -1 2 1 []", "K2 Two 1442 -1 3 2 []", "K4 Four 99 -1 1 4 []"}));

    // Holding the old model keeps it alive, so the new one cannot be given the same address and
    // the comparison below is reliable.
    auto before = addon.Columns();
    kx::CallMethod(host.addon, "BuildColumnsfromList");
    EXPECT_NE(addon.Columns(), before); // a fresh model each time
    EXPECT_EQ(Widths(*lv), (std::vector<float>{1440.5f, 1441.5f, 100.0f, 99.49f})); // nothing applied
}

TEST(QzListAddon, BuildColumnsfromListWithoutAListKeepsTheModel) {
    AddonHost host(false);
    QzListAddon& addon = host.Place();
    auto model = ModelOf({{"A", 1, -1, 1}});
    // The add-on was never given a list name. Building then returns without an error and leaves
    // this very object in place, instead of swapping in an empty model.
    addon.SetColumns(model);
    addon.BuildColumnsfromList();
    EXPECT_EQ(addon.Columns(), model);
}

namespace {

// What an apply leaves behind on both sides: header numbers from left to right, widths by header
// number, and the model's columns as name, Visible and Position.
struct Applied {
    std::vector<int32_t> aOrder;
    std::vector<float> aWidths;
    std::vector<std::string> aModel;
    int32_t nHidden;
};

// A five-column list view with the add-on attached and given the model, then applied.
Applied ApplyOnFive(const std::vector<ColSpec>& p_aCols, std::shared_ptr<kx::listview::ListView>* p_pList = nullptr) {
    // Run mode, so naming the list builds no model and the one handed in below is the first the
    // add-on has.
    AddonHost host(true);
    auto lv = AddList(*host.form, "ListView1", FiveHeaders());
    QzListAddon& addon = host.Place();
    addon.SetListName("ListView1");
    auto model = ModelOf(p_aCols);
    kx::SetProperty(host.addon, "Columns", kx::Variant(model));
    // Attaching may already have refreshed the list, so the count is taken just before the apply.
    // The apply adds exactly one refresh, however many columns it changes.
    const int32_t refreshes = kx::listview::ListViewProbe::RefreshCount(*lv);
    addon.ApplyColumnsToList();
    EXPECT_EQ(kx::listview::ListViewProbe::RefreshCount(*lv), refreshes + 1);
    // The host ends with this function. A caller that wants to look at the headers afterwards must
    // share ownership of the list.
    if (p_pList != nullptr) {
        *p_pList = lv;
    }
    return {DisplayOrder(*lv), Widths(*lv), StateOf(*model), addon.HiddenCount()};
}

} // namespace

TEST(QzListAddon, ApplyHidesParksAndPlacesTheColumns) {
    struct Case {
        const char* sWhat;
        std::vector<ColSpec> aCols;
        std::vector<int32_t> aOrder;
        std::vector<float> aWidths;
        std::vector<std::string> aModel;
        int32_t nHidden;
    };
    // Hidden columns get width 0 and go to the far left, the later one in front, so hiding 2 and 4
    // starts the order with 4, 2. A shown column goes to the hidden count plus its Position: with
    // two hidden, Position 1 is place 3. In the second case 9 + 1 lies past the five places, so
    // column 1 goes to place 5 and its model Position becomes 5 - 1 = 4. Hidden columns keep their
    // Position in the model.
    const std::vector<Case> cases = {
        {"columns 2 and 4 hidden",
         {{"C1", 1, -1, 1, 1001}, {"C2", 2, 0, 5, 1002}, {"C3", 3, -1, 2, 1003}, {"C4", 4, 0, 9, 1004},
          {"C5", 5, -1, 3, 1005}},
         {4, 2, 1, 3, 5},
         {1001, 0, 1003, 0, 1005},
         {"C1:-1:1", "C2:0:5", "C3:-1:2", "C4:0:9", "C5:-1:3"},
         2},
        {"a place past the end goes last",
         {{"C1", 1, -1, 9, 10}, {"C2", 2, -1, 1, 20}, {"C3", 3, -1, 2, 30}, {"C4", 4, -1, 3, 40},
          {"C5", 5, 0, 1, 50}},
         {5, 2, 3, 4, 1},
         {10, 20, 30, 40, 0},
         {"C1:-1:4", "C2:-1:1", "C3:-1:2", "C4:-1:3", "C5:0:1"},
         1},
        {"a Visible neither 0 nor -1 is left alone",
         {{"C1", 1, 1, 1, 10}, {"C2", 2, -1, 2, 20}, {"C3", 3, -1, 1, 30}, {"C4", 4, -1, 3, 40},
          {"C5", 5, -1, 4, 50}},
         // The shown ones take the places asked, leftmost first; column 1 is pushed along.
         {3, 2, 4, 5, 1},
         {1440, 20, 30, 40, 50},
         {"C1:1:1", "C2:-1:2", "C3:-1:1", "C4:-1:3", "C5:-1:4"},
         0},
    };
    for (const Case& c : cases) {
        Applied got = ApplyOnFive(c.aCols);
        EXPECT_EQ(got.aOrder, c.aOrder) << c.sWhat;
        EXPECT_EQ(got.aWidths, c.aWidths) << c.sWhat;
        EXPECT_EQ(got.aModel, c.aModel) << c.sWhat;
        EXPECT_EQ(got.nHidden, c.nHidden) << c.sWhat;
    }
}

TEST(QzListAddon, ApplyWritesTextsBackAndKeepsIconAndAlignment) {
    std::shared_ptr<kx::listview::ListView> lv;
    // The model describes two of the five headers. The hidden one's text must not reach its
    // header, which therefore still reads Column2 below.
    ApplyOnFive({{"First", 1, -1, 1}, {"Second", 2, 0, 1}}, &lv);
    auto h1 = lv->ColumnHeaders()->Item(1);
    EXPECT_EQ(h1->Text(), "First");
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Text(), "Column2"); // hidden: only width and place
    EXPECT_EQ(h1->Icon().ToLong(), 0);
    EXPECT_EQ(h1->Alignment(), kx::listview::lvwColumnLeft);
}

// A value the list refuses (a width below 0, which the Columns page accepts; a place before
// the first) is skipped: that column keeps the list's own, in the model too, everything else
// is applied, and then one 380 names every refused value.
TEST(QzListAddon, ARefusedValueIsSkippedTheRestAppliedAndAllNamedOnce) {
    AddonHost host(true);
    auto lv = AddList(*host.form, "ListView1", FiveHeaders());
    QzListAddon& addon = host.Place();
    addon.SetListName("ListView1");
    // One column is hidden, so shown places shift by one. Column 2 is refused its width but still
    // gets place 2 and its text. Column 3 is refused its place but still gets its width. Columns 4
    // and 5 go to places 3 and 4, which leaves column 3 at place 5, written to the model as 4.
    auto model = ModelOf({{"C1", 1, 0, 1}, {"C2", 2, -1, 1, -5}, {"C3", 3, -1, -7}, {"C4", 4, -1, 2},
                          {"C5", 5, -1, 3}});
    addon.SetColumns(model);
    std::string description;
    EXPECT_EQ(kxtest::ErrorOf([&] { addon.ApplyColumnsToList(); }, &description), kx::rteInvalidPropertyValue);
    // The message quotes the model's own values, so column 3 is reported with -7 and not with the
    // shifted place -6.
    EXPECT_EQ(description, "Invalid property value: the list refused the width -5 of column 2 (\"C2\", key \"C2\"); "
                           "the place -7 of column 3 (\"C3\", key \"C3\")");
    EXPECT_EQ(DisplayOrder(*lv), (std::vector<int32_t>{1, 2, 4, 5, 3}));
    EXPECT_EQ(Widths(*lv), (std::vector<float>{0, 1440, 1000, 1000, 1000}));
    EXPECT_EQ(StateOf(*model), (std::vector<std::string>{"C1:0:1", "C2:-1:1", "C3:-1:4", "C4:-1:2", "C5:-1:3"}));
    kx::Variant second(int32_t{2});
    EXPECT_EQ(model->Item(second)->Width(), 1440);
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Text(), "C2");
}

TEST(QzListAddon, AnOverflowingPlaceIsError6) {
    AddonHost host(true);
    AddList(*host.form, "ListView1", FiveHeaders());
    QzListAddon& addon = host.Place();
    addon.SetListName("ListView1");
    // The hidden column is essential here: it adds 1 to the largest 32-bit value, and that sum
    // overflows. With nothing hidden the sum would still fit.
    addon.SetColumns(ModelOf({{"C1", 1, 0, 1}, {"C2", 2, -1, 2147483647}}));
    EXPECT_EQ(kxtest::ErrorOf([&] { addon.ApplyColumnsToList(); }), kx::rteOverflow);
}

// A layout saved for a list with more columns than the list now has: the columns the list
// lacks are skipped, the others applied as usual, and the model keeps them for saving.
TEST(QzListAddon, ColumnsTheListLacksAreSkippedAndKeptInTheModel) {
    // Header numbers start at 1, so 0, 6 and 7 match no header of the five. C7 and C0 are hidden
    // yet do not raise the hidden count, and C6 asks for place 1 without pushing C3 away from it.
    Applied got = ApplyOnFive({{"C1", 1, -1, 2, 11},
                               {"C7", 7, 0, 4, 77},
                               {"C2", 2, 0, 1, 22},
                               {"C6", 6, -1, 1, 66},
                               {"C3", 3, -1, 1, 33},
                               {"C4", 4, -1, 3, 44},
                               {"C5", 5, -1, 4, 55},
                               {"C0", 0, 0, 3, 0}});
    // One hidden column that the list has (2), so the shown ones stand at 1 + Position.
    EXPECT_EQ(got.nHidden, 1);
    // Column 2 is parked first, then C3, C1, C4 and C5 stand at 1 + 1, 1 + 2, 1 + 3 and 1 + 4.
    EXPECT_EQ(got.aOrder, (std::vector<int32_t>{2, 3, 1, 4, 5}));
    EXPECT_EQ(got.aWidths, (std::vector<float>{11, 0, 33, 44, 55}));
    EXPECT_EQ(got.aModel, (std::vector<std::string>{"C1:-1:2", "C7:0:4", "C2:0:1", "C6:-1:1", "C3:-1:1", "C4:-1:3",
                                                    "C5:-1:4", "C0:0:3"}));
}

TEST(QzListAddon, AModelWithoutAListIsNotApplied) {
    AddonHost host(true);
    QzListAddon& addon = host.Place();
    addon.SetListName("ListView1"); // no such list
    auto model = ModelOf({{"C1", 1, -1, 1}, {"C2", 2, 0, 5}});
    addon.SetColumns(model);
    // Without a list the apply ends quietly, with no error raised. The model is not adjusted
    // either: C2 keeps its place 5.
    EXPECT_EQ(kxtest::ErrorOf([&] { addon.ApplyColumnsToList(); }), 0);
    EXPECT_EQ(StateOf(*model), (std::vector<std::string>{"C1:-1:1", "C2:0:5"}));
}

TEST(QzListAddon, TheFirstShowInDesignModeSizesTheControlOnce) {
    struct Case {
        bool bUserMode;
        int32_t nFirst;
    };
    // In design mode the first show replaces the 3000 set beforehand with 550, the size of the
    // add-on's picture. In run mode it leaves the size alone.
    for (const Case& c : {Case{false, 550}, Case{true, 3000}}) {
        AddonHost host(c.bUserMode);
        QzListAddon& addon = host.Place();
        addon.SetWidth(3000);
        addon.SetHeight(3000);
        host.form->Show();
        EXPECT_EQ(addon.Width(), c.nFirst);
        EXPECT_EQ(addon.Height(), c.nFirst);
        // A second show must not bring back 550, or it would undo a size chosen after the first
        // one.
        addon.SetWidth(1200); // the developer resizes it
        host.form->Hide();
        host.form->Show();
        EXPECT_EQ(addon.Width(), 1200);
        EXPECT_EQ(addon.Height(), c.nFirst);
    }
}

TEST(QzListAddon, ItsFaceIsAStretchedPictureWithABorder) {
    // Built without a form or a container, so the picture has to be in place from construction on.
    // It measures 550 each way, the size the first show in design mode gives the control, and
    // Stretch scales the 16-pixel image up to that.
    QzListAddon addon;
    auto image = std::dynamic_pointer_cast<kx::forms::Image>(addon.FindOwn("Image1"));
    ASSERT_TRUE(image);
    EXPECT_EQ((std::vector<int32_t>{image->Left(), image->Top(), image->Width(), image->Height()}),
              (std::vector<int32_t>{0, 0, 550, 550}));
    EXPECT_EQ(image->BorderStyle(), 1);
    EXPECT_EQ(image->Stretch(), kx::vbTrue);
    ASSERT_TRUE(image->GetPicture());
    EXPECT_EQ(image->GetPicture()->Width(), 16);
    EXPECT_EQ(image->GetPicture()->Height(), 16);
}
