/*
 * Collects changed indexes until there are as many entries as headers or rows, repeats included,
 * then swaps them for one flag meaning all.
 */
#include <kolvex/listview/internal/ListChanges.h>

namespace kx::listview {

void ListChanges::Header(int32_t p_nIndex, int32_t p_nCount) {
    if (bHeadersAll) {
        return;
    }
    if (static_cast<int32_t>(aHeaders.size()) >= p_nCount) {
        bHeadersAll = true;
        aHeaders.clear();
        return;
    }
    aHeaders.push_back(p_nIndex);
}

void ListChanges::Moved(int32_t p_nIndex) {
    // Moving header 2 twice keeps 2; moving header 3 afterwards gives -1, which later moves leave
    // in place.
    nMoved = nMoved == 0 || nMoved == p_nIndex ? p_nIndex : -1;
}

void ListChanges::Item(int32_t p_nRow, int32_t p_nCount) {
    if (bItemsAll) {
        return;
    }
    if (static_cast<int32_t>(aItems.size()) >= p_nCount) {
        bItemsAll = true;
        aItems.clear();
        return;
    }
    aItems.push_back(p_nRow);
}

} // namespace kx::listview
