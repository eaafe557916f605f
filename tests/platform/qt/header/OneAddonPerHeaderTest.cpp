// One add-on per header: a second one on a header that has one is refused (it would answer
// the same right clicks and save a layout the user's changes never reached), and once the
// first has closed, the header takes another.

#include <string>

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTableView>

#include "tests/support/TempRegistry.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/qt/HeaderAddon.h>
#include <kolvex/qt/QtBackend.h>

namespace {

int g_nArgc = 0;

TEST(QtHeaderAddonOnePerHeader, ASecondAddonIsRefusedUntilTheFirstHasClosed) {
    kxtest::TempRegistry reg;
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    QStandardItemModel model(2, 3);
    QTableView view;
    view.setModel(&model);
    kx::qt::HeaderAddonOptions o;
    o.sLayoutFile = (reg.Dir() / "columns.layout").string();
    o.nLayoutKey = 1;
    kx::qt::HeaderAddon first(view.horizontalHeader(), o);
    for (const int key : {1, 2}) { // the same layout, or another in the same file
        kx::qt::HeaderAddonOptions other = o;
        other.nLayoutKey = key;
        try {
            kx::qt::HeaderAddon second(view.horizontalHeader(), other);
            ADD_FAILURE() << "a second add-on was taken, key " << key;
        } catch (const kx::AutomationError& e) {
            EXPECT_EQ(e.Number(), 5);
            EXPECT_NE(e.Description().find("already"), std::string::npos) << e.Description();
        }
        EXPECT_TRUE(first.IsAttached());
    }
    first.Close();
    kx::qt::HeaderAddon again(view.horizontalHeader(), o);
    EXPECT_TRUE(again.IsAttached());
}

} // namespace
