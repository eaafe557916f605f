// The header's menu and the field chooser with the keyboard alone, on the Qt backend: keys
// go through the window system (QTest on the window), the menu opens at the first shown
// header, its items and the dialog's controls carry what a screen reader says.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include "addon/QzListAddon.h"
#include "model/IniBrowser.h"
#include "tests/platform/qt/QtUser.h"
#include "tests/support/TempDir.h"
#include <kolvex/container/PropertyBag.h>
#include <kolvex/forms/Form.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/QtBackend.h>

#include <QAccessible>
#include <QMenu>
#include <QTreeWidget>

namespace {

int g_nArgc = 0;

std::string Bytes(const std::string& p_sPath) {
    std::ifstream in(p_sPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QMenu* OpenMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

// "text", "[x] text" / "[ ] text" for a checkable action, "(off)" after a disabled one, "-".
std::vector<std::string> Actions(const QMenu& p_menu) {
    std::vector<std::string> out;
    for (QAction* a : p_menu.actions()) {
        std::string s = a->isSeparator() ? "-" : a->text().toStdString();
        if (a->isCheckable()) {
            s = (a->isChecked() ? "[x] " : "[ ] ") + s;
        }
        out.push_back(a->isEnabled() ? s : s + " (off)");
    }
    return out;
}

// Chooses the action by keys: Down from the top until it is the active one, then Return.
void ChooseByKeys(QMenu& p_menu, const QString& p_sText) {
    for (int i = 0; i < p_menu.actions().size() && (p_menu.activeAction() == nullptr ||
                                                    p_menu.activeAction()->text() != p_sText);
         ++i) {
        QTest::keyClick(&p_menu, Qt::Key_Down);
    }
    ASSERT_TRUE(p_menu.activeAction() != nullptr && p_menu.activeAction()->text() == p_sText)
        << p_sText.toStdString();
    QTest::keyClick(&p_menu, Qt::Key_Return);
}

class QtKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        form->SetClientWidth(5175);
        form->SetClientHeight(3960);
        lv = form->AddControl<kx::listview::ListView>("ListView1");
        lv->SetWidth(5175);
        lv->SetHeight(3975);
        lv->SetView(kx::listview::lvwReport);
        for (int i = 1; i <= 3; ++i) {
            lv->ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f);
        }
        addon->SetAmbientUserMode(true);
        form->Place(addon, "QzListAddon1");
        addon->RaiseInitialize();
        kx::container::PropertyBag bag;
        bag.WriteProperty("IniFile", file);
        bag.WriteProperty("ListName", "ListView1");
        bag.WriteProperty("FileKey", int32_t{1});
        bag.WriteProperty("PopupResetItem", true);
        bag.WriteProperty("PopupColumnItems", true);
        addon->RaiseReadProperties(bag);
        form->Show();
        tree = qobject_cast<QTreeWidget*>(ui.WidgetOf(*lv));
        ASSERT_TRUE(tree != nullptr && QTest::qWaitForWindowExposed(tree->window()));
        tree->setFocus(Qt::OtherFocusReason);
    }
    void TearDown() override {
        EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
        form->Unload();
    }
    // Opens the header's menu with the key and runs the step in it.
    void WithMenu(Qt::Key p_eKey, Qt::KeyboardModifiers p_eMods, const std::function<void(QMenu&)>& p_fnStep) {
        kxqttest::Later later;
        later.When("the popup is open", [] { return OpenMenu() != nullptr; }, [&] { p_fnStep(*OpenMenu()); });
        QTest::keyClick(tree->window()->windowHandle(), p_eKey, p_eMods);
        EXPECT_TRUE(later.Done()) << later.Why();
    }
    // The bytes a save of the designed columns under key 1 writes into a file of its own.
    std::string DesignedSave() const {
        kx::listview::ListView designed;
        for (int i = 1; i <= 3; ++i) {
            designed.ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f);
        }
        const std::string path = dir.File("Designed.dat");
        int32_t key = 1;
        kolvex::IniBrowser().SaveInfo(path, key, kolvex::QzListAddon::ColumnsOfList(designed));
        return Bytes(path);
    }

    kx::qt::QtBackend ui{g_nArgc, nullptr};
    kxtest::TempDir dir;
    std::string file = dir.File("TestFile.dat");
    std::shared_ptr<kx::forms::Form> form = std::make_shared<kx::forms::Form>("frmTestHost");
    std::shared_ptr<kx::listview::ListView> lv;
    std::shared_ptr<kolvex::QzListAddon> addon = std::make_shared<kolvex::QzListAddon>();
    QTreeWidget* tree = nullptr;
};

