// The two pages together on the add-on itself, in the property sheet, as the developer
// works them at design time.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/QzListAddon.h"
#include "pages/ppColumnHeaders.h"
#include "pages/ppGeneral.h"
#include "tests/pages/SheetSupport.h"
#include "tests/support/TempDir.h"
#include <kolvex/container/PropertySheet.h>
#include <kolvex/forms/Frame.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>

using kolvex::QzListAddon;
using kx::container::PropertySheet;
using kx::forms::ComboBox;
using kx::forms::CommandButton;
using kx::forms::Form;
using kx::forms::TextBox;
using kx::headless::HeadlessBackend;
using kx::headless::ScriptedUser;
using kx::listview::ListView;

namespace {

// Reads the model through the add-on on every call, so it also sees a model that btReload has put
// in place of an earlier one.
std::vector<std::string> StateOf(const QzListAddon& p_oAddOn) {
    return kxtest::ModelState(p_oAddOn.Columns());
}

// A design-time form: two lists and a newly placed add-on, attached to nothing yet.
struct DesignForm : ::testing::Test {
    kxtest::TempDir dir; // first in, last out: the add-on saves its layout here at its end
    HeadlessBackend ui;
    std::shared_ptr<Form> form = std::make_shared<Form>("frmDesign");
    std::shared_ptr<ListView> orders;
    std::shared_ptr<QzListAddon> addOn = std::make_shared<QzListAddon>();

    void SetUp() override {
        // This list comes first on the form and has a single column, so a lookup that took the
        // first list instead of the named one would give the wrong columns.
        form->AddControl<ListView>("lvOther")->ColumnHeaders()->Add(0, "kOnly", "Only");
        orders = form->AddControl<ListView>("lvOrders");
        orders->SetView(kx::listview::lvwReport);
        // With 0 as the index each header goes to the end: No, Customer and Total become headers
        // 1, 2 and 3.
        orders->ColumnHeaders()->Add(0, "kNo", "No", 800.0f);
        orders->ColumnHeaders()->Add(0, "kCustomer", "Customer", 2400.0f);
        // The width has a fraction because the model holds whole numbers; 1200.5 is expected there
        // as 1200.
        orders->ColumnHeaders()->Add(0, "kTotal", "Total", 1200.5f);
        form->Place(addOn, "QzListAddon1");
        // Set before RaiseInitialize, so the add-on already knows that it is at design time when
        // it initializes.
        addOn->SetAmbientUserMode(false);
        addOn->RaiseInitialize();
    }

    // The add-on's pages in a property sheet; the step acts as the developer and closes it.
    void Open(const kxtest::SheetStep& p_fnStep) {
        kxtest::RunSheet(ui,
                         {std::make_shared<kolvex::ppGeneral>(), std::make_shared<kolvex::ppColumnHeaders>()},
                         addOn, [&](PropertySheet& p_sheet, ScriptedUser& p_user) {
                             // Has to be set before the step runs, because General and Columns
                             // find their pages through this pointer.
                             sheet = &p_sheet;
                             p_fnStep(p_sheet, p_user);
                         });
        // RunSheet has let go of its sheet by now, so a pointer kept any longer could dangle.
        sheet = nullptr;
    }
    // On the Columns page: the first entry unticked, the last moved up one place.
    void HideFirstRaiseLast(ScriptedUser& p_user) const {
        // Needs a list of three entries. The click on entry 3 selects what btUp then moves, so
        // entries 1, 2, 3 end up in the order 1, 3, 2.
        auto& lv = Columns<ListView>("lvColumns");
        p_user.Tick(lv, 1, false);
        p_user.ClickItem(lv, 3);
        p_user.Click(Columns<CommandButton>("btUp"));
    }
    // Pages are numbered from 0 in the order Open passes them, so changing that order breaks both
    // accessors. They work only inside a step, while the sheet pointer is set.
    template <class T> T& General(const char* p_sName) const {
        return *sheet->Pages()[0]->ControlOf<T>(p_sName);
    }
    template <class T> T& Columns(const char* p_sName) const {
        return *sheet->Pages()[1]->ControlOf<T>(p_sName);
    }

