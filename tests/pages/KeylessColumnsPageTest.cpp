// The Columns page on a list whose headers carry no key: each header's model column is the
// keyless one at its Index, so its width shows and a typed one reaches the model.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/LColumn.h"
#include "model/LColumns.h"
#include "pages/ppColumnHeaders.h"
#include "tests/pages/AddOnDouble.h"
#include "tests/pages/SheetSupport.h"
#include <kolvex/container/PropertySheet.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>

using kx::forms::CommandButton;
using kx::forms::TextBox;

TEST(KeylessColumnsPage, EachHeaderShowsAndTakesTheWidthOfTheKeylessColumnAtItsIndex) {
    kx::headless::HeadlessBackend ui;
    auto form = std::make_shared<kx::forms::Form>("frmDesign");
    auto list = form->AddControl<kx::listview::ListView>("ListView1");
    list->SetView(kx::listview::lvwReport);
    auto addOn = std::make_shared<kxtest::AddOnDouble>();
    auto page = std::make_shared<kolvex::ppColumnHeaders>();
    // Model order differs from the headers', and one column's Index names no header.
    const std::vector<std::pair<int32_t, int32_t>> indexAndWidth = {{3, 2100}, {1, 1500}, {2, 900}, {7, 700}};
    auto columns = std::make_shared<kolvex::LColumns>();
    for (const auto& [index, width] : indexAndWidth) {
        list->ColumnHeaders()->Add(0, "", "H" + std::to_string(list->ColumnHeaders()->Count() + 1), 1000.0f);
        auto col = std::make_shared<kolvex::LColumn>();
        col->SetText("C" + std::to_string(index));
        col->SetIndex(index);
        col->SetVisible(kx::vbTrue);
        col->SetPosition(index);
        col->SetWidth(width);
        columns->Add(col);
    }
    form->Place(addOn, "QzListAddon1");
    addOn->sListName = "ListView1";
    addOn->sIniFile = "Layout.dat";
    addOn->oColumns = columns;
    auto box = [&](const char* p_sName) -> TextBox& { return *page->ControlOf<TextBox>(p_sName); };
    auto shown = [&] {
        return box("txtIndex").Text() + "|" + box("txtText").Text() + "|" + box("txtWidth").Text();
    };
    kxtest::RunSheet(ui, {page}, addOn,
                     [&](kx::container::PropertySheet& sheet, kx::headless::ScriptedUser& user) {
                         CommandButton& up = *page->ControlOf<CommandButton>("btIndexUp");
                         EXPECT_EQ(shown(), "1|C1|1500");
                         user.Click(up);
                         EXPECT_EQ(shown(), "2|C2|900");
                         user.Type(box("txtWidth"), "50");
                         user.Click(up);
                         EXPECT_EQ(shown(), "3|C3|2100");
                         user.Click(up);
                         EXPECT_EQ(shown(), "4|H4|1000"); // no column stood on it: it joined, the header's own
                         user.Click(*sheet.OkButton());
                     });
    // The header no column stood on joins the model, as on a keyed list; C7, past the list's
    // headers, had no entry and keeps its own place.
    EXPECT_EQ(kxtest::ModelState(columns),
              (std::vector<std::string>{"C3 -1 3 2100", "C1 -1 1 1500", "C2 -1 2 50", "C7 -1 7 700",
                                        "H4 -1 4 1000"}));
}
