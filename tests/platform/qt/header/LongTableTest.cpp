// The add-on's settings for long lists on a Qt program's own QTableView of 51 columns, every
// one given through HeaderAddonOptions, by real input: the chooser's search, the menu that
// stays open, a column always shown, and sizing a column to fit.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

#include "tests/platform/qt/QtUser.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/qt/HeaderAddon.h>
#include <kolvex/qt/QtBackend.h>

namespace {

// Drives the header add-on by simulated mouse and keyboard input and checks the outcome on the
// real header, the chooser's list and the layout file. A test builds the backend, the table and
// the add-on, shows the view, and queues its steps on a Later object before the right click,
// because that click does not return until the menu and the chooser have closed. The steps leave
// what they saw in the test's locals, which are checked afterwards together with the backend's
// error list.
int g_nArgc = 0;

// 51 columns keyed "K1".."K51", captioned "Col K1".., the first row's cell of K7 wide.
struct LongTable {
    LongTable() {
        model.setColumnCount(51);
        model.setRowCount(3);
        for (int c = 0; c < 51; ++c) {
            // Captions and keys count from 1 and sections from 0, so section 6 is K7 and section 1
            // is K2; the section numbers in the tests below follow from this.
            auto* item = new QStandardItem(QString("Col K%1").arg(c + 1));
            item->setData(QString("K%1").arg(c + 1), Qt::UserRole);
            model.setHorizontalHeaderItem(c, item);
        }
        model.setItem(0, 6, new QStandardItem(QString::fromStdString(kWide)));
        view.setObjectName("frmTrades");
        view.setModel(&model);
        view.setGeometry(40, 40, 900, 400);
    }
    QHeaderView& Header() { return *view.horizontalHeader(); }
    static constexpr const char* kWide = "A cell text far wider than any caption of this table";
    // Declared before the view so that it is destroyed after it: the view does not outlive the
    // model it shows.
    QStandardItemModel model;
    QTableView view;
};

// Null when no popup is open or the open one is not a QMenu, so a waiting step can use it as its
// condition.
QMenu* Menu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}
// Gives null until the dialog is modal, has the expected name and is the active window; keys typed
// before activation might not reach its search box.
QWidget* Chooser() {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->objectName() == "frmFieldChooser" && w->isActiveWindow() ? w : nullptr;
}
// Compares the whole text, so a caption that is merely a prefix, such as "Col K2" of "Col K21",
// does not match. Null when the menu has no such item.
QAction* ActionOf(QMenu& p_m, const QString& p_sText) {
    for (QAction* a : p_m.actions()) {
        if (a->text() == p_sText) {
            return a;
        }
    }
    return nullptr;
}

void OpenChooser(QMenu& p_m) {
    QTest::mouseClick(&p_m, Qt::LeftButton, {}, p_m.actionGeometry(ActionOf(p_m, "Field Chooser...")).center());
}

class QtLongTable : public ::testing::Test {
protected:
    void TearDown() override {
        // Outside a running event loop, processEvents leaves deleteLater deletions pending, so the
        // DeferredDelete events are sent explicitly; the null receiver means for all objects.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every setting on; the column items (51 of them, a menu taller than a small screen)
    // only where asked for.
    kx::qt::HeaderAddonOptions Options(bool p_bColumnItems = false) const {
        kx::qt::HeaderAddonOptions o;
        // The path and the layout key are the same for each call within a test, so a second add-on
        // built from these options reads what the first one saved.
        o.sLayoutFile = (reg.Dir() / "trades.layout").string();
        o.nLayoutKey = 1;
        o.nKeyRole = Qt::UserRole;
        o.bPopupColumnItems = p_bColumnItems;
        o.bPopupStaysOpen = true;
        o.bPopupSizeItems = true;
        o.bChooserSearch = true;
        // Holds keys as found under nKeyRole, not captions: this is the column captioned "Col K2",
        // section 1.
        o.aAlwaysShown = {"K2"};
        return o;
    }
    // A failed ASSERT here leaves this helper only; the calling test goes on.
    void Show(LongTable& p_t) {
        p_t.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p_t.view));
        p_t.view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p_t.view));
    }
    // The step acts in the menu (the right button already up) a right click opens.
    static void InMenu(kxqttest::Later& p_later, const std::function<void(QMenu&)>& p_fnAct) {
        // The action is captured by copy because the step runs after InMenu has returned.
        p_later.When("the popup", [] { return Menu() != nullptr && Menu()->isVisible(); }, [p_fnAct] {
            QMenu* m = Menu();
            // The release falls outside the menu's rectangle, so it cannot pick an item.
            QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5));
            p_fnAct(*m);
        });
    }
    // Returns when the menu, and what it opened, have closed.
    static void RightClick(LongTable& p_t, int p_nSection) {
        QTest::mouseClick(p_t.Header().viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(p_t.Header(), p_nSection));
    }

    kxtest::TempRegistry reg;
};

