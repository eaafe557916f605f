// The add-on on a Qt program's own QTableView header, created by class name from
// libKolvex.so beside the test as any Qt program gets it: real mouse input on the real header
// reaches the add-on, the layout comes back in a new view, columns the model gains or loses
// later are followed by key, the program's own section calls are its own, and the model is
// never written.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QMenu>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>

#include "tests/platform/qt/QtUser.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/HeaderAddon.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/QtConvert.h>

namespace {

int g_nArgc = 0;

// A table over a model of keyed columns; the model counts what anybody writes to it.
struct Table {
    explicit Table(const std::vector<std::string>& p_aKeys) {
        for (size_t c = 0; c < p_aKeys.size(); ++c) {
            AddColumn(static_cast<int>(c), p_aKeys[c]);
        }
        model.setRowCount(3);
        view.setObjectName("frmOrders");
        view.setModel(&model);
        view.horizontalHeader()->setSectionsMovable(true);
        view.setGeometry(40, 40, 640, 420);
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this] { ++writes; });
        QObject::connect(&model, &QAbstractItemModel::headerDataChanged, [this] { ++writes; });
    }
    void AddColumn(int p_nAt, const std::string& p_sKey) {
        model.insertColumn(p_nAt);
        auto* item = new QStandardItem(QString::fromStdString("Col " + p_sKey));
        item->setData(QString::fromStdString(p_sKey), Qt::UserRole);
        model.setHorizontalHeaderItem(p_nAt, item);
    }
    QHeaderView& Header() { return *view.horizontalHeader(); }
    // "key:width" from left to right, hidden sections as "key:-".
    std::string Shown() {
        std::string out;
        for (int v = 0; v < Header().count(); ++v) {
            const int l = Header().logicalIndex(v);
            out += (out.empty() ? "" : " ") + model.headerData(l, Qt::Horizontal, Qt::UserRole).toString().toStdString() +
                   ":" + (Header().isSectionHidden(l) ? "-" : std::to_string(Header().sectionSize(l)));
        }
        return out;
    }
    QStandardItemModel model;
    QTableView view;
    int writes = 0;
};

class QtHeaderAddon : public ::testing::Test {
protected:
    // What Qt deletes later (its single-shot timers among them) goes before the next test.
    void TearDown() override {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    kx::qt::HeaderAddonOptions Options(int32_t p_nKey = 1) const {
        kx::qt::HeaderAddonOptions o;
        o.sLayoutFile = (reg.Dir() / "columns.layout").string();
        o.nLayoutKey = p_nKey;
        o.nKeyRole = Qt::UserRole;
        return o;
    }
    void ShowOn(Table& p_t) {
        p_t.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p_t.view));
        p_t.view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p_t.view));
    }
    // Right click on the section, "Field Chooser...", untick the entry of that caption, OK;
    // answers where the chooser stood.
    QRect HideThroughTheChooser(Table& p_t, int p_nSection, int p_nEntry) {
        QRect where;
        auto menu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
        auto chooser = [&]() -> QWidget* {
            QWidget* w = QApplication::activeModalWidget();
            return w != nullptr && w->objectName() == "frmFieldChooser" && w->isActiveWindow() ? w : nullptr;
        };
        kxqttest::Later later;
        later.When("the popup", [&] { return menu() != nullptr && menu()->isVisible(); }, [&] {
            QMenu* m = menu();
            ASSERT_EQ(m->actions().size(), 1);
            EXPECT_EQ(m->actions()[0]->text(), "Field Chooser...");
            // The right button that opened the menu comes up (the menu opened as it went down).
            QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5));
            QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions()[0]).center());
        });
        later.When("the field chooser", [&] { return chooser() != nullptr; }, [&] {
            QWidget* w = chooser();
            where = w->frameGeometry();
            auto* list = w->findChild<QTreeWidget*>("lvColumns");
            ASSERT_NE(list, nullptr);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, kxqttest::CheckPoint(*list, p_nEntry));
            QTest::mouseClick(w->findChild<QWidget*>("btOk"), Qt::LeftButton);
        });
        QTest::mouseClick(p_t.Header().viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(p_t.Header(), p_nSection));
        EXPECT_TRUE(later.Done()) << later.Why();
        return where;
    }

    kxtest::TempRegistry reg; // the class comes from beside the test, not from a registration
};

