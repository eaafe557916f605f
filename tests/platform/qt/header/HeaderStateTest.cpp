// A program that kept its users' columns as QHeaderView::saveState bytes hands them to the
// add-on once: with no layout under the key they become the first layout (the user's order,
// widths and hidden columns), a stored layout wins over them, and bytes Qt cannot restore are
// reported once while the add-on attaches all the same.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QTableView>

#include "tests/platform/qt/header/KeyedColumns.h"
#include "tests/support/ReportedErrors.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/HeaderAddon.h>
#include <kolvex/qt/QtBackend.h>

namespace {

int g_nArgc = 0;

struct View {
    explicit View(const std::vector<std::string>& p_aKeys) : model(kxqttest::KeyedModel(p_aKeys)) {
        view.setModel(model.get());
        view.horizontalHeader()->setSectionsMovable(true);
        view.setGeometry(40, 40, 700, 300);
    }
    QHeaderView& Header() { return *view.horizontalHeader(); }
    std::unique_ptr<QStandardItemModel> model;
    QTableView view;
};

// What the program saved before it used Kolvex: the user moved E to the front, widened B
// and hid C.
QByteArray UsersOldState() {
    View old({"A", "B", "C", "D", "E"});
    QHeaderView& h = old.Header();
    h.moveSection(h.visualIndex(4), 0);
    h.resizeSection(1, 150);
    h.resizeSection(2, 70); // its width comes back when the user shows it again
    h.hideSection(2);
    return h.saveState();
}

class QtHeaderState : public ::testing::Test {
protected:
    kx::qt::HeaderAddonOptions Options(QByteArray p_aState = {}) const {
        kx::qt::HeaderAddonOptions o;
        o.sLayoutFile = (reg.Dir() / "columns.layout").string();
        o.nLayoutKey = 1;
        o.nKeyRole = Qt::UserRole;
        o.aHeaderState = std::move(p_aState);
        return o;
    }
    // The add-on's column of the key, late-bound: "Visible Width Position".
    static std::string Column(const kx::qt::HeaderAddon& p_oAddon, const std::string& p_sKey) {
        kx::ObjectRef col =
            kx::CallMethod(kx::GetProperty(p_oAddon.Addon(), "Columns").ToObject(), "Item", {p_sKey})
                .ToObject();
        return std::to_string(kx::GetProperty(col, "Visible").ToLong()) + " " +
               std::to_string(kx::GetProperty(col, "Width").ToLong()) + " " +
               std::to_string(kx::GetProperty(col, "Position").ToLong());
    }

    kxtest::TempRegistry reg;
    kxtest::ReportedErrors reported;
};

TEST_F(QtHeaderState, TheUsersSavedStateBecomesTheFirstLayoutAndOutlivesTheBytes) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    const int twips = 15; // a pixel at the offscreen screen's 96 dpi
    {
        View v({"A", "B", "C", "D", "E"});
        ASSERT_EQ(v.Header().logicalDpiX(), 96);
        v.Header().hideSection(3); // the program's own, which stays its own
        kx::qt::HeaderAddon columns(&v.Header(), Options(UsersOldState()));
        EXPECT_EQ(kxqttest::Shown(v.Header()), "C:- E:100 A:100 B:150 D:-");
        // C is the user's hidden column, which the chooser offers again at its old width;
        // D the program's, shown in the layout.
        EXPECT_EQ(Column(columns, "C"),
                  std::to_string(kx::vbFalse) + " " + std::to_string(70 * twips) + " 1");
        EXPECT_EQ(Column(columns, "E"),
                  std::to_string(kx::vbTrue) + " " + std::to_string(100 * twips) + " 1");
        EXPECT_EQ(Column(columns, "B"),
                  std::to_string(kx::vbTrue) + " " + std::to_string(150 * twips) + " 3");
        EXPECT_EQ(Column(columns, "D"),
                  std::to_string(kx::vbTrue) + " " + std::to_string(100 * twips) + " 4");
    } // saves
    EXPECT_TRUE(reported.aReports.empty()) << reported.aReports.front().sDescription;

