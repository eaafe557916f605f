// A section the program hid keeps the width Qt keeps for it: the program sets it 137 pixels
// wide and hides it, before or after the add-on adopts the header; after the field chooser's
// OK, or a layout loaded from the file, that leaves it hidden, the add-on's columns have it at
// that width and the program's own showSection gives it back at 137 pixels. A width of the
// user's that the layout holds for it is the one showSection gives instead.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/qt/header/AdoptedFixture.h"
#include "tests/platform/qt/header/ChooserHands.h"
#include "tests/platform/qt/header/KeyedColumns.h"
#include "tests/platform/qt/header/OwnView.h"
#include <kolvex/automation/Object.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/HeaderAddon.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/QtConvert.h>

namespace {

int g_nArgc = 0;
constexpr int kC = 2;       // the section the program hides
constexpr int kWidth = 137; // its width then, not Qt's default
constexpr int kTwips = 15;  // a pixel at the offscreen screen's 96 dpi

struct Case {
    const char* sName;
    bool bHiddenBeforeAttach;
    bool bLayoutLoad; // else the chooser's OK
};
void PrintTo(const Case& p_oCase, std::ostream* p_pOut) {
    *p_pOut << p_oCase.sName;
}

struct View : kxqttest::OwnView {
    View() : OwnView(false, {"A", "B", "C", "D", "E"}, 3) { header->setSectionsMovable(true); }
    void Show() {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QCoreApplication::processEvents();
    }
};

// The program's own setup of C, and the add-on on the header, C hidden before or after.
std::unique_ptr<kx::qt::HeaderAddon> Attach(View& p_v, bool p_bHiddenBefore,
                                            const kx::qt::HeaderAddonOptions& p_o) {
    p_v.header->resizeSection(kC, kWidth);
    if (p_bHiddenBefore) {
        p_v.header->hideSection(kC);
    }
    auto columns = std::make_unique<kx::qt::HeaderAddon>(p_v.header, p_o);
    p_v.Show();
    if (!p_bHiddenBefore) {
        p_v.header->hideSection(kC);
        QCoreApplication::processEvents();
    }
    return columns;
}

// C's width in the add-on's columns and in its list, in twips.
std::string WidthsOfC(const kx::qt::HeaderAddon& p_oAddon) {
    kx::ObjectRef col =
        kx::CallMethod(kx::GetProperty(p_oAddon.Addon(), "Columns").ToObject(), "Item", {std::string("C")})
            .ToObject();
    return std::to_string(kx::GetProperty(col, "Width").ToLong()) + " " +
           std::to_string(static_cast<long>(p_oAddon.List()->ColumnHeaders()->Item(kC + 1)->Width()));
}

class QtProgramHiddenWidth : public kxtest::AdoptedFixture<::testing::TestWithParam<Case>> {
protected:
    std::unique_ptr<kx::qt::HeaderAddon> Attach(View& p_v) const {
        return ::Attach(p_v, GetParam().bHiddenBeforeAttach, Options());
    }
};

TEST_P(QtProgramHiddenWidth, ShowSectionGivesBackTheWidthQtKeptAndTheAddonHasIt) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto v = std::make_unique<View>();
    ASSERT_EQ(v->header->logicalDpiX(), 96);
    ASSERT_NE(v->header->defaultSectionSize(), kWidth);
    auto columns = Attach(*v);
    kxqttest::HideInTheChooser(*v->header, "Col B"); // C stays as the program left it
    if (GetParam().bLayoutLoad) {
        columns.reset(); // saves
        v = std::make_unique<View>();
        columns = Attach(*v); // the layout from the file
    }
    ASSERT_EQ(kxqttest::Shown(*v->header), "B:- A:100 C:- D:100 E:100");
    const std::string width = std::to_string(kWidth * kTwips);
    EXPECT_EQ(WidthsOfC(*columns), width + " " + width);

    v->header->showSection(kC);
    QCoreApplication::processEvents();
    EXPECT_EQ(v->header->sectionSize(kC), kWidth);
    EXPECT_EQ(WidthsOfC(*columns), width + " " + width) << "shown by the program";
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

INSTANTIATE_TEST_SUITE_P(Hides, QtProgramHiddenWidth,
                         ::testing::Values(Case{"BeforeAttachThenChooser", true, false},
                                           Case{"BeforeAttachThenLayoutLoad", true, true},
                                           Case{"AfterAttachThenChooser", false, false},
                                           Case{"AfterAttachThenLayoutLoad", false, true}),
                         [](const ::testing::TestParamInfo<Case>& p_oInfo) {
                             return std::string(p_oInfo.param.sName);
                         });

// The user's own width in the layout is the one the program's showSection gives: a layout's
// width reaches a section the program hid as it reaches a shown one.
class QtProgramHiddenLayoutWidth : public kxtest::AdoptedFixture<::testing::TestWithParam<bool>> {};

TEST_P(QtProgramHiddenLayoutWidth, TheLayoutsWidthIsTheOneShowSectionGives) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    const int users = kWidth + 63;
    {
        View v;
        v.header->resizeSection(kC, kWidth);
        kx::qt::HeaderAddon columns(v.header, Options());
        v.Show();
        // The user drags C's divider 63 pixels right.
        QWidget* vp = v.header->viewport();
        const QPoint at = kxqttest::Divider(*v.header, kC);
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        for (int dx = 9; dx <= 63; dx += 9) {
            QTest::mouseMove(vp, at + QPoint(dx, 0));
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at + QPoint(63, 0));
        ASSERT_EQ(v.header->sectionSize(kC), users);
    } // saves
    View v;
    auto columns = Attach(v, GetParam(), Options());
    const std::string width = std::to_string(users * kTwips);
    EXPECT_EQ(WidthsOfC(*columns), width + " " + width);
    v.header->showSection(kC);
    QCoreApplication::processEvents();
    EXPECT_EQ(v.header->sectionSize(kC), users);
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

INSTANTIATE_TEST_SUITE_P(Hides, QtProgramHiddenLayoutWidth, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p_oInfo) {
                             return std::string(p_oInfo.param ? "BeforeAttach" : "AfterAttach");
                         });

} // namespace
