#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "addon/QzListAddon.h"
#include "addon/frmFieldChooser.h"
#include <kolvex/automation/Object.h>
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/StoredForm.h>
#include <kolvex/headless/HeadlessBackend.h>

#include "tests/addon/AddonHost.h"
#include "tests/addon/ModelFixture.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempRegistry.h"

using kx::container::EFormMode;
using kx::container::StoredForm;
using kx::headless::ScriptedUser;
using kxtest::DisplayOrder;
using kxtest::ModelOf;
using kxtest::StateOf;
using kxtest::Widths;

namespace {

const std::filesystem::path kBin(KX_BIN_DIR);

// A form with a five-column list view and the add-on, named by its class.
const char* const kForm = R"({ "format": "kolvex-form/1", "class": "Form", "name": "frmFive",
  "controls": [
    { "class": "ListView", "name": "ListView1", "settings": { "Width": 7200, "Height": 3000, "View": "report" },
      "columnHeaders": [ { "Text": "Column1", "Key": "K1", "Width": 1440 }, { "Text": "Column2", "Key": "K2", "Width": 1440 },
                         { "Text": "Column3", "Key": "K3", "Width": 1440 }, { "Text": "Column4", "Key": "K4", "Width": 1440 },
                         { "Text": "Column5", "Key": "K5", "Width": 1440 } ] },
    { "class": "Kolvex.QzListAddon", "name": "QzListAddon1" } ] })";

} // namespace

TEST(QzListAddonByClassName, OnAFiveColumnListGivesTheExampleLayoutAndTheFieldChooserEditsIt) {
    for (bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "registered" : "found beside the program");
        kxtest::TempRegistry registry;
        if (registered) {
            kxtest::ToolResult run = kxtest::RunTool((kBin / "kolvex-regsvr").string(),
                                                     {"register", KX_TESTING_LIBRARY}, registry.Dir());
            ASSERT_EQ(run.nStatus, 0) << run.sErr;
        }
        const std::filesystem::path file = registry.Dir() / "five.kxform";
        std::ofstream(file) << kForm;

        kx::headless::HeadlessBackend ui;
        kx::container::ClassLoader loader;
        std::unique_ptr<StoredForm> stored = StoredForm::Load(file, EFormMode::fmRun, loader);
        auto form = stored->GetForm();
        auto lv = form->ControlOf<kx::listview::ListView>("ListView1");
        auto addon = form->ControlOf<kolvex::QzListAddon>("QzListAddon1");
        ASSERT_TRUE(lv);
        ASSERT_TRUE(addon);
        EXPECT_EQ(addon->ClassName(), "Kolvex.QzListAddon");

        // As a host program reaches it: late-bound, by member name.
        kx::LetProperty(addon, "ListName", "ListView1");
        auto model = ModelOf({{"Column1", 1, -1, 1}, {"Column2", 2, 0, 1}, {"Column3", 3, -1, 2},
                              {"Column4", 4, 0, 1}, {"Column5", 5, -1, 3}});
        kx::SetProperty(addon, "Columns", kx::Variant(model));
        addon->ApplyColumnsToList();
        EXPECT_EQ(DisplayOrder(*lv), (std::vector<int32_t>{4, 2, 1, 3, 5}));
        EXPECT_EQ(Widths(*lv), (std::vector<float>{1000, 0, 1000, 0, 1000}));
        EXPECT_EQ(addon->HiddenCount(), 2);
        EXPECT_EQ(StateOf(*model),
                  (std::vector<std::string>{"Column1:-1:1", "Column2:0:1", "Column3:-1:2", "Column4:0:1", "Column5:-1:3"}));

        // The field chooser on that model: the user shows column 4, moves it to the top and
        // hides column 3.
        auto dlg = std::make_shared<kolvex::frmFieldChooser>();
        dlg->SetColumns(addon->Columns());
        std::vector<std::string> listed;
        ui.ExpectModal("frmFieldChooser", [&](kx::forms::Form&, ScriptedUser& user) {
            for (const auto& item : *dlg->lvColumns->ListItems()) {
                listed.push_back(item->Text() + " " + item->Key() + (item->Checked() != 0 ? " x" : " -"));
            }
            user.Tick(*dlg->lvColumns, 5, true);
            user.ClickItem(*dlg->lvColumns, 5);
            for (int i = 0; i < 4; ++i) {
                user.Click(*dlg->btUp);
            }
            user.Tick(*dlg->lvColumns, 3, false);
            user.Click(*dlg->btOk);
        });
        dlg->Show(kx::forms::vbModal);
        ui.Verify();
        EXPECT_EQ(dlg->IsCancaled(), kx::vbFalse);
        EXPECT_EQ(listed, (std::vector<std::string>{"Column1 ~1 x", "Column3 ~3 x", "Column5 ~5 x", "Column2 ~2 -",
                                                    "Column4 ~4 -"}));
        EXPECT_EQ(StateOf(*model),
                  (std::vector<std::string>{"Column1:-1:2", "Column2:0:1", "Column3:0:1", "Column4:-1:1", "Column5:-1:3"}));
        addon->ApplyColumnsToList();
        EXPECT_EQ(DisplayOrder(*lv), (std::vector<int32_t>{3, 2, 4, 1, 5}));
        EXPECT_EQ(Widths(*lv), (std::vector<float>{1000, 0, 0, 1000, 1000}));
        form->Unload();
    }
}

// The host's own form class answers the run-mode question for the add-on on it.
TEST(QzListAddonByClassName, OnAHostFormThatSaysDesignModeTheAddonRefusesPopupTextsAtRunTime) {
    kxtest::TempRegistry registry;
    const std::filesystem::path file = registry.Dir() / "host.kxform";
    std::ofstream(file) << R"({ "format": "kolvex-form/1", "class": "frmRunMode", "name": "frmRunMode",
      "controls": [ { "class": "Kolvex.QzListAddon", "name": "QzListAddon1" } ] })";
    kx::headless::HeadlessBackend ui;
    kx::container::ClassLoader loader;
    // The file names the class frmRunMode, so its factory has to be registered before Load.
    loader.RegisterClass("frmRunMode", [] {
        auto form = std::make_shared<kxtest::RunModeForm>();
        form->oAnswer = false;
        return form;
    });
    std::unique_ptr<StoredForm> stored = StoredForm::Load(file, EFormMode::fmRun, loader);
    kx::ObjectRef addon = stored->GetForm()->FindControl("QzListAddon1");
    ASSERT_TRUE(addon);
    // The form was loaded in run mode, yet its own answer wins.
    EXPECT_EQ(kx::CallMethod(addon, "IsKxControlInRunMode").ToBool(), kx::vbFalse);
    kx::LetProperty(addon, "PopupCaption", "Columns");
    EXPECT_EQ(kx::GetProperty(addon, "PopupCaption").ToString(), "");
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].sPrompt, "This property can't be updated in design mode");

    // The cast is valid because the factory above made this form. The new answer counts at once,
    // with no reload, since the add-on asks again at each assignment.
    std::static_pointer_cast<kxtest::RunModeForm>(stored->GetForm())->oAnswer = true;
    kx::LetProperty(addon, "PopupCaption", "Columns");
    EXPECT_EQ(kx::GetProperty(addon, "PopupCaption").ToString(), "Columns");
    stored->GetForm()->Unload();
}
