#pragma once
// The column list editor shared by the field chooser and the Columns page: one entry per
// model column in a list view with check boxes (ticked = shown), moved up and down, and
// written back into the model's Visible and Position.
//
// Use: LoadRowSets(model), FillColumnList() once per load; MoveSelected(-1 | +1) for the
// up and down buttons (or SwapItems directly); ApplyColumnList() on OK / Apply, into the model it was filled from.
// Entry keys are "~" followed by the column's Index. Each entry also remembers the model
// column it was made from, and ApplyColumnList writes to that column: for a model whose
// column with Index n is its n-th member this is the column the key names; for any other
// model it is still the right one, and a repeated Index gets a key of its own ("~3#2"), so
// the list always fills.
//
// A filter (SetFilter) narrows the list to the entries whose text contains it, ignoring case
// and accents; the entries filtered out keep their ticks and places, moves go among the
// entries shown, and ApplyColumnList writes every entry, shown or not.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/LColumn.h"
#include "model/LColumns.h"
#include <kolvex/listview/ListView.h>

namespace kolvex {

class ColumnListEditor {
public:
    // One row of the row tables.
    struct Row {
        std::string HeaderName;            // the column's Text
        std::string HeaderKey;             // the column's Index in decimal digits
        int32_t HeaderPos = 0;             // the column's Position
        std::shared_ptr<LColumn> oColumn;  // the column the row was made from
    };

    // The list the entries go into; it belongs to the form holding the editor and outlives it.
    explicit ColumnListEditor(kx::listview::ListView& p_lvColumns) : m_lvColumns(p_lvColumns) {}

    // Fills the row tables from the model in model order: shown columns (Visible not 0)
    // into the visible rows, sorted stably by HeaderPos; the others into the hidden rows.
    // Columns the list lacks get no row: one gone from it (Index 0), and one past its last
    // header (a keyless column waiting for a list that has it again).
    void LoadRowSets(const LColumns& p_oColumns, int32_t p_nHeaderCount = std::numeric_limits<int32_t>::max());
    // Appends the entries: the visible rows ticked, then the hidden rows unticked.
    void FillColumnList();
    // Exchanges entries source and target (1-based), tick and key going along, and selects
    // the target. A target outside 1 to the entry count does nothing.
    void SwapItems(int32_t p_nSource, int32_t p_nTarget);
    // The up (-1) and down (+1) buttons: swaps the selected entry with its neighbour; does
    // nothing without a selection.
    void MoveSelected(int32_t p_nStep);
    // The number after an entry key's first character ("~12" gives 12); error 13 when it has none.
    static int32_t KeyToIndex(const std::string& p_sKey);
    // Walks the entries top to bottom: each column's Visible from the tick; ticked ones get
    // Position 1, 2, 3 in list order, unticked ones Position 1.
    void ApplyColumnList() const;
    // The entries ticked, shown by the filter or not.
    int32_t TickedCount() const;
    // Shows only the entries whose text contains p_sText (every entry for ""); the selected
    // entry stays selected while shown.
    void SetFilter(const std::string& p_sText);
    // Entries of columns with these keys (compared without regard to case) stay ticked: filled
    // ticked, ticked again when the user unticks one, left alone by TickShown. Set before
    // FillColumnList.
    void SetLockedKeys(std::vector<std::string> p_aKeys);
    // Ticks, or unticks, every entry shown. Unticking leaves the first entry ticked when no
    // other entry is: a list keeps a column.
    void TickShown(bool p_bTicked);

    const std::vector<Row>& VisibleRows() const { return m_aVisibleRows; }
    const std::vector<Row>& HiddenRows() const { return m_aHiddenRows; }

private:
    struct Entry {
        std::string sKey;
        std::string sText;
        bool bTicked = false;
    };
    void AddEntry(const Row& p_oRow, bool p_bTicked);
    // Every entry in list order, those the list shows as it shows them now.
    std::vector<Entry> Entries() const;
    bool IsLocked(const std::string& p_sEntryKey) const;

    kx::listview::ListView& m_lvColumns;
    std::vector<Row> m_aVisibleRows;
    std::vector<Row> m_aHiddenRows;
    std::unordered_map<std::string, std::shared_ptr<LColumn>> m_mColumnOfKey; // entry key -> column
    // Set by a filter: every entry as it last stood, and the places of those the list shows.
    bool m_bFiltered = false;
    std::vector<Entry> m_aEntries;
    std::vector<size_t> m_aShownAt;
    std::vector<std::string> m_aLockedKeys;
};

} // namespace kolvex