    // The next run has the layout from the file, the bytes given or not.
    for (QByteArray given : {QByteArray(), UsersOldState()}) {
        View v({"A", "B", "C", "D", "E"});
        kx::qt::HeaderAddon columns(&v.Header(), Options(given));
        EXPECT_EQ(kxqttest::Shown(v.Header()), "C:- E:100 A:100 B:150 D:100") << given.size();
    }
    EXPECT_TRUE(reported.aReports.empty()) << reported.aReports.front().sDescription;
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtHeaderState, AStoredLayoutWinsOverTheBytes) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    {
        // An earlier run stored a layout of its own: B narrow, nothing hidden.
        View v({"A", "B", "C", "D", "E"});
        v.Header().resizeSection(1, 60);
        View other({"A", "B", "C", "D", "E"});
        other.Header().resizeSection(1, 60);
        kx::qt::HeaderAddon columns(&v.Header(), Options(other.Header().saveState()));
    }
    View v({"A", "B", "C", "D", "E"});
    kx::qt::HeaderAddon columns(&v.Header(), Options(UsersOldState()));
    EXPECT_EQ(kxqttest::Shown(v.Header()), "A:100 B:60 C:100 D:100 E:100");
    EXPECT_TRUE(reported.aReports.empty()) << reported.aReports.front().sDescription;
}

TEST_F(QtHeaderState, BytesQtCannotRestoreAreReportedOnceAndTheAddonAttaches) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    const QByteArray good = UsersOldState();
    QTableView rows;
    auto rowModel = kxqttest::KeyedModel({"A", "B", "C", "D", "E"});
    rows.setModel(rowModel.get());
    struct Case {
        const char* sWhat;
        QByteArray aBytes;
    };
    for (const Case& c : {Case{"text", QByteArray("columns=A,B,C")}, Case{"one byte", QByteArray(1, '\xff')},
                          Case{"cut short", good.left(good.size() / 2)},
                          Case{"a vertical header's", rows.verticalHeader()->saveState()}}) {
        reported.aReports.clear();
        std::filesystem::remove(reg.Dir() / "columns.layout");
        View v({"A", "B", "C", "D", "E"});
        v.Header().resizeSection(0, 80);
        {
            kx::qt::HeaderAddon columns(&v.Header(), Options(c.aBytes));
            EXPECT_TRUE(columns.IsAttached()) << c.sWhat;
            EXPECT_EQ(kxqttest::Shown(v.Header()), "A:80 B:100 C:100 D:100 E:100") << c.sWhat;
            ASSERT_EQ(reported.aReports.size(), 1u) << c.sWhat;
            EXPECT_EQ(reported.aReports[0].sWhere, "QzListAddon1 on frmQtView");
            EXPECT_EQ(reported.aReports[0].nNumber, kx::rteInvalidPropertyValue);
            EXPECT_NE(reported.aReports[0].sDescription.find("saved header state"), std::string::npos)
                << reported.aReports[0].sDescription;
        }
        // The program's columns were saved as the layout, and nothing more was reported.
        EXPECT_EQ(reported.aReports.size(), 1u) << c.sWhat;
        View again({"A", "B", "C", "D", "E"});
        kx::qt::HeaderAddon columns(&again.Header(), Options(good));
        EXPECT_EQ(kxqttest::Shown(again.Header()), "A:80 B:100 C:100 D:100 E:100") << c.sWhat;
    }
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtHeaderState, ANewVersionsColumnsTakeTheStateByColumnNumber) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    struct Case {
        std::vector<std::string> aKeys;
        const char* sShown;
    };
    // A column added at the end shows there; the last one removed is gone from the state,
    // which Qt's own restoreState misplaces.
    for (const Case& c : {Case{{"A", "B", "C", "D", "E", "F"}, "C:- E:100 A:100 B:150 D:100 F:100"},
                          Case{{"A", "B", "C", "D"}, "C:- A:100 B:150 D:100"}}) {
        std::filesystem::remove(reg.Dir() / "columns.layout");
        View v(c.aKeys);
        kx::qt::HeaderAddon columns(&v.Header(), Options(UsersOldState()));
        EXPECT_EQ(kxqttest::Shown(v.Header()), c.sShown);
    }
    EXPECT_TRUE(reported.aReports.empty()) << reported.aReports.front().sDescription;
}

} // namespace
