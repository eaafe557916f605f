// The view's own header settings stay the program's under the add-on: the same header with and
// without it, after the same user actions (divider drags with real mouse events, a column
// hidden in the chooser or, without the add-on, by the program, a restart from the saved
// layout or from QHeaderView::saveState), shows the same: the same widths, order, stretching
// and scroll bar, apart from the column the user hid.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QMenu>
#include <QScrollBar>

#include "tests/platform/qt/QtUser.h"
#include "tests/platform/qt/header/AdoptedFixture.h"
#include "tests/platform/qt/header/ChooserHands.h"
#include "tests/platform/qt/header/OwnView.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/HeaderAddon.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/QtConvert.h>

namespace {

int g_nArgc = 0;

// How the program sets up its header.
struct HeaderSetup {
    const char* sName;
    bool bTree;
    std::function<void(QHeaderView&)> fnHeader;
    bool bAttachShown = false; // the add-on attached once the view is shown and laid out
};
void PrintTo(const HeaderSetup& p_oSetup, std::ostream* p_pOut) {
    *p_pOut << p_oSetup.sName;
}

// One view over five keyed columns; the program's setup runs before anything is shown.
struct View : kxqttest::OwnView {
    explicit View(const HeaderSetup& p_oSetup) : OwnView(p_oSetup.bTree, {"A", "B", "C", "D", "E"}, 4) {
        for (int r = 0; r < 4; ++r) {
            model.setItem(r, 2, new QStandardItem(QString(r == 1 ? "a long text in column C" : "c")));
        }
        header->setSectionsMovable(true);
        p_oSetup.fnHeader(*header);
    }
    void Show() {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QCoreApplication::processEvents(); // the delayed layout of the sections
    }
    // What the user sees of the header, the sections the user hid left out: each shown
    // section left to right with its width, then the settings that are the program's.
    std::string Seen(int p_nLeftOut) const {
        std::string out;
        for (int v = 0; v < header->count(); ++v) {
            const int l = header->logicalIndex(v);
            if (l == p_nLeftOut || header->isSectionHidden(l)) {
                continue;
            }
            out += model.headerData(l, Qt::Horizontal).toString().toStdString() + ":" +
                   std::to_string(header->sectionSize(l)) + " ";
            out += "mode" + std::to_string(header->sectionResizeMode(l)) + " ";
        }
        out += "| stretch last " + std::to_string(header->stretchLastSection()) + ", scroll bar " +
               std::to_string(view->horizontalScrollBar()->maximum() > 0) + ", minimum " +
               std::to_string(header->minimumSectionSize()) + ", default " +
               std::to_string(header->defaultSectionSize()) + ", cascading " +
               std::to_string(header->cascadingSectionResizes()) + ", scroll mode " +
               std::to_string(view->horizontalScrollMode());
        return out;
    }
};

// A divider dragged by dx in steps with the left button held, as a user does.
void DragDivider(QHeaderView& p_h, int p_nLogical, int p_nDx) {
    QWidget* vp = p_h.viewport();
    const QPoint at = kxqttest::Divider(p_h, p_nLogical);
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    const int step = p_nDx < 0 ? -10 : 10;
    for (int dx = step; std::abs(dx) <= std::abs(p_nDx); dx += step) {
        QTest::mouseMove(vp, at + QPoint(dx, 0));
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at + QPoint(p_nDx, 0));
    QCoreApplication::processEvents();
}

class QtViewSettings : public kxtest::AdoptedFixture<::testing::TestWithParam<HeaderSetup>> {
protected:
    static void HideInTheChooser(View& p_v, const QString& p_sCaption) {
        kxqttest::HideInTheChooser(*p_v.header, p_sCaption);
    }

};

TEST_P(QtViewSettings, TheHeaderShowsWhatItShowsWithoutTheAddon) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto plain = std::make_unique<View>(GetParam());
    auto adopted = std::make_unique<View>(GetParam());
    std::unique_ptr<kx::qt::HeaderAddon> columns;
    if (!GetParam().bAttachShown) {
        columns = std::make_unique<kx::qt::HeaderAddon>(adopted->header, Options());
    }
    plain->Show();
    adopted->Show();
    if (GetParam().bAttachShown) {
        columns = std::make_unique<kx::qt::HeaderAddon>(adopted->header, Options());
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(adopted->Seen(-1), plain->Seen(-1)) << "attached";

    // Wider, narrower past the minimum, then the last one's divider.
    for (auto [section, dx] : {std::pair{0, 60}, std::pair{1, -150}, std::pair{4, -40}, std::pair{3, 300}}) {
        DragDivider(*plain->header, section, dx);
        DragDivider(*adopted->header, section, dx);
        ASSERT_EQ(adopted->Seen(-1), plain->Seen(-1)) << "divider " << section << " by " << dx;
    }
    // B hidden: by the user in the chooser, by the program's own hideSection without it.
    HideInTheChooser(*adopted, "Col B");
    plain->header->hideSection(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(adopted->Seen(1), plain->Seen(1)) << "chooser OK";
    DragDivider(*plain->header, 0, -30);
    DragDivider(*adopted->header, 0, -30);
    ASSERT_EQ(adopted->Seen(1), plain->Seen(1)) << "a divider after the chooser";

    // A restart: the program's own saveState bytes, the add-on's layout file.
    const QByteArray state = plain->header->saveState();
    columns.reset();
    adopted.reset();
    plain = std::make_unique<View>(GetParam());
    plain->header->restoreState(state);
    adopted = std::make_unique<View>(GetParam());
    columns = std::make_unique<kx::qt::HeaderAddon>(adopted->header, Options());
    plain->Show();
    adopted->Show();
    EXPECT_EQ(adopted->Seen(1), plain->Seen(1)) << "restarted";
    EXPECT_TRUE(adopted->header->isSectionHidden(1));
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtViewSettings, ALayoutWidthBelowTheProgramsMinimumShowsAtTheMinimum) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    const HeaderSetup narrow{"", false, [](QHeaderView& p_h) { p_h.setMinimumSectionSize(10); }};
    {
        View v(narrow);
        kx::qt::HeaderAddon columns(v.header, Options());
        v.Show();
        DragDivider(*v.header, 1, -70); // B 30 wide, saved when the add-on goes
        ASSERT_EQ(v.header->sectionSize(1), 30);
    }
    // The next version of the program asks for 60 at least.
    View v({"", false, [](QHeaderView& p_h) { p_h.setMinimumSectionSize(60); }});
    kx::qt::HeaderAddon columns(v.header, Options());
    v.Show();
    EXPECT_EQ(v.header->sectionSize(1), 60);
    EXPECT_EQ(
        kx::qt::PixelsFromTwips(columns.List()->ColumnHeaders()->Item(2)->Width(), v.header->logicalDpiX()),
        60);
    EXPECT_EQ(v.header->minimumSectionSize(), 60);
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtViewSettings, WritesToTheListReachTheHeaderByTheNextTurnOfTheLoop) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    View v({"", false, [](QHeaderView&) {}});
    kx::qt::HeaderAddon columns(v.header, Options());
    v.Show();
    auto headers = columns.List()->ColumnHeaders();
    headers->Item(2)->SetWidth(0.0f);
    headers->Item(4)->SetPosition(1);
    headers->Item(3)->SetWidth(kx::qt::TwipsFromPixels(150, v.header->logicalDpiX()));
    EXPECT_EQ(v.header->sectionSize(2), 150); // a width at once
    QCoreApplication::processEvents();
    EXPECT_TRUE(v.header->isSectionHidden(1));
    EXPECT_EQ(v.header->logicalIndex(0), 3);
    // The list's Refresh brings them at once.
    headers->Item(2)->SetWidth(kx::qt::TwipsFromPixels(100, v.header->logicalDpiX()));
    headers->Item(2)->SetPosition(1);
    headers->Item(5)->SetWidth(0.0f);
    columns.List()->Refresh();
    EXPECT_FALSE(v.header->isSectionHidden(1));
    EXPECT_EQ(v.header->logicalIndex(0), 1);
    EXPECT_TRUE(v.header->isSectionHidden(4));
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_F(QtViewSettings, AColumnTheModelInsertsOrRemovesWritesOnlyWhatChanges) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    View v({"", false, [](QHeaderView&) {}});
    kx::qt::HeaderAddon columns(v.header, Options());
    v.Show();
    HideInTheChooser(v, "Col B");
    HideInTheChooser(v, "Col D");
    int moves = 0;
    int resizes = 0;
    QObject::connect(v.header, &QHeaderView::sectionMoved, [&] { ++moves; });
    QObject::connect(v.header, &QHeaderView::sectionResized, [&] { ++resizes; });
    // The model gains a column, then its header data with the key: each change is one move
    // at most (X after C, its left neighbour in the model, once it has its key), no width.
    v.model.insertColumn(3);
    QCoreApplication::processEvents();
    EXPECT_LE(moves, 1);
    moves = 0;
    auto* item = new QStandardItem("Col X");
    item->setData(QString("X"), Qt::UserRole);
    v.model.setHorizontalHeaderItem(3, item);
    QCoreApplication::processEvents();
    EXPECT_LE(moves, 1);
    EXPECT_EQ(resizes, 0);
    EXPECT_TRUE(v.header->isSectionHidden(1));
    EXPECT_TRUE(v.header->isSectionHidden(4));
    EXPECT_EQ(v.header->visualIndex(3), v.header->visualIndex(2) + 1);
    moves = 0;
    v.model.removeColumn(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(resizes, 0);
    EXPECT_TRUE(v.header->isSectionHidden(1));
    EXPECT_TRUE(v.header->isSectionHidden(3));
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

INSTANTIATE_TEST_SUITE_P(
    Headers, QtViewSettings,
    ::testing::Values(HeaderSetup{"TreeDefaults", true, [](QHeaderView&) {}},
                      HeaderSetup{"TreeAttachedWhenShown", true, [](QHeaderView&) {}, true},
                      HeaderSetup{"TableStretchingWithAMinimum", false,
                                  [](QHeaderView& p_h) {
                                      p_h.setStretchLastSection(true);
                                      p_h.setMinimumSectionSize(60);
                                      p_h.setDefaultSectionSize(90);
                                      p_h.setCascadingSectionResizes(true);
                                  }},
                      HeaderSetup{
                          "TreeWithAStretchSection", true,
                          [](QHeaderView& p_h) { p_h.setSectionResizeMode(2, QHeaderView::Stretch); }},
                      HeaderSetup{"TableFittedAndFixed", false,
                                  [](QHeaderView& p_h) {
                                      p_h.setSectionResizeMode(2, QHeaderView::ResizeToContents);
                                      p_h.setSectionResizeMode(3, QHeaderView::Fixed);
                                  }}),
    [](const auto& p_info) { return std::string(p_info.param.sName); });

} // namespace
