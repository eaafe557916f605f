// A section the user drags to another place, with nothing else done before the program ends,
// is where the next start shows it.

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

// Walks visual positions but reads keys by logical index, so a moved section changes the text: "a
// b c- d" has c hidden in third place.
std::string Order(const QHeaderView& p_h) {
    std::string out;
    for (int v = 0; v < p_h.count(); ++v) {
        const int l = p_h.logicalIndex(v);
        out += (out.empty() ? "" : " ") +
               p_h.model()->headerData(l, Qt::Horizontal, Qt::UserRole).toString().toStdString() +
               (p_h.isSectionHidden(l) ? "-" : "");
    }
    return out;
}

void Drag(QHeaderView& p_h, int p_nFrom, int p_nTo) {
    QWidget* vp = p_h.viewport();
    const QPoint from = kxqttest::SectionMiddle(p_h, p_nFrom);
    // For place 0 the drop lands 30 pixels left of the middle, in the half that puts the section
    // in front; otherwise it lands 10 pixels right of it.
    const QPoint to = kxqttest::SectionMiddle(p_h, p_nTo) + QPoint(p_nTo == 0 ? -30 : 10, 0);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    // Qt starts moving a section only once the mouse has passed its start-drag distance, 10 pixels
    // by default, so the first move covers 20 towards the target.
    QTest::mouseMove(vp, from + QPoint(from.x() < to.x() ? 20 : -20, 0));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
}

using FirstDrop = kxtest::AdoptedFixture<::testing::TestWithParam<bool>>;

TEST_P(FirstDrop, IsKeptAtTheNextStart) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    std::string dropped;
    {
        kxqttest::OwnView own(GetParam(), {"a", "b", "c", "d"}, 3);
        own.header->setSectionsMovable(true);
        auto columns = std::make_unique<kx::qt::HeaderAddon>(own.header, Options());
        own.view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(own.view.get()));
        Drag(*own.header, 3, 1);
        dropped = Order(*own.header);
        // A drag that moved nothing would let the comparison at the end pass without proving
        // anything.
        ASSERT_NE(dropped, "a b c d");
        QCoreApplication::processEvents();
        columns.reset(); // saves
    }
    kxqttest::OwnView again(GetParam(), {"a", "b", "c", "d"}, 3);
    again.header->setSectionsMovable(true);
    kx::qt::HeaderAddon restored(again.header, Options());
    // Lets queued work run first, so the order compared is the one that lasts.
    QCoreApplication::processEvents();
    EXPECT_EQ(Order(*again.header), dropped);
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

// The flag goes to OwnView as well as into the test name: false runs as "Table", true as "Tree".
INSTANTIATE_TEST_SUITE_P(TableAndTree, FirstDrop, ::testing::Bool(),
                         [](const auto& p_info) { return p_info.param ? "Tree" : "Table"; });

} // namespace
