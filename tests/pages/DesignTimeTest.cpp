// The add-on's pages as the designer reaches them: the library registered, a stored form
// opened in design mode, the property sheet built from the page names the add-on declares.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "addon/QzListAddon.h"
#include "tests/pages/SheetSupport.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/ClassStore.h>
#include <kolvex/container/PropertyPages.h>
#include <kolvex/container/StoredForm.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>

using kx::container::ClassStore;
using kx::container::EFormMode;
using kx::container::PropertySheet;
using kx::container::StoredForm;
using kx::forms::ComboBox;
using kx::forms::CommandButton;
using kx::forms::Form;
using kx::forms::TextBox;
using kx::headless::ScriptedUser;
using kx::listview::ListView;

namespace {

const std::filesystem::path kBin(KX_BIN_DIR);

// Runs the registration tool from KX_BIN_DIR on the library under test; p_sVerb is "register" or
// "unregister". The fixture and the unregistering step pass the same folder, that of m_registry.
kxtest::ToolResult RegSvr(const char* p_sVerb, const std::filesystem::path& p_oFolder) {
    return kxtest::RunTool((kBin / "kolvex-regsvr").string(), {p_sVerb, KX_TESTING_LIBRARY},
                           p_oFolder);
}

// A designed form: a three-column list and a newly placed add-on.
const char* const kForm = R"({ "format": "kolvex-form/1", "class": "Form", "name": "frmOrders",
  "controls": [
    { "class": "ListView", "name": "lvOrders", "settings": { "Width": 6000, "Height": 3000, "View": "report" },
      "columnHeaders": [ { "Text": "No", "Key": "kNo", "Width": 800 },
                         { "Text": "Customer", "Key": "kCustomer", "Width": 2400 },
                         { "Text": "Total", "Key": "kTotal", "Width": 1200 } ] },
    { "class": "Kolvex.QzListAddon", "name": "QzListAddon1", "settings": { "Left": 720, "Top": 3120 } } ] })";

// One string per column in model order, holding text, visible flag (-1 or 0), position and width,
// as in "Customer -1 2 2400".
std::vector<std::string> StateOf(const kolvex::QzListAddon& p_oAddOn) {
    return kxtest::ModelState(p_oAddOn.Columns());
}

// Gives each test a freshly registered library, a headless user interface and a class loader.
class DesignTime : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::ToolResult run = RegSvr("register", m_registry.Dir());
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against an
        // unregistered library; the tool's error output goes into the message.
        ASSERT_EQ(run.nStatus, 0) << run.sErr;
    }
    std::filesystem::path Dir() const { return m_registry.Dir(); }

    // Declared first, so it is constructed before ui and loader and destroyed after them.
    kxtest::TempRegistry m_registry;
    kx::headless::HeadlessBackend ui;
    kx::container::ClassLoader loader;
};

} // namespace

TEST_F(DesignTime, RegisteringTheLibraryRegistersBothPages) {
    const std::pair<const char*, const char*> pages[] = {
        {"Kolvex.ppGeneral", "{6B1D2E50-3A7C-4F15-9C2E-8D4A1F07B301}"},
        {"Kolvex.ppColumnHeaders", "{6B1D2E52-3A7C-4F15-9C2E-8D4A1F07B301}"},
    };
    for (const auto& [name, clsid] : pages) {
        auto found = ClassStore::Find(name);
        // Fatal, because found is dereferenced on the next line.
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->sClsid, clsid);
        // ResolveObject yields a callable, and the second pair of parentheses invokes it to make
        // the object. The cast then proves that the registered class really is a property page.
        auto page = std::dynamic_pointer_cast<kx::container::PropertyPage>(loader.ResolveObject(name)());
        ASSERT_TRUE(page) << name;
        // Skips the seven characters of "Kolvex.", so "Kolvex.ppGeneral" is compared as
        // "ppGeneral".
        EXPECT_EQ(page->TypeName(), std::string(name).substr(7));
    }
    ASSERT_EQ(RegSvr("unregister", Dir()).nStatus, 0);
    for (const auto& [name, clsid] : pages) {
        EXPECT_FALSE(ClassStore::Find(name)) << name;
    }
}

