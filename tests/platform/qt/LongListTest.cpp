// The chooser and the header for lists of many columns, by real input on the Qt backend: a
// column dragged to width 0 is hidden and comes back at its width, and OK with nothing
// ticked keeps the chooser open, and the chooser's search box narrows a list of 51 columns
// key by key.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>

#include "addon/QzListAddon.h"
#include "tests/platform/qt/QtUser.h"
#include "tests/support/TempDir.h"
#include <kolvex/container/PropertyBag.h>
#include <kolvex/forms/Form.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/QtBackend.h>

namespace {

// Kept at namespace scope so that it outlives each backend it is handed to; Qt's application
// object refers to its argc for as long as it lives.
int g_nArgc = 0;

// A shown form with a list of p_nColumns columns "Column1".. (1440 twips each) and the add-on
// on it, its layout in a fresh folder.
// The model's width of the column with that Index.
int32_t ModelWidth(const kolvex::QzListAddon& p_oAddon, int32_t p_nIndex) {
    for (const auto& col : *p_oAddon.Columns()) {
        if (col->Index() == p_nIndex) {
            return col->Width();
        }
    }
    return -1;
}

// Members are built in the order declared and destroyed in reverse, so the backend is there before
// the form and outlives it, and the folder outlives the add-on whose layout file lies in it.
// Columns and settings are in place before Show; tree is fetched after it and is null if the
// widget is not a QTreeWidget, so a test checks it before calling Header.
struct AddonOnQt {
    explicit AddonOnQt(int p_nColumns, const std::function<void(kx::container::PropertyBag&)>& p_fnSettings = {}) {
        form->SetClientWidth(9000);
        form->SetClientHeight(3960);
        lv = form->AddControl<kx::listview::ListView>("ListView1");
        lv->SetWidth(9000);
        lv->SetHeight(3975);
        lv->SetView(kx::listview::lvwReport);
        for (int i = 1; i <= p_nColumns; ++i) {
            lv->ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f);
        }
        addon->SetAmbientUserMode(true);
        form->Place(addon, "QzListAddon1");
        // Placing and initialising come before the stored properties. The extra settings go into
        // the same bag, so the add-on gets them together with the file and list names.
        addon->RaiseInitialize();
        kx::container::PropertyBag bag;
        bag.WriteProperty("IniFile", dir.File("TestFile.dat"));
        bag.WriteProperty("ListName", "ListView1");
        bag.WriteProperty("FileKey", int32_t{1});
        if (p_fnSettings) {
            p_fnSettings(bag);
        }
        addon->RaiseReadProperties(bag);
        form->Show();
        tree = qobject_cast<QTreeWidget*>(ui.WidgetOf(*lv));
    }
    // Unloads while every member is still alive; the members go only after this body.
    ~AddonOnQt() { form->Unload(); }
    QHeaderView& Header() const { return *tree->header(); }
    // Right click on the section, then the menu item of that text; the step acts in the chooser.
    void InChooser(kxqttest::Later& p_later, const std::function<void(QWidget&, QTreeWidget&)>& p_fnAct) {
        // The steps are queued before the right click that sets them off, because that click does
        // not return until the popup and the chooser have closed.
        p_later.When("the popup", [] { return Menu() != nullptr && Menu()->isVisible(); }, [] {
            QMenu* m = Menu();
            // The menu opens on the press of the right button. The release lands just outside the
            // menu, so it chooses nothing.
            QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5));
            for (QAction* a : m->actions()) {
                if (a->text() == "Field Chooser...") {
                    QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
                }
            }
        });
        // p_fnAct refers to a temporary made from the caller's lambda, which is gone soon after
        // InChooser returns, while the step runs later. The capture has to be a copy.
        p_later.When("the field chooser", [] { return Chooser() != nullptr; }, [p_fnAct] {
            QWidget* w = Chooser();
            p_fnAct(*w, *w->findChild<QTreeWidget*>("lvColumns"));
        });
    }
    static QMenu* Menu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    static QWidget* Chooser() {
        QWidget* w = QApplication::activeModalWidget();
        return w != nullptr && w->objectName() == "frmFieldChooser" && w->isActiveWindow() ? w : nullptr;
    }

    kx::qt::QtBackend ui{g_nArgc, nullptr};
    kxtest::TempDir dir;
    std::shared_ptr<kx::forms::Form> form = std::make_shared<kx::forms::Form>("frmTestHost");
    std::shared_ptr<kx::listview::ListView> lv;
    std::shared_ptr<kolvex::QzListAddon> addon = std::make_shared<kolvex::QzListAddon>();
    QTreeWidget* tree = nullptr;
};

