#pragma once
// How a list's collections tell it what changed, so that its peer brings only those headers
// and rows to the widget (ListView::TakeChanges). Only the list's own parts call these.

#include <cstdint>

namespace kx::listview {

class ListView;

class ListChangeRecorder {
public:
    // All of the headers, or one header (by Index), the display order (the header that
    // moved), one row (by position), every row, or which row is selected.
    static void HeadersChanged(ListView& p_lv);
    static void HeaderChanged(ListView& p_lv, int32_t p_nIndex);
    static void HeaderMoved(ListView& p_lv, int32_t p_nIndex);
    static void ItemChanged(ListView& p_lv, int32_t p_nRow);
    static void ItemsReplaced(ListView& p_lv);
    static void SelectionChanged(ListView& p_lv);
};

} // namespace kx::listview
