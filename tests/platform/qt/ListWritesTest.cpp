// The program's runs of writes to a list reach the tree one header or row at a time; the tree
// then shows exactly what a list built after the writes shows (the whole list applied at
// once), and no write notifies anything.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/qt/QtUser.h"
#include <kolvex/forms/Form.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListViewProbe.h>
#include <kolvex/qt/QtBackend.h>

namespace {

using kx::forms::Form;
using kx::listview::ListView;

constexpr int kColumns = 6;

// Both lists of a case come from this constructor, so a difference between their trees points to
// when the writes were made. The form is left unshown; the test chooses when to show it.
struct HostForm {
    std::shared_ptr<Form> form;
    std::shared_ptr<ListView> lv;
    explicit HostForm(const std::string& p_sName) : form(std::make_shared<Form>(p_sName)) {
        form->SetClientWidth(9000);
        form->SetClientHeight(3000);
        lv = form->AddControl<ListView>("ListView1");
        lv->SetWidth(9000);
        lv->SetHeight(3000);
        lv->SetView(kx::listview::lvwReport);
        lv->SetCheckboxes(kx::vbTrue);
        for (int i = 1; i <= kColumns; ++i) {
            lv->ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 900.0f);
        }
        // These rows stand before anything Fill adds, so entry numbers are offset by 3: after
        // Fill, R(lv, 7) is the entry with key "~4".
        for (int r = 1; r <= 3; ++r) {
            lv->ListItems()->Add("r" + std::to_string(r), "Row" + std::to_string(r));
        }
    }
};

// Headers are found by their number from 1, not by where they stand on screen; SetPosition moves a
// header without changing the number it is found under.
std::shared_ptr<kx::listview::ColumnHeader> H(ListView& p_lv, int p_n) {
    return p_lv.ColumnHeaders()->Item(p_n);
}
std::shared_ptr<kx::listview::ListItem> R(ListView& p_lv, int p_n) {
    return p_lv.ListItems()->Item(p_n);
}

// Every third entry is unticked, so both check states occur. Sub-items start at 1, the row's own
// text filling the first column, and end at the column count less one: with 6 columns entry 2 gets
// "2.1" to "2.5".
void Fill(ListView& p_lv, int p_nRows) {
    for (int r = 1; r <= p_nRows; ++r) {
        auto item = p_lv.ListItems()->Add("~" + std::to_string(r), "Entry" + std::to_string(r));
        item->SetChecked(kx::ToVBool(r % 3 != 0));
        for (int c = 1; c < p_lv.ColumnHeaders()->Count(); ++c) {
            item->SetSubItems(c, std::to_string(r) + "." + std::to_string(c));
        }
    }
}

// fnWrites runs twice, on a shown list and on an unshown one, so it may depend only on the list
// passed in; state kept between the runs could make the two trees differ.
struct WritesCase {
    const char* sName;
    std::function<void(ListView&)> fnWrites;
};

const std::vector<WritesCase>& Cases() {
    static const std::vector<WritesCase> cases{
        {"every header's text, width and position in a loop",
         [](ListView& lv) {
             for (int i = 1; i <= kColumns; ++i) {
                 H(lv, i)->SetText("Header " + std::to_string(i));
                 H(lv, i)->SetWidth(300.0f * static_cast<float>(i));
                 // The headers end in reverse: header 1 goes to place 6, then header 2 to place 5,
                 // just ahead of it, down to header 6 at place 1. No later move disturbs one
                 // already placed.
                 H(lv, i)->SetPosition(static_cast<int16_t>(kColumns + 1 - i));
             }
         }},
        {"columns hidden and parked as the add-on applies a layout",
         [](ListView& lv) {
             // Both go to place 1, so the later one pushes the earlier to place 2 and the order
             // becomes 5, 2, 1, 3, 4, 6.
             for (int i : {2, 5}) {
                 H(lv, i)->SetWidth(0.0f);
                 H(lv, i)->SetPosition(1);
             }
             for (int i : {6, 1, 4, 3}) {
                 H(lv, i)->SetWidth(1000.0f + 10.0f * static_cast<float>(i));
                 H(lv, i)->SetText(H(lv, i)->Text() + "!");
                 H(lv, i)->SetIcon(H(lv, i)->Icon());
                 H(lv, i)->SetAlignment(i % 2 == 0 ? kx::listview::lvwColumnRight : kx::listview::lvwColumnCenter);
             }
             // Places 1 and 2 belong to the parked columns 5 and 2, so the shown ones are dealt
             // out from 3. The final order is 5, 2, 6, 1, 4, 3.
             int16_t place = 3;
             for (int i : {6, 1, 4, 3}) {
                 H(lv, i)->SetPosition(place++);
             }
         }},
        {"the list filled, ticked and one entry selected", [](ListView& lv) {
             Fill(lv, 20);
             R(lv, 7)->SetSelected(kx::vbTrue);
         }},
        {"entries swapped as the field chooser moves them, the selection following",
         [](ListView& lv) {
             Fill(lv, 8);
             R(lv, 5)->SetSelected(kx::vbTrue);
             // The selected entry climbs one row per step, from 5 to 4 to 3 to 2. Each step needs
             // a row above, so a start at row 5 allows four steps at most.
             for (int step = 0; step < 3; ++step) {
                 auto source = lv.SelectedItem();
                 auto target = R(lv, source->Index() - 1);
                 const std::string text = target->Text();
                 const std::string key = target->Key();
                 const kx::VBool ticked = target->Checked();
                 target->SetText(source->Text());
                 // The source still holds its key here, so the target first gets it with one more
                 // "~" and the two rows do not share a key at any moment. In the first step the
                 // target goes from "~1" to "~~2", the source takes "~1", and substr leaves "~2"
                 // on the target.
                 target->SetKey("~" + source->Key());
                 target->SetChecked(source->Checked());
                 source->SetChecked(ticked);
                 source->SetKey(key);
                 source->SetText(text);
                 target->SetKey(target->Key().substr(1));
                 source->SetSelected(kx::vbFalse);
                 target->SetSelected(kx::vbTrue);
             }
         }},
        {"a header inserted and one appended between row writes",
         [](ListView& lv) {
             Fill(lv, 4);
             H(lv, 3)->SetPosition(1);
             // Inserted as header 2, which renumbers the old headers 2 to 6 as 3 to 7. Sub-item 6
             // below belongs to the seventh column, there only because of this insert; sub-item 7
             // likewise needs the appended header.
             lv.ColumnHeaders()->Add(2, "New2", "Inserted", 700.0f);
             R(lv, 2)->SetSubItems(6, "late");
             lv.ColumnHeaders()->Add(0, "New8", "Appended", 800.0f);
             R(lv, 5)->SetSubItems(7, "last");
             H(lv, 8)->SetPosition(2);
         }},
        {"check boxes off and on around ticks, the view to list and back",
         [](ListView& lv) {
             Fill(lv, 5);
             lv.SetCheckboxes(kx::vbFalse);
             // The tick is written while the boxes are off, the width and the new header while the
             // view is a list. All of it must be right once both settings are back.
             R(lv, 2)->SetChecked(kx::vbTrue);
             lv.SetView(kx::listview::lvwList);
             H(lv, 2)->SetWidth(2000.0f);
             lv.ColumnHeaders()->Add(0, "N", "Added in list view", 500.0f);
             lv.SetView(kx::listview::lvwReport);
             lv.SetCheckboxes(kx::vbTrue);
             R(lv, 3)->SetChecked(kx::vbFalse);
         }},
        {"a selection made and taken back",
         [](ListView& lv) {
             R(lv, 2)->SetSelected(kx::vbTrue);
             R(lv, 3)->SetText("Third");
             R(lv, 2)->SetSelected(kx::vbFalse);
             R(lv, 1)->SetText("First");
         }},
    };
    return cases;
}