TEST(QtLongList, AColumnDraggedToZeroIsUntickedInTheChooserAndComesBackAtItsWidth) {
    AddonOnQt t(6);
    ASSERT_TRUE(t.tree != nullptr && QTest::qWaitForWindowExposed(t.tree->window()));
    QHeaderView& h = t.Header();
    // Qt's sections count from 0 and the list's headers from 1, so section 2 here is Item(3),
    // "Column3".
    const int before = h.sectionSize(2);
    const QPoint at = kxqttest::Divider(h, 2);
    QTest::mousePress(h.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(h.viewport(), at - QPoint(before / 2, 0));
    // The pointer goes 20 pixels beyond the section's left edge, so the width asked for is below
    // zero and has to stop at 0. For a section of 96 pixels the moves are 48 and then 116 pixels
    // to the left.
    QTest::mouseMove(h.viewport(), at - QPoint(before + 20, 0));
    QTest::mouseRelease(h.viewport(), Qt::LeftButton, {}, at - QPoint(before + 20, 0));
    EXPECT_EQ(t.lv->ColumnHeaders()->Item(3)->Position(), 1); // parked
    EXPECT_EQ(t.lv->ColumnHeaders()->Item(3)->Width(), 0.0f);

    kxqttest::Later later;
    std::string last;
    t.InChooser(later, [&](QWidget& w, QTreeWidget& list) {
        QTreeWidgetItem* item = list.topLevelItem(list.topLevelItemCount() - 1);
        last = item->text(0).toStdString() + (item->checkState(0) == Qt::Checked ? " x" : " -");
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, kxqttest::CheckPoint(list, list.topLevelItemCount() - 1));
        QTest::mouseClick(w.findChild<QWidget*>("btOk"), Qt::LeftButton);
    });
    // Returns only after the chooser has closed, so the expectations below see the finished state,
    // and the locals captured by the step are still alive while it runs.
    QTest::mouseClick(h.viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(h, 0));
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_EQ(last, "Column3 -");
    EXPECT_EQ(h.sectionSize(2), before);
    EXPECT_EQ(h.visualIndex(2), 5); // shown again last
    EXPECT_TRUE(t.ui.Errors().empty()) << t.ui.Errors().front();
}

TEST(QtLongList, OkWithNothingTickedKeepsTheChooserOpen) {
    AddonOnQt t(3);
    ASSERT_TRUE(t.tree != nullptr && QTest::qWaitForWindowExposed(t.tree->window()));
    QHeaderView& h = t.Header();
    kxqttest::Later later;
    QWidget* chooser = nullptr;
    std::string message;
    t.InChooser(later, [&](QWidget& w, QTreeWidget& list) {
        // Kept to tell, once the message is gone, that the same window is still open and not a
        // second chooser.
        chooser = &w;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, kxqttest::CheckPoint(list, i));
        }
        QTest::mouseClick(w.findChild<QWidget*>("btOk"), Qt::LeftButton);
    });
    // The message is a modal box over the chooser, opened by the click on OK, so that click
    // returns only after this step has answered it.
    later.When("the message", [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
               [&] {
                   auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                   message = box->text().toStdString();
                   QTest::keyClick(box->windowHandle(), Qt::Key_Return);
               });
    later.When("the chooser again", [&] { return QApplication::activeModalWidget() == chooser; }, [&] {
        // Cancel ends the chooser, as OK would only bring the message back.
        QTest::mouseClick(chooser->findChild<QWidget*>("btCancel"), Qt::LeftButton);
    });
    QTest::mouseClick(h.viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(h, 0));
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_EQ(message, "At least one column must stay shown.");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h.sectionSize(i), t.Header().sectionSize(0)) << i; // all still shown
    }
}

