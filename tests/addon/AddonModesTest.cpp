// The add-on where run mode and design mode part: what the host form's own run-mode member
// answers (or fails to) against the ambient UserMode, and the designer's load and store.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "addon/QzListAddon.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/MemberTable.h>
#include <kolvex/automation/Object.h>
#include <kolvex/automation/TypeDescription.h>
#include <kolvex/container/PropertyBag.h>
#include <kolvex/forms/Control.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/Frame.h>

#include "tests/addon/AddonHost.h"
#include "tests/addon/ModelFixture.h"
#include "tests/addon/StoredAddonFixture.h"
#include "tests/support/ErrorOf.h"

using kolvex::QzListAddon;
using kx::container::EFormMode;
using kxtest::AddList;
using kxtest::AddonHost;
using kxtest::FiveHeaders;
using kxtest::LayoutBytes;
using kxtest::TwoHidden;
using Strings = std::vector<std::string>;

namespace {

// A host form whose member "IsKxControlInRunMode" answers any value, or raises.
class AnswerForm : public kx::forms::Form {
public:
    AnswerForm() : Form("frmAnswer") {}
    kx::Variant vAnswer;
    bool bRaise = false;

    static const kx::MemberTable& Table() {
        using B = kx::Bind<AnswerForm>;
        static const kx::MemberTable table{FormMembers(),
                                           {B::Method("IsKxControlInRunMode", [](AnswerForm& self) {
                                               if (self.bRaise) {
                                                   kx::RaiseRunTime(kx::rteInvalidCall);
                                               }
                                               return self.vAnswer;
                                           })}};
        return table;
    }

protected:
    const kx::MemberTable& Members() const override { return Table(); }
};

// A control of some other library that calls its type "ListView" but is no list view.
class NotAList : public kx::forms::Control {
public:
    std::string TypeName() const override { return "ListView"; }

protected:
    const kx::MemberTable& Members() const override { return ControlMembers(); }
};

} // namespace

// Every place that asks the run-mode test follows the form's answer converted to Boolean,
// and the ambient UserMode whenever that answer cannot be had.
TEST(AddonModes, TheFormsAnswerDecidesEveryRunModeChoiceAndAnyFailureFallsBackToUserMode) {
    const struct {
        const char* sCase;
        bool bUserMode;
        kx::Variant vAnswer;
        bool bRaise;
        bool bRunMode;
    } cases[] = {
        {"run time, the form says False", true, kx::Variant(false), false, false},
        {"designer, the form says True", false, kx::Variant(true), false, true},
        {"designer, the form says 1", false, kx::Variant(int32_t{1}), false, true},
        {"run time, the form says 0", true, kx::Variant(int32_t{0}), false, false},
        {"designer, the form says \"True\"", false, kx::Variant(std::string("True")), false, true},
        {"run time, the form says nothing", true, kx::Variant(), false, false},
        {"designer, an answer that is no Boolean", false, kx::Variant(std::string("maybe")), false, false},
        {"run time, an answer that is no Boolean", true, kx::Variant(std::string("maybe")), false, true},
        {"run time, the member raises", true, kx::Variant(false), true, true},
        {"designer, the member raises", false, kx::Variant(true), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sCase);
        auto form = std::make_shared<AnswerForm>();
        form->vAnswer = c.vAnswer;
        form->bRaise = c.bRaise;
        AddonHost host(c.bUserMode, form);
        AddList(*form, "lvA", FiveHeaders());
        QzListAddon& addon = host.Place();
        addon.SetWidth(3000);
        addon.SetHeight(3000);

        EXPECT_EQ(addon.IsKxControlInRunMode(), kx::ToVBool(c.bRunMode));
        // The first show sizes the control in design mode only.
        form->Show();
        EXPECT_EQ(addon.Width(), c.bRunMode ? 3000 : 550);
        EXPECT_EQ(addon.Height(), c.bRunMode ? 3000 : 550);
        // Naming the list builds the missing model in design mode only.
        addon.SetListName("lvA");
        EXPECT_EQ(addon.Columns() != nullptr, !c.bRunMode);
        // The popup texts are taken in run mode only.
        kx::LetProperty(host.addon, "PopupCaption", "Columns");
        EXPECT_EQ(addon.PopupCaption(), c.bRunMode ? "Columns" : "");
        EXPECT_EQ(host.ui.MessageBoxes().size(), c.bRunMode ? 0u : 1u);
        form->Unload();
    }
}