TEST_F(QtLongTable, TypingThreeLettersInTheChoosersSearchShowsOnlyTheMatchingColumns) {
    // Created first and therefore destroyed last, after the add-on and the table that use it.
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    LongTable t;
    kx::qt::HeaderAddon columns(&t.Header(), Options());
    Show(t);
    kxqttest::Later later;
    std::vector<std::vector<std::string>> seen;
    InMenu(later, OpenChooser);
    later.When("the field chooser", [] { return Chooser() != nullptr; }, [&] {
        QWidget* w = Chooser();
        auto* box = w->findChild<QLineEdit*>("txtSearch");
        auto* list = w->findChild<QTreeWidget*>("lvColumns");
        ASSERT_TRUE(box != nullptr && list != nullptr);
        QTest::mouseClick(box, Qt::LeftButton);
        // One key at a time, with the list read after each, so the search text goes "k", "k4",
        // "k49".
        for (const char* key : {"k", "4", "9"}) {
            QTest::keyClicks(box, key);
            std::vector<std::string> entries;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                entries.push_back(list->topLevelItem(i)->text(0).toStdString());
            }
            // A list of more than 11 entries is recorded as its count alone. "k" matches all
            // captions and gives "51"; "k4" matches K4 and K40 to K49, 1 + 10 = 11, and is kept in
            // full.
            seen.push_back(entries.size() <= 11 ? entries : std::vector<std::string>{std::to_string(entries.size())});
        }
        // Closing the dialog is what lets the right click below return.
        QTest::mouseClick(w->findChild<QWidget*>("btCancel"), Qt::LeftButton);
    });
    RightClick(t, 0);
    EXPECT_TRUE(later.Done()) << later.Why();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::vector<std::string>{"51"});
    EXPECT_EQ(seen[1], (std::vector<std::string>{"Col K4", "Col K40", "Col K41", "Col K42", "Col K43", "Col K44",
                                                 "Col K45", "Col K46", "Col K47", "Col K48", "Col K49"}));
    EXPECT_EQ(seen[2], std::vector<std::string>{"Col K49"});
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtLongTable, FiveColumnsTickedInAMenuThatStaysOpenAreSavedOnceAndTheAlwaysShownOneStays) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    LongTable t;
    // Held by pointer so that it can be ended halfway through the test, before a second add-on
    // opens the same layout.
    auto columns = std::make_unique<kx::qt::HeaderAddon>(&t.Header(), Options(true));
    Show(t);
    const auto file = reg.Dir() / "trades.layout";
    kxqttest::Later later;
    // Both flags start at the failing value, so a step that did not run cannot pass the checks
    // below.
    bool alwaysShownOff = false;
    bool savedWhileOpen = true;
    InMenu(later, [&](QMenu& m) {
        QAction* k2 = ActionOf(m, "Col K2");
        ASSERT_NE(k2, nullptr);
        alwaysShownOff = !k2->isEnabled() && k2->isChecked();
        // These columns are shown at first, so a click unticks them. K3, K5, K8, K13 and K21 are
        // sections 2, 4, 7, 12 and 20, checked after the menu has closed.
        for (const char* caption : {"Col K3", "Col K5", "Col K8", "Col K13", "Col K21"}) {
            QAction* a = ActionOf(m, caption);
            ASSERT_NE(a, nullptr) << caption;
            QTest::mouseClick(&m, Qt::LeftButton, {}, m.actionGeometry(a).center());
        }
        QTest::mouseClick(&m, Qt::LeftButton, {}, m.actionGeometry(k2).center()); // off: nothing
        savedWhileOpen = std::filesystem::exists(file);
        EXPECT_TRUE(m.isVisible());
        QTest::keyClick(&m, Qt::Key_Escape);
    });
    RightClick(t, 0);
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_TRUE(alwaysShownOff);
    EXPECT_FALSE(savedWhileOpen);
    EXPECT_TRUE(std::filesystem::exists(file)); // saved as the menu closed
    for (int logical : {2, 4, 7, 12, 20}) {
        // A column counts as hidden either way: by Qt's hidden flag or by a width of 0.
        EXPECT_TRUE(t.Header().isSectionHidden(logical) || t.Header().sectionSize(logical) == 0) << logical;
    }
    EXPECT_FALSE(t.Header().isSectionHidden(1));
    EXPECT_GT(t.Header().sectionSize(1), 0);

    // The chooser keeps its entry ticked however the user unticks it.
    columns.reset();
    LongTable t2;
    kx::qt::HeaderAddon plain(&t2.Header(), Options());
    Show(t2);
    kxqttest::Later again;
    InMenu(again, OpenChooser);
    again.When("the field chooser", [] { return Chooser() != nullptr; }, [&] {
        QWidget* w = Chooser();
        auto* box = w->findChild<QLineEdit*>("txtSearch");
        auto* list = w->findChild<QTreeWidget*>("lvColumns");
        QTest::mouseClick(box, Qt::LeftButton);
        // Narrows the list to K2 and K20 to K29, so the untick button acts on these entries and
        // leaves the other columns alone.
        QTest::keyClicks(box, "k2");
        QTest::mouseClick(w->findChild<QWidget*>("btUntickShown"), Qt::LeftButton);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) == "Col K2") {
                // A direct click on the entry's check box, after the button has already tried to
                // untick it; it must still read as checked.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, kxqttest::CheckPoint(*list, i));
                EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Checked);
            }
        }
        QTest::mouseClick(w->findChild<QWidget*>("btOk"), Qt::LeftButton);
    });
    RightClick(t2, 0);
    EXPECT_TRUE(again.Done()) << again.Why();
    EXPECT_FALSE(t2.Header().isSectionHidden(1));
    EXPECT_GT(t2.Header().sectionSize(1), 0);
    // Shows that the button did untick the listed entries, so K2 staying visible is not the result
    // of a click without effect.
    EXPECT_TRUE(t2.Header().isSectionHidden(21) || t2.Header().sectionSize(21) == 0); // K22 unticked with it
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtLongTable, SizeColumnToFitMakesAColumnAsWideAsItsWidestText) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    LongTable t;
    kx::qt::HeaderAddon columns(&t.Header(), Options());
    Show(t);
    kxqttest::Later later;
    InMenu(later, [](QMenu& m) {
        QTest::mouseClick(&m, Qt::LeftButton, {}, m.actionGeometry(ActionOf(m, "Size Column to Fit")).center());
    });
    // The menu item sizes the column that was right-clicked, here K7 with the wide cell.
    RightClick(t, 6);
    EXPECT_TRUE(later.Done()) << later.Why();
    // Measured in the view's own font. The section must hold the full text, with less than 60
    // pixels to spare for margins, so a column made far too wide fails as well.
    const int text = t.view.fontMetrics().horizontalAdvance(LongTable::kWide);
    EXPECT_GE(t.Header().sectionSize(6), text);
    EXPECT_LT(t.Header().sectionSize(6), text + 60);
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

} // namespace