    PropertySheet* sheet = nullptr; // while a sheet is open
};

} // namespace

// Opens two sheets in turn. The first attaches the add-on to lvOrders, and the second edits the
// model which that attachment built.
TEST_F(DesignForm, TheGeneralPageAttachesTheAddOnAndTheColumnsPageThenEditsItsModel) {
    Open([&](PropertySheet& s, ScriptedUser& user) {
        // No list named yet: the Columns page has nothing to show.
        EXPECT_EQ(Columns<TextBox>("txtWidth").Enabled(), kx::vbFalse);
        user.Pick(General<ComboBox>("cmbLists"), "lvOrders");
        user.Type(General<TextBox>("txtIniFile"), dir.File("Orders.dat"));
        user.Click(*s.OkButton());
    });
    EXPECT_EQ(addOn->ListName(), "lvOrders");
    EXPECT_EQ(addOn->IniFile(), dir.File("Orders.dat"));
    EXPECT_EQ(addOn->List(), orders);
    // Each line is text, visible, position and width. Visible prints as -1 for vbTrue, and
    // positions follow the header order.
    EXPECT_EQ(StateOf(*addOn),
              (std::vector<std::string>{"No -1 1 800", "Customer -1 2 2400", "Total -1 3 1200"}));
    // The 7 is a marker. Applying the second sheet writes IniFile with the value it already has,
    // and the check further down expects the key to have survived that.
    addOn->SetFileKey(7);
    addOn->ClearDirty();

    Open([&](PropertySheet& s, ScriptedUser& user) {
        EXPECT_EQ(General<ComboBox>("cmbLists").Text(), "lvOrders");
        // Tabs count from 1 while Pages() counts from 0, so tab 2 is the page that Columns reads.
        s.Tabs()->UserSelectTab(2);
        EXPECT_EQ(Columns<TextBox>("txtText").Text(), "No");
        // Steps from header 1 (No) to header 2 (Customer), whose width becomes 3000. The next step
        // shows header 3 with its own 1200, so the typed number has not followed along.
        user.Click(Columns<CommandButton>("btIndexUp"));
        user.Type(Columns<TextBox>("txtWidth"), "3000");
        user.Click(Columns<CommandButton>("btIndexUp"));
        EXPECT_EQ(Columns<TextBox>("txtWidth").Text(), "1200");
        HideFirstRaiseLast(user);
        user.Click(*s.OkButton());
    });
    // The list reads No (unticked), Total, Customer.
    EXPECT_EQ(StateOf(*addOn),
              (std::vector<std::string>{"No 0 1 800", "Customer -1 2 3000", "Total -1 1 1200"}));
    // The container hears of it through "IniFile", given its own value: the key stays.
    EXPECT_EQ(addOn->FileKey(), 7);
    EXPECT_NE(std::find(addOn->ChangedProperties().begin(), addOn->ChangedProperties().end(), "IniFile"),
              addOn->ChangedProperties().end());
    // The page leaves the list itself alone; the layout reaches it when the add-on applies it.
    EXPECT_FLOAT_EQ(orders->ColumnHeaders()->Item(2)->Width(), 2400.0f);
}

TEST_F(DesignForm, ColumnsPageOnAnAddOnWithoutAModelHasTheAddOnBuildItFirst) {
    addOn->SetListName("lvOrders");
    // Naming the list has already built a model, so it is taken away again to leave an add-on with
    // a list name and no columns.
    addOn->SetColumns(nullptr);
    Open([&](PropertySheet& s, ScriptedUser& user) {
        // Checked before the Columns tab is chosen: opening the sheet is enough to bring the model
        // back.
        ASSERT_TRUE(addOn->Columns());
        s.Tabs()->UserSelectTab(2);
        EXPECT_EQ(Columns<TextBox>("txtIndex").Text(), "1");
        EXPECT_EQ(Columns<TextBox>("txtText").Text(), "No");
        EXPECT_EQ(Columns<TextBox>("txtWidth").Text(), "800");
        EXPECT_EQ(Columns<ListView>("lvColumns").ListItems()->Count(), 3);
        user.Click(*s.CancelButton());
    });
}