// A control that only calls itself a list view is not attached: the add-on could not
// drive its headers.
TEST(AddonModes, AControlThatIsNoListViewIsNeverAttached) {
    AddonHost host(false);
    auto lvB = AddList(*host.form, "lvB", FiveHeaders());
    host.form->AddControl<NotAList>("lvA");
    QzListAddon& addon = host.Place();

    EXPECT_EQ(kxtest::ErrorOf([&] { addon.SetListName("lvA"); }), 0);
    EXPECT_FALSE(addon.List());
    EXPECT_FALSE(addon.Columns()); // nothing to build from
    EXPECT_FALSE(addon.FindListView());

    addon.SetListName("lvB");
    ASSERT_EQ(addon.List(), lvB);
    addon.SetListName("lvA");
    EXPECT_EQ(addon.List(), lvB); // the list attached earlier stays
    EXPECT_EQ(kxtest::ErrorOf([&] { addon.BuildColumnsfromList(); }), 0);
    EXPECT_EQ(addon.Columns()->Count(), 5);
}

// The hand-over of stored properties signals only the layout file's change (through its
// setter); the list name, key and flag are taken as stored.
TEST(AddonModes, ReadPropertiesSignalsOnlyIniFileAndTakesTheRestAsStored) {
    for (bool userMode : {false, true}) {
        SCOPED_TRACE(userMode ? "run mode" : "design mode");
        AddonHost host(userMode);
        auto lv = AddList(*host.form, "lvA", FiveHeaders());
        lv->ColumnHeaders()->Item(5)->SetPosition(1);
        QzListAddon& addon = host.Place();
        kx::container::PropertyBag bag;
        bag.WriteProperty("IniFile", std::string()); // no file: nothing to load
        bag.WriteProperty("ListName", std::string("lvA"));
        bag.WriteProperty("FileKey", int32_t{7});
        bag.WriteProperty("PathFromReg", kx::Variant::Boolean(kx::vbTrue));
        host.addon->RaiseReadProperties(bag);

        EXPECT_EQ(addon.ChangedProperties(), Strings{"IniFile"});
        EXPECT_EQ(addon.ListName(), "lvA");
        EXPECT_EQ(addon.FileKey(), 7);
        EXPECT_EQ(addon.PathFromReg(), kx::vbTrue);
        EXPECT_EQ(addon.List(), lv);
        EXPECT_EQ(addon.Catcher() != nullptr, userMode);
        ASSERT_TRUE(addon.Columns());
        EXPECT_EQ(kxtest::StateOf(*addon.Columns()), (Strings{"Column1:-1:2", "Column2:-1:3", "Column3:-1:4",
                                                               "Column4:-1:5", "Column5:-1:1"}));
        EXPECT_EQ(kxtest::DisplayOrder(*lv), (std::vector<int32_t>{5, 1, 2, 3, 4}));
        EXPECT_EQ(addon.HiddenCount(), 0);
        host.form->Unload();
    }
}

namespace {

class AddonInTheDesigner : public kxtest::StoredAddonTest {};

} // namespace

// At design time the stored layout is not read: the designer works on the list's own
// columns, and storing the form writes them under the control's key.
TEST_F(AddonInTheDesigner, IgnoresTheStoredLayoutAndStoresTheListsOwnUnderTheSameKey) {
    const std::string stored = LayoutBytes::Directory({{4, 2}}) + LayoutBytes::Layout(TwoHidden());
    WriteLayoutFile(stored);
    Load(Properties(4), EFormMode::fmDesign);
    EXPECT_FALSE(addon->Catcher());
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:-1:2", "Column3:1400:-1:3",
                                "Column4:1500:-1:4", "Column5:1600:-1:5"}));
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(LayoutFile(), stored); // loading writes nothing

    kx::container::PropertyBag bag;
    addon->RaiseWriteProperties(bag);
    std::vector<kxtest::LayoutEntry> own = TwoHidden();
    for (size_t i = 0; i < own.size(); ++i) {
        own[i].nVisible = -1;
        own[i].nPosition = static_cast<int32_t>(i) + 1;
    }
    EXPECT_EQ(LayoutFile(), LayoutBytes::Directory({{4, 2}}) + LayoutBytes::Layout(own));
    EXPECT_EQ(bag.ReadProperty("FileKey").ToLong(), 4);
    EXPECT_EQ(addon->List(), lv); // no catcher: the list stays attached
}