TEST(QtLongList, TypingThreeLettersInTheSearchShowsOnlyTheMatchingColumns) {
    AddonOnQt t(51, [](kx::container::PropertyBag& p_bag) { p_bag.WriteProperty("ChooserSearch", true); });
    ASSERT_TRUE(t.tree != nullptr && QTest::qWaitForWindowExposed(t.tree->window()));
    QHeaderView& h = t.Header();
    kxqttest::Later later;
    std::vector<int> counts;
    std::string afterEscape;
    t.InChooser(later, [&](QWidget& w, QTreeWidget& list) {
        auto* box = w.findChild<QLineEdit*>("txtSearch");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->accessibleName(), "Search Columns");
        box->setFocus();
        for (const char* key : {"M", "N", "4"}) { // "mn4": Column4 and Column40 to Column49
            // Matching ignores case, as capitals are typed for "Column". The first two keys keep
            // all 51 names, since each contains "mn"; the 4 must follow directly, so Column14
            // drops out.
            QTest::keyClicks(box, key);
            counts.push_back(list.topLevelItemCount());
        }
        // Untick the matching ones at once, then Escape clears the box and shows them all.
        QTest::mouseClick(w.findChild<QWidget*>("btUntickShown"), Qt::LeftButton);
        QTest::mouseClick(box, Qt::LeftButton); // back to the box
        // Escape must empty the box without closing the chooser, since OK is still to be clicked.
        // The note then reads "51 ", the count followed by an empty text.
        QTest::keyClick(box, Qt::Key_Escape);
        afterEscape = std::to_string(list.topLevelItemCount()) + " " + box->text().toStdString();
        QTest::mouseClick(w.findChild<QWidget*>("btOk"), Qt::LeftButton);
    });
    QTest::mouseClick(h.viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(h, 0));
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_EQ(counts, (std::vector<int>{51, 51, 11}));
    EXPECT_EQ(afterEscape, "51 ");
    // Clearing the search shows the unticked rows again but leaves them unticked: Column4 and
    // Column40 to Column49 make 11. Sections 3 and 47 are Column4 and Column48; section 2,
    // Column3, did not match and stays.
    EXPECT_EQ(t.addon->HiddenCount(), 11);
    EXPECT_EQ(h.sectionSize(3), 0);
    EXPECT_EQ(h.sectionSize(47), 0);
    EXPECT_GT(h.sectionSize(2), 0);
}

// Right click on the section, then the menu item of that text, by the mouse.
void ChooseFromMenu(QHeaderView& p_h, int p_nSection, const QString& p_sItem) {
    // The step is queued first, since the right click below blocks until the menu closes.
    // p_nSection must be a section with some width to click on. If no item has exactly this text,
    // nothing is chosen.
    kxqttest::Later later;
    later.When("the popup", [] { return AddonOnQt::Menu() != nullptr && AddonOnQt::Menu()->isVisible(); }, [p_sItem] {
        QMenu* m = AddonOnQt::Menu();
        QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5));
        for (QAction* a : m->actions()) {
            if (a->text() == p_sItem) {
                QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
            }
        }
    });
    QTest::mouseClick(p_h.viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(p_h, p_nSection));
    EXPECT_TRUE(later.Done()) << later.Why();
}