TEST_F(DesignForm, ReloadRebuildsTheModelFromTheListAtOnce) {
    addOn->SetListName("lvOrders");
    kx::Variant first(1);
    // A width of 5 differs from the list's 800, so the final check can tell a rebuilt model from
    // the edited one.
    addOn->Columns()->Item(first)->SetWidth(5);
    // Holding the old model keeps it alive, so the new one cannot turn up at the same address and
    // make the comparison below misleading.
    auto before = addOn->Columns();
    Open([&](PropertySheet& s, ScriptedUser& user) {
        user.Click(General<CommandButton>("btReload"));
        EXPECT_NE(addOn->Columns(), before);
        user.Click(*s.CancelButton());
    });
    // The sheet was cancelled, yet the width is 800 again: Cancel does not undo a reload.
    EXPECT_EQ(StateOf(*addOn)[0], "No -1 1 800");
}

TEST_F(DesignForm, TicksAppliedAfterAReloadReachTheRebuiltModel) {
    addOn->SetListName("lvOrders");
    Open([&](PropertySheet& s, ScriptedUser& user) {
        // Replaces the model while both pages are already in the open sheet. The later OK must
        // write to the model the add-on holds by then, not to the earlier one.
        user.Click(General<CommandButton>("btReload"));
        s.Tabs()->UserSelectTab(2);
        HideFirstRaiseLast(user);
        user.Click(*s.OkButton());
    });
    // The entries read No (unticked), Total, Customer. Ticked entries are numbered from 1, giving
    // Total 1 and Customer 2, while the unticked No stands at 1.
    EXPECT_EQ(StateOf(*addOn),
              (std::vector<std::string>{"No 0 1 800", "Customer -1 2 2400", "Total -1 1 1200"}));
}

TEST(AddOnInAFrame, BothPagesFindTheListAmongTheFramesControls) {
    HeadlessBackend ui;
    auto form = std::make_shared<Form>("frmDesign");
    // A list outside the frame, with a column of its own: if the pages searched the whole form, it
    // would appear in the combo box.
    form->AddControl<ListView>("lvOutside")->ColumnHeaders()->Add(0, "kA", "A");
    auto frame = form->AddControl<kx::forms::Frame>("Frame1");
    auto inside = frame->AddControl<ListView>("lvInside");
    inside->ColumnHeaders()->Add(0, "kB", "B", 900.0f);
    auto addOn = std::make_shared<QzListAddon>();
    // Placed in the frame and not on the form, which makes the frame's controls the ones the pages
    // look through.
    frame->Place(addOn, "QzListAddon1");
    addOn->SetAmbientUserMode(false);
    addOn->RaiseInitialize();
    addOn->SetListName("lvInside");
    auto general = std::make_shared<kolvex::ppGeneral>();
    auto columns = std::make_shared<kolvex::ppColumnHeaders>();
    kxtest::RunSheet(ui, {general, columns}, addOn, [&](PropertySheet& s, ScriptedUser& user) {
        const auto& cmb = *general->ControlOf<ComboBox>("cmbLists");
        // The two entries are "<None>" and lvInside; lvOutside is not offered.
        EXPECT_EQ(cmb.ListCount(), 2);
        EXPECT_EQ(cmb.Text(), "lvInside");
        EXPECT_EQ(columns->ControlOf<TextBox>("txtText")->Text(), "B");
        EXPECT_EQ(columns->ControlOf<TextBox>("txtWidth")->Text(), "900");
        user.Click(*s.CancelButton());
    });
}