// Closing the designed form ends the control, which saves as at run time.
TEST_F(AddonInTheDesigner, TheEndSavesUnderAFreshKeyAtDesignTimeToo) {
    Load(Properties(0), EFormMode::fmDesign);
    m_oStored->GetForm()->Show(); // as the designer shows it
    ASSERT_FALSE(std::filesystem::exists(LayoutPath()));
    Unload();
    EXPECT_EQ(addon->FileKey(), 1);
    EXPECT_EQ(aSignals, Strings{"FileKey"});
    EXPECT_EQ(LayoutFile().size(), 2 * LayoutBytes::kRecordSize);
    EXPECT_FALSE(addon->Columns());
}

// A designed form whose add-on names no list: there is nothing to save until the General
// page names one, which builds the model; the next store saves it under a fresh key.
TEST_F(AddonInTheDesigner, WithoutItsListNothingIsSavedUntilAListIsNamed) {
    nlohmann::json props = Properties(0);
    props["ListName"] = "ListView9";
    Load(props, EFormMode::fmDesign);
    EXPECT_FALSE(addon->List());
    EXPECT_FALSE(addon->Columns());
    kx::container::PropertyBag bag;
    addon->RaiseWriteProperties(bag);
    EXPECT_FALSE(std::filesystem::exists(LayoutPath()));
    EXPECT_EQ(bag.ReadProperty("FileKey").ToLong(), 0);
    EXPECT_EQ(bag.ReadProperty("ListName").ToString(), "ListView9");
    EXPECT_TRUE(aSignals.empty());

    kx::LetProperty(addon, "ListName", "ListView1");
    EXPECT_EQ(addon->List(), lv);
    ASSERT_TRUE(addon->Columns());
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    kx::container::PropertyBag again;
    addon->RaiseWriteProperties(again);
    EXPECT_EQ(again.ReadProperty("FileKey").ToLong(), 1);
    EXPECT_EQ(LayoutFile().size(), 2 * LayoutBytes::kRecordSize);
    EXPECT_EQ(aSignals, (Strings{"ListName", "FileKey"}));
}

// On a form, the list is found among all of the form's controls, also inside a frame.
TEST(AddonModes, OnAFormTheListMayStandInAFrame) {
    AddonHost host(false);
    auto frame = host.form->AddControl<kx::forms::Frame>("fraList");
    auto inside = AddList(*frame, "lvInside", FiveHeaders());
    QzListAddon& addon = host.Place();
    addon.SetListName("lvInside");
    EXPECT_EQ(addon.List(), inside);
    ASSERT_TRUE(addon.Columns());
    EXPECT_EQ(addon.Columns()->Count(), 5);
}

// The add-on's own members, in their order, each with its type, as the type library lists them.
TEST(AddonMembers, InOrderWithTheirTypes) {
    kx::TypeLibraryDescription lib;
    kx::TypeDescription t;
    t.sName = "QzListAddon";
    t.pMembers = &kolvex::QzListAddon::ClassMembers();
    lib.aTypes.push_back(t);
    std::string listing;
    std::istringstream printed(lib.Print());
    for (std::string line; std::getline(printed, line);) {
        if (line.rfind("    ", 0) != 0) { // without the help texts
            listing += line + "\n";
        }
    }
    EXPECT_NE(listing.find("  get/set Columns As LColumns\n"
                           "  get/let PopupCaption As String\n"
                           "  get/let PopupOkButton As String\n"
                           "  get/let PopupCancelButton As String\n"
                           "  get/let PathFromReg As Boolean\n"
                           "  get/let ListName As String\n"
                           "  get/let IniFile As String\n"
                           "  get/let PopupResetItem As Boolean\n"
                           "  get/let PopupColumnItems As Boolean\n"
                           "  get MyParent As Variant\n"
                           "  method MyParentControls(i As Long) As Object\n"
                           "  method MyParentControlsCount() As Long\n"
                           "  method IsKxControlInRunMode() As Boolean\n"
                           "  method BuildColumnsfromList()\n"
                           "  method KillMe()\n"
                           "  method FollowColumnHeaders()\n"),
              std::string::npos)
        << listing;
}
