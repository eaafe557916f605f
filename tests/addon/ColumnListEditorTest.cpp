#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addon/ColumnListEditor.h"
#include <kolvex/listview/ListView.h>

#include "tests/addon/ModelFixture.h"
#include "tests/support/ErrorOf.h"

using kolvex::ColumnListEditor;
using kx::listview::ListView;
using kxtest::ColSpec;
using kxtest::ModelOf;
using kxtest::StateOf;

namespace {

// "Text key tick" of each entry, top first; a "*" marks the selected one.
std::vector<std::string> Entries(const ListView& p_lv) {
    std::vector<std::string> out;
    for (const auto& item : *p_lv.ListItems()) {
        out.push_back(item->Text() + " " + item->Key() + (item->Checked() != 0 ? " x" : " -") +
                      (item->Selected() != 0 ? "*" : ""));
    }
    return out;
}

struct Editor {
    std::shared_ptr<ListView> lv = std::make_shared<ListView>();
    ColumnListEditor editor{*lv};
    std::shared_ptr<kolvex::LColumns> model;

    explicit Editor(const std::vector<ColSpec>& p_aCols) : model(ModelOf(p_aCols)) {
        lv->SetCheckboxes(kx::vbTrue);
        editor.LoadRowSets(*model);
        editor.FillColumnList();
    }
};

} // namespace

TEST(ColumnListEditor, FillsShownColumnsInPlaceOrderThenHiddenInModelOrder) {
    struct Case {
        std::vector<ColSpec> aCols;
        std::vector<std::string> aEntries;
    };
    const std::vector<Case> cases = {
        {{{"A", 1, -1, 3}, {"B", 2, -1, 1}, {"C", 3, -1, 2}}, {"B ~2 x", "C ~3 x", "A ~1 x"}},
        {{{"A", 1, -1, 2}, {"B", 2, 0, 7}, {"C", 3, -1, 1}, {"D", 4, -1, 3}},
         {"C ~3 x", "A ~1 x", "D ~4 x", "B ~2 -"}},
        // Hidden columns keep model order whatever their Position; a tie keeps model order.
        {{{"A", 1, 0, 9}, {"B", 2, -1, 1}, {"C", 3, 0, 1}, {"D", 4, -1, 1}}, {"B ~2 x", "D ~4 x", "A ~1 -", "C ~3 -"}},
        // Any Visible other than 0 counts as shown.
        {{{"A", 1, 1, 2}, {"B", 2, -1, 1}}, {"B ~2 x", "A ~1 x"}},
    };
    for (const Case& c : cases) {
        Editor e(c.aCols);
        EXPECT_EQ(Entries(*e.lv), c.aEntries);
    }
}

TEST(ColumnListEditor, SwapCarriesTextKeyAndTickAndTheSelectionFollows) {
    Editor e({{"A", 1, -1, 1}, {"B", 2, 0, 1}, {"C", 3, -1, 2}});
    // A x, C x, B -
    e.lv->UserClickItem(2);
    e.editor.MoveSelected(+1);
    EXPECT_EQ(Entries(*e.lv), (std::vector<std::string>{"A ~1 x", "B ~2 -", "C ~3 x*"}));
    e.editor.MoveSelected(-1);
    e.editor.MoveSelected(-1);
    EXPECT_EQ(Entries(*e.lv), (std::vector<std::string>{"C ~3 x*", "A ~1 x", "B ~2 -"}));
}

TEST(ColumnListEditor, NoWrappingAndNothingWithoutSelection) {
    Editor e({{"A", 1, -1, 1}, {"B", 2, -1, 2}, {"C", 3, -1, 3}});
    const std::vector<std::string> before = Entries(*e.lv);
    e.editor.MoveSelected(-1);
    e.editor.MoveSelected(+1);
    EXPECT_EQ(Entries(*e.lv), before);
    e.lv->UserClickItem(1);
    e.editor.MoveSelected(-1);
    e.lv->UserClickItem(3);
    e.editor.MoveSelected(+1);
    e.editor.SwapItems(3, 0);
    EXPECT_EQ(Entries(*e.lv), (std::vector<std::string>{"A ~1 x", "B ~2 x", "C ~3 x*"}));
}