TEST_F(QtHeaderAddon, TheChooserFromTheRealHeaderHidesAColumnThatANewViewKeepsHidden) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    Table t({"A", "B", "C", "D"});
    auto columns = std::make_unique<kx::qt::HeaderAddon>(&t.Header(), Options());
    ShowOn(t);
    const QRect chooser = HideThroughTheChooser(t, 0, 1);
    // Centred on the view's window.
    EXPECT_LE(std::abs(chooser.center().x() - t.view.frameGeometry().center().x()), 2);
    EXPECT_LE(std::abs(chooser.center().y() - t.view.frameGeometry().center().y()), 2);
    EXPECT_EQ(t.Shown(), "B:- A:100 C:100 D:100");
    columns.reset(); // saves
    EXPECT_EQ(t.writes, 0);
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();

    Table again({"A", "B", "C", "D"});
    kx::qt::HeaderAddon restored(&again.Header(), Options());
    EXPECT_EQ(again.Shown(), "B:- A:100 C:100 D:100");
    EXPECT_EQ(again.writes, 0);
}

TEST_F(QtHeaderAddon, DividerAndHeaderDragsKeepTheHiddenColumnClosed) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    Table t({"A", "B", "C", "D"});
    kx::qt::HeaderAddon columns(&t.Header(), Options());
    ShowOn(t);
    HideThroughTheChooser(t, 0, 1);
    QHeaderView& h = t.Header();
    QWidget* vp = h.viewport();

    // C's divider dragged 40 pixels wider, in steps.
    QPoint at = kxqttest::Divider(h, 2);
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    for (int dx = 10; dx <= 40; dx += 10) {
        QTest::mouseMove(vp, at + QPoint(dx, 0));
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at + QPoint(40, 0));
    EXPECT_EQ(t.Shown(), "B:- A:100 C:140 D:100");

    // D dragged in front of A.
    QPoint from = kxqttest::SectionMiddle(h, 3);
    QPoint to = kxqttest::SectionMiddle(h, 0) - QPoint(30, 0);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QTest::mouseMove(vp, from - QPoint(20, 0));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    EXPECT_EQ(t.Shown(), "B:- D:100 A:100 C:140");

    // The model took both: Columns as the add-on holds them, late-bound.
    kx::ObjectRef cols = kx::GetProperty(columns.Addon(), "Columns").ToObject();
    auto width = [&](int i) { return kx::GetProperty(kx::CallMethod(cols, "Item", {i}).ToObject(), "Width").ToLong(); };
    auto place = [&](int i) { return kx::GetProperty(kx::CallMethod(cols, "Item", {i}).ToObject(), "Position").ToLong(); };
    EXPECT_EQ(width(3), kx::qt::TwipsFromPixels(140, h.logicalDpiX()));
    EXPECT_EQ(place(4), 1);
    EXPECT_EQ(place(1), 2);
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtHeaderAddon, ColumnsTheModelGainsOrLosesLaterAreFollowedByKey) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    Table t({"A", "B", "C", "D"});
    kx::qt::HeaderAddon columns(&t.Header(), Options());
    ShowOn(t);
    HideThroughTheChooser(t, 0, 1);
    // The program's own width for C and place for D: the list takes them quietly ...
    t.Header().resizeSection(2, 130);
    t.Header().moveSection(t.Header().visualIndex(3), 1);
    ASSERT_EQ(t.Shown(), "B:- D:100 A:100 C:130");
    EXPECT_EQ(columns.List()->ColumnHeaders()->Item(4)->Position(), 2);

    // ... and the add-on's next apply puts its layout back, which no user action changed.
    // X comes after A in the model: it shows after A, the rest as it stood.
    t.AddColumn(1, "X");
    EXPECT_EQ(t.Shown(), "B:- A:100 X:100 C:100 D:100");
    EXPECT_EQ(t.Header().count(), 5);

    // C leaves the model; the others keep their places and widths, and B stays hidden.
    t.model.removeColumn(3);
    EXPECT_EQ(t.Shown(), "B:- A:100 X:100 D:100");
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtHeaderAddon, TheProgramsOwnHideSectionStaysItsOwn) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    Table t({"A", "B", "C"});
    kx::qt::HeaderAddon columns(&t.Header(), Options());
    ShowOn(t);
    t.Header().hideSection(2);
    // The list keeps C at its width: the add-on's chooser still lists it ticked, and its OK
    // does not show it (the program hid it), while it hides B.
    EXPECT_EQ(columns.List()->ColumnHeaders()->Item(3)->Width(), kx::qt::TwipsFromPixels(100, t.Header().logicalDpiX()));
    HideThroughTheChooser(t, 0, 1);
    EXPECT_EQ(t.Shown(), "B:- A:100 C:-");
    t.Header().showSection(2);
    EXPECT_EQ(t.Shown(), "B:- A:100 C:100");
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtHeaderAddon, AFreshKeyIsReportedWhenTheAddonGoesAndLoadsTheLayoutAgain) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    int32_t reported = 0;
    {
        Table t({"A", "B", "C"});
        kx::qt::HeaderAddon columns(&t.Header(), Options(0));
        columns.OnLayoutKey = [&](int32_t p_nKey) { reported = p_nKey; };
        ShowOn(t);
        HideThroughTheChooser(t, 0, 2);
        EXPECT_EQ(columns.LayoutKey(), 0);
    }
    ASSERT_GT(reported, 0);
    Table again({"A", "B", "C"});
    kx::qt::HeaderAddon restored(&again.Header(), Options(reported));
    EXPECT_EQ(again.Shown(), "C:- A:100 B:100");
}