// Follows one form through two property sheets, a save and a reload in run mode. The steps depend
// on each other: the second sheet edits the model that picking the list in the first one produced.
TEST_F(DesignTime, TheSheetAttachesTheAddOnEditsItsColumnsAndStoringTheFormKeepsTheLayout) {
    const std::filesystem::path file = Dir() / "orders.kxform";
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before Load reads it.
    std::ofstream(file) << kForm;
    std::unique_ptr<StoredForm> stored = StoredForm::Load(file, EFormMode::fmDesign, loader);
    // UserControls is indexed apart from the ordinary controls: the add-on is entry 0 here, but
    // entry 1 of the file's "controls" array checked after saving.
    auto addOn = std::dynamic_pointer_cast<kolvex::QzListAddon>(stored->UserControls().at(0));
    ASSERT_TRUE(addOn);
    auto list = stored->GetForm()->ControlOf<ListView>("lvOrders");
    auto page = [](Form& p_frmSheet, size_t p_nPage) {
        return static_cast<PropertySheet&>(p_frmSheet).Pages().at(p_nPage);
    };

    // General: the list and the layout file.
    const std::string layout = (Dir() / "Orders.dat").string();
    // The script must be set up before ShowPropertyPages, since it plays the user while the modal
    // sheet is open; Verify afterwards checks that the expected sheet was shown.
    ui.ExpectModal("PropertySheet", [&](Form& f, ScriptedUser& user) {
        EXPECT_EQ(f.Caption(), "QzListAddon1 Properties");
        auto general = page(f, 0);
        EXPECT_EQ(general->Caption(), "General");
        EXPECT_EQ(page(f, 1)->Caption(), "Columns");
        user.Pick(*general->ControlOf<ComboBox>("cmbLists"), "lvOrders");
        user.Type(*general->ControlOf<TextBox>("txtIniFile"), layout);
        user.Click(*static_cast<PropertySheet&>(f).OkButton());
    });
    kx::container::ShowPropertyPages(addOn, loader);
    ui.Verify();
    EXPECT_EQ(addOn->List(), list);
    EXPECT_EQ(addOn->IniFile(), layout);
    // Picking the list was enough to build a model from its headers: all three visible, in header
    // order, with their designed widths.
    EXPECT_EQ(StateOf(*addOn),
              (std::vector<std::string>{"No -1 1 800", "Customer -1 2 2400", "Total -1 3 1200"}));

    // Columns: Customer 3000 wide, No hidden, Total before Customer.
    ui.ExpectModal("PropertySheet", [&](Form& f, ScriptedUser& user) {
        auto& sheet = static_cast<PropertySheet&>(f);
        // Tabs count from 1 while page() counts from 0, so tab 2 is page 1.
        sheet.Tabs()->UserSelectTab(2);
        auto columns = page(f, 1);
        // Steps from the first header to the second, so the typed width goes to Customer and not
        // to No.
        user.Click(*columns->ControlOf<CommandButton>("btIndexUp"));
        user.Type(*columns->ControlOf<TextBox>("txtWidth"), "3000");
        auto& lv = *columns->ControlOf<ListView>("lvColumns");
        // Rows count from 1: row 1 is No, whose cleared tick hides it, and row 3 is Total, which
        // btUp then moves ahead of Customer.
        user.Tick(lv, 1, false);
        user.ClickItem(lv, 3);
        user.Click(*columns->ControlOf<CommandButton>("btUp"));
        user.Click(*sheet.OkButton());
    });
    kx::container::ShowPropertyPages(addOn, loader);
    ui.Verify();
    // The rows stay in model order, and only the position numbers tell of the move: Total has 1
    // and Customer 2. The hidden No also has position 1 and keeps its width of 800.
    EXPECT_EQ(StateOf(*addOn),
              (std::vector<std::string>{"No 0 1 800", "Customer -1 2 3000", "Total -1 1 1200"}));
    EXPECT_TRUE(addOn->IsDirty());
    EXPECT_FALSE(std::filesystem::exists(layout)); // nothing written before the form is stored

    // Storing the form writes the layout file first, then the key it used into the form.
    stored->Save();
    ASSERT_TRUE(std::filesystem::exists(layout));
    nlohmann::json saved = nlohmann::json::parse(std::ifstream(file));
    const nlohmann::json& props = saved.at("controls").at(1).at("properties");
    EXPECT_EQ(props.at("ListName"), "lvOrders");
    EXPECT_EQ(props.at("IniFile"), layout);
    EXPECT_EQ(props.at("PathFromReg"), false);
    // The key in the form must be positive and equal to the one the live add-on holds, so that
    // both refer to the same stored layout.
    const int32_t key = props.at("FileKey").get<int32_t>();
    EXPECT_GT(key, 0);
    EXPECT_EQ(addOn->FileKey(), key);
    // The design-time form is closed before the same file is loaded again in run mode.
    stored->GetForm()->Unload();
    stored.reset();

    // The stored form at run time: the list comes up in the layout the pages made.
    std::unique_ptr<StoredForm> running = StoredForm::Load(file, EFormMode::fmRun, loader);
    auto shown = running->GetForm()->ControlOf<ListView>("lvOrders");
    std::vector<std::string> order;
    for (const auto& h : shown->ColumnHeaders()->InDisplayOrder()) {
        // The cast to int keeps decimals out of the text, so a width reads "1200".
        order.push_back(h->Text() + " " + std::to_string(static_cast<int>(h->Width())));
    }
    // The hidden column is still among the headers, in first place with width 0, although the
    // model kept 800 for it.
    EXPECT_EQ(order, (std::vector<std::string>{"No 0", "Total 1200", "Customer 3000"}));
    running->GetForm()->Unload();
}
