// A header brought into an order: the order reached, in as few moves as one direction allows
// (a section that goes far right is one move, not one of each section it passes).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>

#include <kolvex/qt/SectionOrder.h>

namespace {

std::string Order(const QHeaderView& p_h) {
    std::string s;
    for (int v = 0; v < p_h.count(); ++v) {
        s += std::to_string(p_h.logicalIndex(v)) + (v + 1 < p_h.count() ? " " : "");
    }
    return s;
}

TEST(SectionOrder, ReachesTheOrderInFewMoves) {
    struct Case {
        const char* sWhat;
        std::vector<int> aStart; // the header's order first
        std::vector<int> aOrder;
        const char* sReached;
        int nMoves;
    };
    const Case cases[] = {
        {"as it is", {}, {0, 1, 2, 3, 4, 5}, "0 1 2 3 4 5", 0},
        {"one far right", {}, {0, 2, 3, 4, 5, 1}, "0 2 3 4 5 1", 1},
        {"one far left", {}, {5, 0, 1, 2, 3, 4}, "5 0 1 2 3 4", 1},
        {"back from a move right", {0, 2, 3, 4, 1, 5}, {0, 1, 2, 3, 4, 5}, "0 1 2 3 4 5", 1},
        {"reversed", {}, {5, 4, 3, 2, 1, 0}, "5 4 3 2 1 0", 5},
        {"the first three only", {}, {2, 0, 1}, "2 0 1 3 4 5", 1},
        {"a repeated and an absent section end the order", {}, {1, 1, 9}, "1 0 2 3 4 5", 1},
    };
    for (const Case& c : cases) {
        QStandardItemModel model(1, 6);
        QHeaderView h(Qt::Horizontal);
        h.setModel(&model);
        std::vector<int> start = c.aStart;
        if (!start.empty()) {
            kx::qt::MoveSectionsInto(h, start);
        }
        EXPECT_EQ(kx::qt::MoveSectionsInto(h, c.aOrder), c.nMoves) << c.sWhat;
        EXPECT_EQ(Order(h), c.sReached) << c.sWhat;
    }
}

} // namespace
