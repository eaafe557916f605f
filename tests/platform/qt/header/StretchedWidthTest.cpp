// The width Qt stretched a view's last section to is not the user's: a stretched section the
// user drags away from the end, or that stops being last, keeps the width it shows then, also
// at the next start in a window of another width.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QTest>

#include "tests/platform/qt/QtUser.h"
#include "tests/platform/qt/header/AdoptedFixture.h"
#include "tests/platform/qt/header/OwnView.h"
#include <kolvex/qt/HeaderAddon.h>
#include <kolvex/qt/QtBackend.h>

namespace {

int g_nArgc = 0;

// "key:width" from left to right, the stretched last section as "key:*".
std::string Widths(const QHeaderView& p_h) {
    std::string out;
    for (int v = 0; v < p_h.count(); ++v) {
        const int l = p_h.logicalIndex(v);
        out += (out.empty() ? "" : " ") + p_h.model()->headerData(l, Qt::Horizontal, Qt::UserRole).toString().toStdString() +
               ":" + (v == p_h.count() - 1 ? std::string("*") : std::to_string(p_h.sectionSize(l)));
    }
    return out;
}

void DragToFront(QHeaderView& p_h, int p_nFrom) {
    QWidget* vp = p_h.viewport();
    const QPoint from = kxqttest::SectionMiddle(p_h, p_nFrom);
    const QPoint to(5, from.y());
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QTest::mouseMove(vp, from - QPoint(20, 0));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
}

using StretchedWidth = kxtest::AdoptedFixture<>;

TEST_F(StretchedWidth, IsNotTheWidthOfASectionThatLeftTheEnd) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    std::string left;
    {
        kxqttest::OwnView own(true, {"a", "b", "c", "d"}, 3); // a tree: its last section stretches
        own.header->setSectionsMovable(true);
        own.header->setFirstSectionMovable(true);
        // The program shows its window before it attaches, as most do.
        own.view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(own.view.get()));
        ASSERT_GT(own.header->sectionSize(3), 200);
        const int stretched = own.header->sectionSize(3);
        auto columns = std::make_unique<kx::qt::HeaderAddon>(own.header, Options());
        EXPECT_EQ(own.header->sectionSize(3), stretched); // the attach leaves the stretch as it was
        EXPECT_TRUE(own.header->stretchLastSection());
        DragToFront(*own.header, 3);
        QCoreApplication::processEvents();
        left = Widths(*own.header);
        ASSERT_EQ(left, "d:100 a:100 b:100 c:*");
        columns.reset(); // saves
    }
    for (const int width : {640, 900, 400}) {
        kxqttest::OwnView again(true, {"a", "b", "c", "d"}, 3);
        again.view->setGeometry(40, 40, width, 300);
        again.header->setSectionsMovable(true);
        again.header->setFirstSectionMovable(true);
        again.view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(again.view.get()));
        kx::qt::HeaderAddon restored(again.header, Options());
        QCoreApplication::processEvents();
        EXPECT_EQ(Widths(*again.header), left) << "in a view " << width << " wide";
    }
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

// The same from the program's own saveState bytes, taken over as the first layout: Qt's
// restoreState gives a stretched section its own width back once it stops being last.
TEST_F(StretchedWidth, IsNotTakenFromTheProgramsSavedState) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    QByteArray state;
    {
        kxqttest::OwnView plain(true, {"a", "b", "c", "d"}, 3);
        plain.view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plain.view.get()));
        ASSERT_GT(plain.header->sectionSize(3), 200);
        state = plain.header->saveState();
    }
    {
        kxqttest::OwnView own(true, {"a", "b", "c", "d"}, 3);
        own.view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(own.view.get()));
        kx::qt::HeaderAddonOptions o = Options();
        o.aHeaderState = state;
        kx::qt::HeaderAddon columns(own.header, o);
        QCoreApplication::processEvents();
    } // the view's end saves
    kxqttest::OwnView again(true, {"a", "b", "c", "d"}, 3);
    again.view->setGeometry(40, 40, 900, 300);
    again.header->setFirstSectionMovable(true);
    again.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.view.get()));
    kx::qt::HeaderAddon restored(again.header, Options());
    QCoreApplication::processEvents();
    DragToFront(*again.header, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(Widths(*again.header), "d:100 a:100 b:100 c:*");
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

} // namespace