// Everything of the tree the list's settings reach, one line each.
std::vector<std::string> TreeState(QTreeWidget& p_tree) {
    std::vector<std::string> s;
    QHeaderView* h = p_tree.header();
    s.push_back("columns " + std::to_string(p_tree.columnCount()) + ", header hidden " +
                std::to_string(p_tree.isHeaderHidden()));
    for (int c = 0; c < p_tree.columnCount(); ++c) {
        s.push_back("section " + std::to_string(c) + ": '" + p_tree.headerItem()->text(c).toStdString() + "' align " +
                    std::to_string(static_cast<int>(p_tree.headerItem()->textAlignment(c))) + " size " +
                    std::to_string(h->sectionSize(c)) + " at " + std::to_string(h->visualIndex(c)) + " hidden " +
                    std::to_string(p_tree.isColumnHidden(c)));
    }
    for (int r = 0; r < p_tree.topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = p_tree.topLevelItem(r);
        std::string line = "row " + std::to_string(r) + ":";
        for (int c = 0; c < p_tree.columnCount(); ++c) {
            line += " '" + row->text(c).toStdString() + "'";
        }
        // A null value means the row has no check box. It is kept apart from unticked, since toInt
        // would turn both into 0.
        const QVariant check = row->data(0, Qt::CheckStateRole);
        line += " flags " + std::to_string(static_cast<int>(row->flags())) + " check " +
                (check.isNull() ? std::string("none") : std::to_string(check.toInt())) + " selected " +
                std::to_string(row->isSelected());
        s.push_back(line);
    }
    // Where the focus stays after a selection is taken back is the tree's own history.
    QTreeWidgetItem* current = p_tree.currentItem();
    s.push_back("current " + std::to_string(current != nullptr && current->isSelected()
                                                ? p_tree.indexOfTopLevelItem(current)
                                                : -1));
    return s;
}

// An ASSERT ends the whole test, so the cases after it are not run; a failed EXPECT lets them go
// on.
TEST(QtListWrites, EachWriteAppliedAloneEndsAsTheWholeListAppliedAtOnce) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.sName);
        int argc = 0;
        kx::qt::QtBackend ui(argc, nullptr);
        // Written while shown: each write reaches the tree as it comes.
        HostForm shown("frmShown");
        shown.form->Show();
        auto* tree = qobject_cast<QTreeWidget*>(ui.WidgetOf(*shown.lv));
        ASSERT_NE(tree, nullptr);
        int clicks = 0;
        shown.lv->OnItemClick = [&clicks](const auto&) { ++clicks; };
        {
            kxqttest::HeaderRecorder rec(*shown.lv);
            c.fnWrites(*shown.lv);
            EXPECT_TRUE(rec.Notifications().empty());
        }
        // Written before the form shows: its tree is made from the list as it then stands.
        HostForm later("frmLater");
        c.fnWrites(*later.lv);
        later.form->Show();
        auto* fresh = qobject_cast<QTreeWidget*>(ui.WidgetOf(*later.lv));
        ASSERT_NE(fresh, nullptr);

        EXPECT_EQ(TreeState(*tree), TreeState(*fresh));
        EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*shown.lv), 0);
        EXPECT_EQ(clicks, 0);
        // The streamed part runs only when the expectation fails, so front is not called on an
        // empty list.
        EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
        shown.form->Unload();
        later.form->Unload();
    }
}

} // namespace
