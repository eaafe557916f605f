// The add-on on a Qt program's own view, its layout file named by a registry value that is
// not set yet: the program hears so as the view is adopted, and again from the save at its
// end, never a quiet success; once the value is set, that end saves there.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTableView>

#include "tests/support/ReportedErrors.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/qt/HeaderAddon.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/registry/RegKey.h>

namespace {

int g_nArgc = 0;
const std::string kLocation = "HKEY_CURRENT_USER\\Software\\KolvexViews\\LayoutFile";

struct KeyedTable {
    KeyedTable() {
        for (const char* key : {"A", "B", "C"}) {
            auto* item = new QStandardItem(QString("Col ") + key);
            item->setData(QString(key), Qt::UserRole);
            model.setHorizontalHeaderItem(model.columnCount(), item);
        }
        view.setModel(&model);
    }
    QStandardItemModel model;
    QTableView view;
};

} // namespace

TEST(QtHeaderAddonRegistry, AValueNotSetYetIsToldAtTheLoadAndAtTheSaveAndOnceSetTheEndSavesThere) {
    kxtest::TempRegistry reg;
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    kx::qt::HeaderAddonOptions options;
    options.sLayoutFile = kLocation;
    options.bPathFromReg = true;
    options.nLayoutKey = 1;
    options.nKeyRole = Qt::UserRole;
    {
        kxtest::ReportedErrors reported;
        KeyedTable t;
        auto columns = std::make_unique<kx::qt::HeaderAddon>(t.view.horizontalHeader(), options);
        ASSERT_EQ(reported.aReports.size(), 1u);
        EXPECT_NE(reported.aReports[0].sDescription.find("was not loaded: the registry value " + kLocation +
                                                         ", which names the layout file, does not exist"),
                  std::string::npos)
            << reported.aReports[0].sDescription;
        columns.reset(); // its end saves
        ASSERT_EQ(reported.aReports.size(), 2u);
        EXPECT_NE(
            reported.aReports[1].sDescription.find(
                "was not saved: the registry value " + kLocation +
                ", which names the layout file, does not exist or holds no path. Set it with: kolvex-reg add "
                "\"HKEY_CURRENT_USER\\Software\\KolvexViews\" /v LayoutFile /d FILE"),
            std::string::npos)
            << reported.aReports[1].sDescription;
    }

    const std::filesystem::path layout = reg.Dir() / "views.layout";
    kx::registry::Key key;
    ASSERT_EQ(kx::registry::Key::Create(kx::registry::HKEY_CURRENT_USER, "Software\\KolvexViews",
                                        kx::registry::KEY_ALL_ACCESS, key),
              kx::registry::ERROR_SUCCESS);
    const std::string path = layout.string(); // stored with its terminating zero, as a text value is
    ASSERT_EQ(key.Set("LayoutFile", kx::registry::REG_SZ, std::string_view(path.c_str(), path.size() + 1)),
              kx::registry::ERROR_SUCCESS);
    kxtest::ReportedErrors reported;
    {
        KeyedTable t;
        kx::qt::HeaderAddon columns(t.view.horizontalHeader(), options);
    }
    EXPECT_TRUE(reported.aReports.empty()) << reported.aReports.front().sDescription;
    EXPECT_TRUE(std::filesystem::exists(layout));
}