TEST_F(QtHeaderAddon, AViewThatGoesFirstSavesAndTheObjectEndsQuietly) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto t = std::make_unique<Table>(std::vector<std::string>{"A", "B", "C"});
    kx::qt::HeaderAddon columns(&t->Header(), Options());
    ShowOn(*t);
    HideThroughTheChooser(*t, 0, 1);
    std::filesystem::remove(reg.Dir() / "columns.layout");
    t.reset();
    EXPECT_FALSE(columns.IsAttached());
    EXPECT_TRUE(std::filesystem::exists(reg.Dir() / "columns.layout"));
    columns.Close(); // nothing more
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtHeaderAddon, WidthsAreTwipsAtTheHeadersDpi) {
    // A layout keeps its look: 1500 twips are 100 pixels at 96 dpi and 150 at 144.
    EXPECT_EQ(kx::qt::PixelsFromTwips(1500.0, 96), 100);
    EXPECT_EQ(kx::qt::PixelsFromTwips(1500.0, 144), 150);
    EXPECT_EQ(kx::qt::PixelsFromTwips(kx::qt::TwipsFromPixels(137, 110), 110), 137);
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    Table t({"A", "B"});
    t.Header().resizeSection(1, 77);
    kx::qt::HeaderAddon columns(&t.Header(), Options());
    EXPECT_EQ(columns.List()->ColumnHeaders()->Item(2)->Width(), 77.0f * 1440.0f / t.Header().logicalDpiX());
    EXPECT_EQ(columns.List()->ColumnHeaders()->Item(2)->Key(), "B");
    EXPECT_EQ(columns.List()->ColumnHeaders()->Item(2)->Text(), "Col B");
}

TEST_F(QtHeaderAddon, RefusesWhatIsNoColumnHeader) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    Table t({"A"});
    QTableView bare;
    struct Case {
        const char* sWhat;
        QHeaderView* pHeader;
    };
    for (const Case& c : {Case{"no header", nullptr}, Case{"a vertical header", t.view.verticalHeader()},
                          Case{"a view without a model", bare.horizontalHeader()}}) {
        try {
            kx::qt::HeaderAddon columns(c.pHeader, Options());
            ADD_FAILURE() << c.sWhat << " was taken";
        } catch (const kx::AutomationError& e) {
            EXPECT_NE(e.Description().find("the header add-on"), std::string::npos) << c.sWhat;
        }
    }
}

} // namespace