TEST(ColumnListEditor, ApplyNumbersTickedEntriesInListOrder) {
    Editor e({{"A", 1, -1, 1}, {"B", 2, -1, 2}, {"C", 3, -1, 3}, {"D", 4, -1, 4}, {"E", 5, 0, 1}});
    e.lv->UserTickItem(2, false); // B
    e.lv->UserTickItem(5, true);  // E, at the bottom
    e.lv->UserClickItem(4);       // D to the top, above the others
    e.editor.MoveSelected(-1);
    e.editor.MoveSelected(-1);
    e.editor.MoveSelected(-1);
    e.editor.ApplyColumnList();
    EXPECT_EQ(StateOf(*e.model), (std::vector<std::string>{"A:-1:2", "B:0:1", "C:-1:3", "D:-1:1", "E:-1:4"}));
}

TEST(ColumnListEditor, AnUntickedEntryOnTopDoesNotCount) {
    Editor e({{"A", 1, -1, 1}, {"B", 2, -1, 2}, {"C", 3, 0, 5}});
    e.lv->UserClickItem(3);
    e.editor.MoveSelected(-1);
    e.editor.MoveSelected(-1);
    e.editor.ApplyColumnList();
    EXPECT_EQ(StateOf(*e.model), (std::vector<std::string>{"A:-1:1", "B:-1:2", "C:0:1"}));
}

TEST(ColumnListEditor, KeyToIndexReadsTheNumberAfterTheMark) {
    EXPECT_EQ(ColumnListEditor::KeyToIndex("~3"), 3);
    EXPECT_EQ(ColumnListEditor::KeyToIndex("~12"), 12);
    EXPECT_EQ(ColumnListEditor::KeyToIndex("~3#2"), 3);
    EXPECT_EQ(kxtest::ErrorOf([] { ColumnListEditor::KeyToIndex("~x"); }), kx::rteTypeMismatch);
}

// A model whose column with Index n is not its n-th member: a model made for a wider list,
// or with a repeated Index. Every entry still writes to the column it was made from.
TEST(ColumnListEditor, ModelsWithoutIndexAsMemberNumberWriteToTheirOwnColumns) {
    Editor e({{"A", 7, -1, 2}, {"B", 3, -1, 1}, {"C", 3, 0, 1}, {"D", 9, -1, 3}});
    EXPECT_EQ(Entries(*e.lv), (std::vector<std::string>{"B ~3 x", "A ~7 x", "D ~9 x", "C ~3#2 -"}));
    e.lv->UserTickItem(4, true);
    e.lv->UserTickItem(1, false);
    e.lv->UserClickItem(4);
    e.editor.MoveSelected(-1); // the repeated key moves through the double-tilde step too
    EXPECT_EQ(Entries(*e.lv), (std::vector<std::string>{"B ~3 -", "A ~7 x", "C ~3#2 x*", "D ~9 x"}));
    e.editor.ApplyColumnList();
    EXPECT_EQ(StateOf(*e.model), (std::vector<std::string>{"A:-1:1", "B:0:1", "C:-1:2", "D:-1:3"}));
}

// Index 0 is a column the list no longer has (a program's next version took it away): it is
// not offered, and keeps its state for its return.
TEST(ColumnListEditor, AColumnTheListNoLongerHasIsNotOffered) {
    Editor e({{"A", 1, -1, 1}, {"Gone", 0, -1, 2}, {"B", 2, -1, 3}});
    EXPECT_EQ(Entries(*e.lv), (std::vector<std::string>{"A ~1 x", "B ~2 x"}));
    e.lv->UserTickItem(1, false);
    e.editor.ApplyColumnList();
    EXPECT_EQ(StateOf(*e.model), (std::vector<std::string>{"A:0:1", "Gone:-1:2", "B:-1:1"}));
}
