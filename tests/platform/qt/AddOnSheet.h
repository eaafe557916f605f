#pragma once
// A form with a three-column list and the add-on attached in design mode, and the add-on's
// property sheet with its two pages, as the Qt tests of the pages open it.

#include <memory>
#include <string>
#include <vector>

#include "addon/QzListAddon.h"
#include "pages/ppColumnHeaders.h"
#include "pages/ppGeneral.h"
#include "tests/support/TempDir.h"
#include <kolvex/container/PropertySheet.h>
#include <kolvex/forms/Form.h>
#include <kolvex/listview/ListView.h>

namespace kxqttest {

struct AddOnSheet {
    kxtest::TempDir oDir; // the add-on saves at its end
    std::shared_ptr<kx::forms::Form> oForm = std::make_shared<kx::forms::Form>("frmTestHost");
    std::shared_ptr<kolvex::QzListAddon> oAddOn = std::make_shared<kolvex::QzListAddon>();
    std::shared_ptr<kolvex::ppGeneral> oGeneral = std::make_shared<kolvex::ppGeneral>();
    std::shared_ptr<kolvex::ppColumnHeaders> oColumns = std::make_shared<kolvex::ppColumnHeaders>();
    std::shared_ptr<kx::container::PropertySheet> oSheet;

    AddOnSheet() {
        auto lv = oForm->AddControl<kx::listview::ListView>("ListView1");
        lv->SetView(kx::listview::lvwReport);
        for (int i = 1; i <= 3; ++i) {
            lv->ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f);
        }
        oAddOn->SetAmbientUserMode(false);
        oForm->Place(oAddOn, "QzListAddon1");
        oAddOn->RaiseInitialize();
        oAddOn->SetIniFile(oDir.File("TestFile.dat"));
        oAddOn->SetListName("ListView1");
        oSheet = std::make_shared<kx::container::PropertySheet>(
            "QzListAddon1 Properties",
            std::vector<std::shared_ptr<kx::container::PropertyPage>>{oGeneral, oColumns},
            std::vector<std::shared_ptr<kx::forms::Control>>{oAddOn});
    }
};

} // namespace kxqttest