TEST_F(QtKeyboard, ShiftF10OpensTheMenuAtTheFirstShownHeaderAndTheChooserWorksByKeys) {
    kxqttest::HeaderRecorder seen(*lv);
    kxqttest::Later later;
    later.When("the popup is open", [] { return OpenMenu() != nullptr; }, [&] {
        QMenu& menu = *OpenMenu();
        EXPECT_EQ(Actions(menu), (std::vector<std::string>{"[x] Column1", "[x] Column2", "[x] Column3", "-",
                                                           "Field Chooser...", "Reset Columns"}));
        // At the header's left end, just below it.
        const QPoint at = tree->header()->viewport()->mapToGlobal(QPoint(0, tree->header()->height()));
        EXPECT_LE((menu.pos() - at).manhattanLength(), 2) << menu.pos().x() << "," << menu.pos().y();
        ChooseByKeys(menu, "Field Chooser...");
    });
    later.When("the field chooser is shown",
               [] { return QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget()->isActiveWindow(); },
               [&] {
                   QWidget* w = QApplication::activeModalWidget();
                   auto* list = w->findChild<QTreeWidget*>("lvColumns");
                   ASSERT_NE(list, nullptr);
                   QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w);
                   EXPECT_EQ(window->text(QAccessible::Name), "Field Chooser");
                   EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name), "Columns");
                   EXPECT_EQ(QAccessible::queryAccessibleInterface(w->findChild<QWidget*>("btUp"))->text(QAccessible::Name),
                             "Move Up");
                   EXPECT_EQ(QAccessible::queryAccessibleInterface(w->findChild<QWidget*>("btOk"))->text(QAccessible::Name),
                             "Ok");
                   list->setFocus(Qt::OtherFocusReason);
                   QWindow* win = w->windowHandle();
                   // The focus stands on the first entry, as a list gives it: Down selects the next.
                   QTest::keyClick(win, Qt::Key_Down);
                   ASSERT_EQ(list->currentItem()->text(0), "Column2");
                   QTest::keyClick(win, Qt::Key_Space);
                   EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
                   // A screen reader reads each entry's caption and whether it is ticked.
                   QAccessibleInterface* entries = QAccessible::queryAccessibleInterface(list);
                   bool found = false;
                   for (int i = 0; i < entries->childCount(); ++i) {
                       QAccessibleInterface* cell = entries->child(i);
                       if (cell != nullptr && cell->text(QAccessible::Name) == "Column2") {
                           found = true;
                           EXPECT_TRUE(cell->state().checkable);
                           EXPECT_FALSE(cell->state().checked);
                       }
                   }
                   EXPECT_TRUE(found);
                   QTest::keyClick(win, Qt::Key_Down, Qt::AltModifier); // below Column3
                   EXPECT_EQ(list->topLevelItem(2)->text(0), "Column2");
                   QTest::keyClick(win, Qt::Key_Up, Qt::AltModifier);
                   QTest::keyClick(win, Qt::Key_Down, Qt::AltModifier);
                   QTest::keyClick(win, Qt::Key_Return); // OK
               });
    QTest::keyClick(tree->window()->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(later.Done()) << later.Why();
    // The hook saw a right click on the first shown header, as from the mouse.
    EXPECT_EQ(kxqttest::ToString(seen.Notifications()), "rightclick(1,1440,1) ");
    EXPECT_EQ(tree->header()->sectionSize(1), 0);
    EXPECT_EQ(tree->header()->visualIndex(1), 0);
    EXPECT_EQ(lv->ContextMenuColumn(), 1);
}

TEST_F(QtKeyboard, TheMenuKeyResetsAndTogglesColumns) {
    const std::string designed = DesignedSave();
    // Column1 and Column2 hidden from the menu, one at a time: each saved at once.
    for (const char* caption : {"Column1", "Column2"}) {
        WithMenu(Qt::Key_Menu, {}, [caption](QMenu& menu) { ChooseByKeys(menu, caption); });
    }
    EXPECT_EQ(tree->header()->sectionSize(0), 0);
    EXPECT_EQ(tree->header()->sectionSize(1), 0);
    EXPECT_NE(Bytes(file), designed);
    // The last shown column's item cannot hide it.
    WithMenu(Qt::Key_Menu, {}, [](QMenu& menu) {
        EXPECT_EQ(Actions(menu), (std::vector<std::string>{"[ ] Column1", "[ ] Column2", "[x] Column3 (off)", "-",
                                                           "Field Chooser...", "Reset Columns"}));
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
    // Column2 shown again: it comes last.
    WithMenu(Qt::Key_F10, Qt::ShiftModifier, [](QMenu& menu) { ChooseByKeys(menu, "Column2"); });
    EXPECT_EQ(tree->header()->visualIndex(1), 2);
    EXPECT_GT(tree->header()->sectionSize(1), 0);
    WithMenu(Qt::Key_Menu, {}, [](QMenu& menu) { ChooseByKeys(menu, "Reset Columns"); });
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tree->header()->visualIndex(i), i);
        EXPECT_EQ(tree->header()->sectionSize(i), 96);
    }
    EXPECT_EQ(Bytes(file), designed);
}

} // namespace
