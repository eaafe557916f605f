// A view whose model is replaced after the add-on attached (setModel, or a proxy given
// another source model) keeps its layout by key, and a layout's columns that the new model
// lacks wait in the file for their return; a header replaced or deleted lets the add-on go
// as the view's end does, saving.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTreeView>

#include "tests/platform/qt/QtUser.h"
#include "tests/platform/qt/header/KeyedColumns.h"
#include "tests/support/ReportedErrors.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/HeaderAddon.h>
#include <kolvex/qt/QtBackend.h>

namespace {

int g_nArgc = 0;

using kxqttest::KeyedModel;
using kxqttest::Shown;

class QtNewModel : public ::testing::Test {
protected:
    void TearDown() override {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::filesystem::path File() const { return reg.Dir() / "columns.layout"; }
    // The user's layout of A B C D, as the program saved it before: B hidden, C 140 wide
    // and first.
    kx::qt::HeaderAddonOptions Options(bool p_bWithUsersState = true) const {
        kx::qt::HeaderAddonOptions o;
        o.sLayoutFile = File().string();
        o.nLayoutKey = 1;
        o.nKeyRole = Qt::UserRole;
        if (p_bWithUsersState) {
            auto model = KeyedModel({"A", "B", "C", "D"});
            QTableView old;
            old.setModel(model.get());
            old.horizontalHeader()->moveSection(2, 0);
            old.horizontalHeader()->resizeSection(2, 140);
            old.horizontalHeader()->hideSection(1);
            o.aHeaderState = old.horizontalHeader()->saveState();
        }
        return o;
    }
    // The layout of A B C D that the file holds, on a new view.
    std::string LayoutInTheFile() const {
        auto abcd = KeyedModel({"A", "B", "C", "D"});
        QTableView view;
        view.setModel(abcd.get());
        kx::qt::HeaderAddon columns(view.horizontalHeader(), Options(false));
        return Shown(*view.horizontalHeader());
    }
    // A right click on the header opens the add-on's menu; Escape closes it.
    static bool MenuOpensOn(QHeaderView& p_wHeader) {
        bool opened = false;
        kxqttest::Later later;
        later.When(
            "the popup", [] { return QApplication::activePopupWidget() != nullptr; },
            [&] {
                opened = true;
                QApplication::activePopupWidget()->close();
            });
        QTest::mouseClick(p_wHeader.viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(p_wHeader, 0));
        // Without the add-on nothing opens; the step is then let go.
        for (int i = 0; i < 20 && !opened; ++i) {
            QTest::qWait(5);
        }
        return opened;
    }

    kxtest::TempRegistry reg;
    kxtest::ReportedErrors reported;
};

TEST_F(QtNewModel, SetModelIsFollowedByKeyAndTheOldColumnsStayInTheFile) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto abcd = KeyedModel({"A", "B", "C", "D"});
    {
        QTableView view;
        view.setModel(abcd.get());
        kx::qt::HeaderAddon columns(view.horizontalHeader(), Options());
        ASSERT_EQ(Shown(*view.horizontalHeader()), "B:- C:140 A:100 D:100");

        // Another model with some of the keys, at other places, and a new one.
        auto dxc = KeyedModel({"D", "X", "C", "B"});
        view.setModel(dxc.get());
        EXPECT_EQ(Shown(*view.horizontalHeader()), "B:- C:140 D:100 X:100");

        // One with none of them: every column shown as the program set it.
        auto pq = KeyedModel({"P", "Q"});
        view.setModel(pq.get());
        // The program's own, after its setModel.
        view.horizontalHeader()->resizeSection(1, 90);
        view.horizontalHeader()->hideSection(0);
        EXPECT_EQ(Shown(*view.horizontalHeader()), "P:- Q:90");
        view.horizontalHeader()->showSection(0);
        EXPECT_EQ(Shown(*view.horizontalHeader()), "P:100 Q:90");
        EXPECT_TRUE(columns.IsAttached());
    } // saves, with the new model shown
    EXPECT_TRUE(reported.aReports.empty()) << reported.aReports.front().sDescription;
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();

