#include <kolvex/qt/SectionOrder.h>

#include <algorithm>

#include <kolvex/listview/ColumnHeaders.h>

namespace kx::qt {

namespace {

// The moves of one direction, each (from, to) in visual indices, worked out on a copy of the
// header's order. From the left, slot i takes its section, the slots before it already
// placed; from the right, the same from the last slot down.
std::vector<std::pair<int, int>> Plan(std::vector<int> p_aShown, const std::vector<int>& p_aOrder,
                                      int p_nPlaced, bool p_bFromLeft) {
    std::vector<std::pair<int, int>> moves;
    for (int k = 0; k < p_nPlaced; ++k) {
        const int slot = p_bFromLeft ? k : p_nPlaced - 1 - k;
        const auto at = std::find(p_aShown.begin(), p_aShown.end(), p_aOrder[static_cast<size_t>(slot)]);
        const int from = static_cast<int>(at - p_aShown.begin());
        // From the right a section left of the placed ones only; from the left, right of them.
        if (from == slot || at == p_aShown.end() || (p_bFromLeft ? from < slot : from > slot)) {
            continue;
        }
        const int logical = *at;
        p_aShown.erase(at);
        p_aShown.insert(p_aShown.begin() + slot, logical);
        moves.emplace_back(from, slot);
    }
    return moves;
}

} // namespace

int MoveSectionsInto(QHeaderView& p_h, const std::vector<int>& p_aOrder) {
    const int count = p_h.count();
    std::vector<int> shown(static_cast<size_t>(std::max(0, count)));
    for (int v = 0; v < count; ++v) {
        shown[static_cast<size_t>(v)] = p_h.logicalIndex(v);
    }
    // Only an order of distinct sections of this header can be reached slot by slot.
    std::vector<int> order;
    std::vector<bool> seen(shown.size(), false);
    for (const int l : p_aOrder) {
        if (l < 0 || l >= count || seen[static_cast<size_t>(l)] || order.size() == shown.size()) {
            break;
        }
        seen[static_cast<size_t>(l)] = true;
        order.push_back(l);
    }
    const int placed = static_cast<int>(order.size());
    // From the right only when the order names every section: else the slots after it are free.
    auto moves = Plan(shown, order, placed, true);
    if (placed == count && !moves.empty()) {
        auto fromRight = Plan(shown, order, placed, false);
        if (fromRight.size() < moves.size()) {
            moves = std::move(fromRight);
        }
    }
    for (const auto& [from, to] : moves) {
        p_h.moveSection(from, to);
    }
    return static_cast<int>(moves.size());
}

int MoveSectionsInto(QHeaderView& p_h, const listview::ColumnHeaders& p_oHeaders) {
    std::vector<int> order;
    for (const auto& h : p_oHeaders.InDisplayOrder()) {
        order.push_back(h->Index() - 1);
    }
    return MoveSectionsInto(p_h, order);
}

} // namespace kx::qt
