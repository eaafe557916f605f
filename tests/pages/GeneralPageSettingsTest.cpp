// The General page's settings for long lists: shown as the add-on has them, written only
// when the page changes them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/ppGeneral.h"
#include "tests/pages/AddOnDouble.h"
#include "tests/pages/SheetSupport.h"
#include <kolvex/container/PropertySheet.h>
#include <kolvex/forms/CheckBox.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>

using kx::container::PropertySheet;
using kx::forms::CheckBox;
using kx::headless::ScriptedUser;
using Strings = std::vector<std::string>;

// Runs the page against the double, collecting what it shows before any edit and then comparing
// the double's log after OK.
TEST(GeneralPageSettings, ShownAsTheAddOnHasThemAndWrittenOnlyWhenChanged) {
    kx::headless::HeadlessBackend ui;
    auto form = std::make_shared<kx::forms::Form>("frmDesign");
    form->AddControl<kx::listview::ListView>("ListView1");
    auto addOn = std::make_shared<kxtest::AddOnDouble>();
    form->Place(addOn, "QzListAddon1");
    // Set directly on the fields, so aLog is still empty when the sheet opens.
    addOn->bPopupSizeItems = kx::vbTrue;
    addOn->sAlwaysShown = "K1";
    auto page = std::make_shared<kolvex::ppGeneral>();
    Strings shown;
    kxtest::RunSheet(ui, {page}, addOn, [&](PropertySheet& sheet, ScriptedUser& user) {
        for (const char* name : {"chkChooserSearch", "chkStaysOpen", "chkSizeItems"}) {
            shown.push_back(std::string(name) + (page->ControlOf<CheckBox>(name)->Value() == kx::forms::vbChecked ? " on" : " off"));
        }
        shown.push_back(page->ControlOf<kx::forms::TextBox>("txtAlwaysShown")->Text());
        // Loading the add-on's values into the controls must not count as an edit, or the page
        // would be marked changed before the user touched it.
        EXPECT_EQ(page->Changed(), kx::vbFalse);
        user.Click(*page->ControlOf<CheckBox>("chkChooserSearch"));
        // This box starts ticked, so the click clears it and the log shows 0, whereas
        // chkChooserSearch goes from off to -1.
        user.Click(*page->ControlOf<CheckBox>("chkSizeItems"));
        user.Type(*page->ControlOf<kx::forms::TextBox>("txtAlwaysShown"), "K1;K4");
        user.Click(*sheet.OkButton());
    });
    EXPECT_EQ(shown, (Strings{"chkChooserSearch off", "chkStaysOpen off", "chkSizeItems on", "K1"}));
    // The stay-open setting, untouched, is not written.
    EXPECT_EQ(addOn->aLog, (Strings{"IniFile:=", "ListName:=", "PathFromReg:=0", "ChooserSearch:=-1",
                                    "PopupSizeItems:=0", "AlwaysShown:=K1;K4"}));
}