    // The first model's columns were kept in the file.
    EXPECT_EQ(LayoutInTheFile(), "B:- C:140 A:100 D:100");
}

TEST_F(QtNewModel, TheUsersDragAfterASwitchIsTheNewModelsAndEachModelKeepsItsOwn) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto abcd = KeyedModel({"A", "B", "C", "D"});
    auto pq = KeyedModel({"P", "Q"});
    QTableView view;
    view.setGeometry(40, 40, 640, 300);
    view.setModel(abcd.get());
    kx::qt::HeaderAddon columns(view.horizontalHeader(), Options());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setModel(pq.get());
    QHeaderView& h = *view.horizontalHeader();
    // The new columns show at the widths Qt gave their sections; Q's divider is then dragged
    // 30 pixels wider, in steps.
    const int widthOfQ = h.sectionSize(1);
    const QPoint at = kxqttest::Divider(h, 1);
    QTest::mousePress(h.viewport(), Qt::LeftButton, {}, at);
    for (int dx = 10; dx <= 30; dx += 10) {
        QTest::mouseMove(h.viewport(), at + QPoint(dx, 0));
    }
    QTest::mouseRelease(h.viewport(), Qt::LeftButton, {}, at + QPoint(30, 0));
    ASSERT_EQ(h.sectionSize(1), widthOfQ + 30);
    const std::string users = Shown(h);

    view.setModel(abcd.get());
    EXPECT_EQ(Shown(h), "B:- C:140 A:100 D:100");
    view.setModel(pq.get());
    EXPECT_EQ(Shown(h), users);
    columns.Close();
    EXPECT_EQ(LayoutInTheFile(), "B:- C:140 A:100 D:100");
    EXPECT_TRUE(reported.aReports.empty()) << reported.aReports.front().sDescription;
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtNewModel, AModelThatGoesLeavesTheLayoutWaitingInTheFile) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    {
        auto abcd = KeyedModel({"A", "B", "C", "D"});
        QTableView view;
        view.setModel(abcd.get());
        kx::qt::HeaderAddon columns(view.horizontalHeader(), Options());
        abcd.reset(); // Qt empties the header from the loop; the list follows it
        EXPECT_TRUE(QTest::qWaitFor([&] { return columns.List()->ColumnHeaders()->Count() == 0; }, 5000));
        EXPECT_EQ(view.horizontalHeader()->count(), 0);
        auto pq = KeyedModel({"P", "Q"});
        view.setModel(pq.get());
        QCoreApplication::processEvents();
        EXPECT_EQ(Shown(*view.horizontalHeader()), "P:100 Q:100");
    }
    EXPECT_TRUE(reported.aReports.empty()) << reported.aReports.front().sDescription;
    EXPECT_EQ(LayoutInTheFile(), "B:- C:140 A:100 D:100");
}

