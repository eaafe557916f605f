#pragma once
// What the program changed in a list's headers and rows since the list's peer last took the
// record, so that a peer brings only those headers and rows to its widget rather than the
// whole list on every write. A record nobody takes (no peer, or one that has no widget)
// stays small: past one entry per header or row it stands for "everything".

#include <cstdint>
#include <vector>

namespace kx::listview {

struct ListChanges {
    // Every header (and with it every row, whose columns follow the headers): headers were
    // added or the whole collection was replaced.
    bool bHeadersAll = true;
    std::vector<int32_t> aHeaders; // Index of each header whose text, width, icon or alignment changed
    // The display order: 0 unchanged, else the Index of the one header that moved; -1 when
    // more than one did.
    int32_t nMoved = 0;
    bool bItemsAll = true;       // every row (the rows replaced, or the check boxes switched)
    std::vector<int32_t> aItems; // position of each row added or changed
    bool bSelection = false;     // which row is selected changed

    static ListChanges None() {
        ListChanges c;
        c.bHeadersAll = false;
        c.bItemsAll = false;
        return c;
    }
    void Header(int32_t p_nIndex, int32_t p_nCount);
    void Moved(int32_t p_nIndex);
    void Item(int32_t p_nRow, int32_t p_nCount);
};

} // namespace kx::listview