TEST(QtLongList, SizeColumnToFitAndADoubleClickOnADividerMakeAColumnAsWideAsItsWidestText) {
    AddonOnQt t(4, [](kx::container::PropertyBag& p_bag) { p_bag.WriteProperty("PopupSizeItems", true); });
    const std::string wide = "A text much wider than the column it is in";
    // Sub-item 1 is the second column, section 1. The first column's widest text is in the other
    // row, so neither row alone would give both widths.
    t.lv->ListItems()->Add("", "short")->SetSubItems(1, wide);
    t.lv->ListItems()->Add("", "Another row, rather wide as well")->SetSubItems(2, "x");
    ASSERT_TRUE(t.tree != nullptr && QTest::qWaitForWindowExposed(t.tree->window()));
    QHeaderView& h = t.Header();
    const QFontMetrics metrics(t.tree->font());
    ChooseFromMenu(h, 1, "Size Column to Fit");
    EXPECT_GE(h.sectionSize(1), metrics.horizontalAdvance(QString::fromStdString(wide)));
    // The text's own width is the floor. The 60 pixels above it leave room for margins yet still
    // catch a column made far too wide.
    EXPECT_LT(h.sectionSize(1), metrics.horizontalAdvance(QString::fromStdString(wide)) + 60);
    // The add-on keeps its own width for the column, which has to follow the list's; column number
    // 2 is section 1.
    EXPECT_EQ(ModelWidth(*t.addon, 2), static_cast<int32_t>(t.lv->ColumnHeaders()->Item(2)->Width()));
    const int before = h.sectionSize(0);
    QTest::mouseDClick(h.viewport(), Qt::LeftButton, {}, kxqttest::Divider(h, 0));
    EXPECT_GT(h.sectionSize(0), before);
    EXPECT_GE(h.sectionSize(0), metrics.horizontalAdvance("Another row, rather wide as well"));
    EXPECT_EQ(ModelWidth(*t.addon, 1), static_cast<int32_t>(t.lv->ColumnHeaders()->Item(1)->Width()));
    EXPECT_TRUE(t.ui.Errors().empty()) << t.ui.Errors().front();
}

TEST(QtLongList, TickingFiveColumnsFromTheMenuKeepsItOpenAndSavesOnceWhenItCloses) {
    int saves = 0; // before the add-on, whose end still counts
    AddonOnQt t(8, [](kx::container::PropertyBag& p_bag) {
        p_bag.WriteProperty("PopupColumnItems", true);
        p_bag.WriteProperty("PopupStaysOpen", true);
    });
    t.addon->OnPropertyChanged = [&saves](kx::container::UserControl&, const std::string& p_sName) {
        saves += p_sName == "FileKey" ? 1 : 0;
    };
    ASSERT_TRUE(t.tree != nullptr && QTest::qWaitForWindowExposed(t.tree->window()));
    QHeaderView& h = t.Header();
    kxqttest::Later later;
    std::vector<int> hiddenWhileOpen;
    // Starts at -1 so that the check for 0 fails if the step does not get that far.
    int savesWhileOpen = -1;
    QString activeAfterSpace;
    later.When("the popup", [] { return AddonOnQt::Menu() != nullptr && AddonOnQt::Menu()->isVisible(); }, [&] {
        QMenu* m = AddonOnQt::Menu();
        QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5));
        // Three by the mouse, then two by the keyboard on the item the menu stays on.
        for (int i : {1, 3, 5}) {
            // The column items come first in the menu, so action i is section i: 1, 3 and 5 are
            // Column2, Column4 and Column6. The count after each click shows that the change takes
            // effect while the menu is open.
            QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions()[i]).center());
            hiddenWhileOpen.push_back(t.addon->HiddenCount());
        }
        QTest::keyClick(m, Qt::Key_Down); // from Column6 to Column7
        QTest::keyClick(m, Qt::Key_Space);
        activeAfterSpace = m->activeAction() != nullptr ? m->activeAction()->text() : QString();
        hiddenWhileOpen.push_back(t.addon->HiddenCount());
        QTest::keyClick(m, Qt::Key_Down);
        QTest::keyClick(m, Qt::Key_Return);
        hiddenWhileOpen.push_back(t.addon->HiddenCount());
        savesWhileOpen = saves;
        EXPECT_TRUE(m->isVisible());
        // Closing the menu brings the one save and lets the right click below return.
        QTest::keyClick(m, Qt::Key_Escape);
    });
    QTest::mouseClick(h.viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(h, 0));
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_EQ(hiddenWhileOpen, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(activeAfterSpace.toStdString(), "Column7");
    EXPECT_EQ(savesWhileOpen, 0);
    EXPECT_EQ(saves, 1);
    for (int logical : {1, 3, 5, 6, 7}) {
        EXPECT_EQ(h.sectionSize(logical), 0) << logical;
    }
    EXPECT_TRUE(t.ui.Errors().empty()) << t.ui.Errors().front();
}

} // namespace