TEST_F(QtNewModel, AProxysNewSourceModelIsFollowedInATreeView) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto abcd = KeyedModel({"A", "B", "C", "D"});
    auto cbe = KeyedModel({"C", "B", "E"});
    auto pq = KeyedModel({"P", "Q"});
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(abcd.get());
    QTreeView view; // its defaults: the last section stretches
    view.setModel(&proxy);
    view.resize(600, 300);
    {
        kx::qt::HeaderAddon columns(view.header(), Options());
        ASSERT_EQ(Shown(*view.header(), false), "B:- C A D");
        proxy.setSourceModel(cbe.get());
        EXPECT_EQ(Shown(*view.header(), false), "B:- C E");
        EXPECT_EQ(view.header()->sectionSize(view.header()->logicalIndex(1)), 140);
        proxy.setSourceModel(pq.get());
        EXPECT_EQ(Shown(*view.header(), false), "P Q");
        proxy.setSourceModel(abcd.get());
        EXPECT_EQ(Shown(*view.header(), false), "B:- C A D");
        // A section the program hid stays its own over a reset: hidden, and shown in the layout.
        view.header()->hideSection(0);
        auto abcdAgain = KeyedModel({"A", "B", "C", "D"});
        proxy.setSourceModel(abcdAgain.get());
        EXPECT_EQ(Shown(*view.header(), false), "B:- C A:- D");
        EXPECT_EQ(kx::GetProperty(
                      kx::CallMethod(kx::GetProperty(columns.Addon(), "Columns").ToObject(), "Item", {"A"})
                          .ToObject(),
                      "Visible")
                      .ToLong(),
                  kx::vbTrue);
        // The tree's own setModel, with another proxy, and back. The program's hidden
        // section 0 stays its own, whatever column is there now.
        QSortFilterProxyModel other;
        other.setSourceModel(cbe.get());
        view.setModel(&other);
        EXPECT_EQ(Shown(*view.header(), false), "B:- C:- E");
        view.setModel(&proxy);
        EXPECT_EQ(Shown(*view.header(), false), "B:- C A:- D");
        proxy.setSourceModel(pq.get());
    }
    EXPECT_TRUE(reported.aReports.empty()) << reported.aReports.front().sDescription;
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
    proxy.setSourceModel(abcd.get());
    kx::qt::HeaderAddon columns(view.header(), Options(false));
    EXPECT_EQ(Shown(*view.header(), false), "B:- C A D");
}

TEST_F(QtNewModel, AHeaderReplacedOrDeletedLetsTheAddonGoSaving) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    // The program's old header, when it keeps it out of the view.
    std::unique_ptr<QHeaderView> kept;
    struct Case {
        const char* sWhat;
        std::function<void(QTreeView&)> fnEnd;
    };
    for (const Case& c : {Case{"replaced",
                               [](QTreeView& p_v) {
                                   p_v.setHeader(new QHeaderView(Qt::Horizontal));
                                   p_v.header()->show();
                               }},
                          Case{"taken out and deleted",
                               [](QTreeView& p_v) {
                                   QHeaderView* old = p_v.header();
                                   old->setParent(nullptr);
                                   p_v.setHeader(new QHeaderView(Qt::Horizontal));
                                   p_v.header()->show();
                                   delete old;
                               }},
                          Case{"taken out and kept", [&kept](QTreeView& p_v) {
                                   kept.reset(p_v.header());
                                   kept->setParent(nullptr);
                                   p_v.setHeader(new QHeaderView(Qt::Horizontal));
                                   p_v.header()->show();
                               }}}) {
        std::filesystem::remove(File());
        auto abcd = KeyedModel({"A", "B", "C", "D"});
        QTreeView view;
        view.setModel(abcd.get());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        kx::qt::HeaderAddon columns(view.header(), Options());
        ASSERT_EQ(Shown(*view.header(), false), "B:- C A D");
        c.fnEnd(view);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return view.header()->isVisible() && view.header()->length() > 0; }, 5000))
            << "the new header shown, " << c.sWhat;
        // A header taken out and kept lets it go from the loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !columns.IsAttached(); }, 5000)) << c.sWhat;
        EXPECT_TRUE(std::filesystem::exists(File())) << c.sWhat;
        columns.Close(); // nothing more
        // The new header is the program's alone; another add-on takes the saved layout.
        EXPECT_FALSE(MenuOpensOn(*view.header())) << c.sWhat;
        kx::qt::HeaderAddon next(view.header(), Options(false));
        EXPECT_EQ(Shown(*view.header(), false), "B:- C A D") << c.sWhat;
        EXPECT_TRUE(MenuOpensOn(*view.header())) << c.sWhat;
    }
    EXPECT_TRUE(reported.aReports.empty()) << reported.aReports.front().sDescription;
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

} // namespace
