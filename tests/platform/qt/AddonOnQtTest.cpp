// The whole add-on on the Qt backend, as a user meets it: a right click on the real header
// opens the add-on's popup, its item the field chooser; unticking a column there and pressing
// OK hides the column in the real header (width 0, far left) and saves the layout, all three
// loops unwinding inside the header's own event.

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "addon/QzListAddon.h"
#include "tests/platform/qt/QtUser.h"
#include "tests/support/TempDir.h"
#include <kolvex/container/PropertyBag.h>
#include <kolvex/forms/Form.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/QtBackend.h>

#include <QMenu>
#include <QTreeWidget>

namespace {

int g_nArgc = 0;

TEST(QtAddon, FieldChooserFromTheHeadersRightClickHidesTheColumn) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    kxtest::TempDir dir;
    auto form = std::make_shared<kx::forms::Form>("frmTestHost");
    form->SetClientWidth(5175);
    form->SetClientHeight(3960);
    auto lv = form->AddControl<kx::listview::ListView>("ListView1");
    lv->SetWidth(5175);
    lv->SetHeight(3975);
    lv->SetView(kx::listview::lvwReport);
    for (int i = 1; i <= 3; ++i) {
        lv->ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f);
    }
    auto addon = std::make_shared<kolvex::QzListAddon>();
    addon->SetAmbientUserMode(true);
    form->Place(addon, "QzListAddon1");
    addon->RaiseInitialize();
    kx::container::PropertyBag bag;
    bag.WriteProperty("IniFile", dir.File("TestFile.dat"));
    bag.WriteProperty("ListName", "ListView1");
    bag.WriteProperty("FileKey", int32_t{1});
    addon->RaiseReadProperties(bag);
    form->Show();
    auto* tree = qobject_cast<QTreeWidget*>(ui.WidgetOf(*lv));
    ASSERT_TRUE(tree != nullptr && QTest::qWaitForWindowExposed(tree->window()));
    QHeaderView& header = *tree->header();

    auto openMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
    auto chooser = [&]() -> QWidget* {
        QWidget* w = QApplication::activeModalWidget();
        return w != nullptr && w->objectName() == "frmFieldChooser" && w->isActiveWindow() ? w : nullptr;
    };
    kxqttest::Later later;
    later.When("the popup is open", [&] { return openMenu() != nullptr && openMenu()->isVisible(); }, [&] {
        QMenu* menu = openMenu();
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), "Field Chooser...");
        QTest::mouseRelease(menu, Qt::RightButton, {}, QPoint(-5, -5));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[0]).center());
    });
    later.When("the field chooser is shown", [&] { return chooser() != nullptr; }, [&] {
        QWidget* w = chooser();
        EXPECT_EQ(w->windowTitle(), "Field Chooser");
        auto* list = w->findChild<QTreeWidget*>("lvColumns");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(1)->text(0), "Column2");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, kxqttest::CheckPoint(*list, 1));
        QTest::mouseClick(w->findChild<QWidget*>("btOk"), Qt::LeftButton);
    });
    QTest::mouseClick(header.viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(header, 0));
    EXPECT_TRUE(later.Done()) << later.Why();

    // Column2 hidden: width 0 and parked at the far left, in the model and in the header.
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Width(), 0.0f);
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Position(), 1);
    EXPECT_EQ(header.sectionSize(1), 0);
    EXPECT_EQ(header.visualIndex(1), 0);
    EXPECT_EQ(header.sectionSize(0), 96);
    EXPECT_TRUE(std::filesystem::exists(dir.File("TestFile.dat"))); // saved
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
    form->Unload();
}

} // namespace
