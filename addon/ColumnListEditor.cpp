/*
 * Puts a model's columns into a list view as ticked or unticked entries and writes the user's
 * ticks and order back into the model. Columns pass from the row tables into list items, and a map
 * from item key to column leads back to the model. Without a filter the list view itself holds the
 * current state; with one, a saved copy of the entries does, and Entries merges the rows on show
 * into it. Counting, filtering and applying read through Entries, so they work alike in both
 * cases.
 */
#include "addon/ColumnListEditor.h"

#include <algorithm>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>
#include <kolvex/automation/NumberText.h>

namespace kolvex {

void ColumnListEditor::LoadRowSets(const LColumns& p_oColumns, int32_t p_nHeaderCount) {
    m_aVisibleRows.clear();
    m_aHiddenRows.clear();
    for (const std::shared_ptr<LColumn>& col : p_oColumns) {
        if (col->Index() < 1 || col->Index() > p_nHeaderCount) {
            continue; // a column the list does not have: nothing to tick or move
        }
        // The row shares ownership of its column, so the column stays alive for ApplyColumnList
        // even if the model drops it meanwhile.
        Row row{col->Text(), std::to_string(col->Index()), col->Position(), col};
        (col->Visible() != kx::vbFalse ? m_aVisibleRows : m_aHiddenRows).push_back(std::move(row));
    }
    // Stable: shown columns sharing a Position keep their model order.
    std::stable_sort(m_aVisibleRows.begin(), m_aVisibleRows.end(),
                     [](const Row& p_a, const Row& p_b) { return p_a.HeaderPos < p_b.HeaderPos; });
}

void ColumnListEditor::FillColumnList() {
    m_mColumnOfKey.clear();
    // With the flag off, Entries reads the list view directly and ignores the places saved by an
    // earlier filter.
    m_bFiltered = false;
    for (const Row& row : m_aVisibleRows) {
        AddEntry(row, true);
    }
    for (const Row& row : m_aHiddenRows) {
        AddEntry(row, false);
    }
}

void ColumnListEditor::AddEntry(const Row& p_oRow, bool p_bTicked) {
    // Keys are unique while Index values are; a repeated Index gets a numbered key of its
    // own rather than failing the fill. No such key begins with "~~", the mark SwapItems
    // uses for a moment.
    std::string key = "~" + p_oRow.HeaderKey;
    // Three columns with Index 3 get "~3", "~3#2" and "~3#3".
    for (int32_t n = 2; m_mColumnOfKey.contains(key); ++n) {
        key = "~" + p_oRow.HeaderKey + "#" + std::to_string(n);
    }
    std::shared_ptr<kx::listview::ListItem> item = m_lvColumns.ListItems()->Add(key, p_oRow.HeaderName);
    // The map entry must exist before the tick is set, because IsLocked finds the column through
    // it.
    m_mColumnOfKey.emplace(key, p_oRow.oColumn);
    item->SetChecked(kx::ToVBool(p_bTicked || IsLocked(key)));
}

void ColumnListEditor::SetLockedKeys(std::vector<std::string> p_aKeys) {
    m_aLockedKeys = std::move(p_aKeys);
    if (m_aLockedKeys.empty()) {
        return;
    }
    m_lvColumns.OnItemCheck = [this](const std::shared_ptr<kx::listview::ListItem>& p_oItem) {
        // Ticking again from inside the handler cannot loop: the item is ticked by then, so this
        // condition fails.
        if (p_oItem->Checked() == kx::vbFalse && IsLocked(p_oItem->Key())) {
            p_oItem->SetChecked(kx::vbTrue);
        }
    };
}

// Locked keys are the model's column keys, not the "~" entry keys, so the entry is first traced to
// its column. An entry missing from the map counts as not locked.
bool ColumnListEditor::IsLocked(const std::string& p_sEntryKey) const {
    auto found = m_mColumnOfKey.find(p_sEntryKey);
    return found != m_mColumnOfKey.end() && kx::text::HoldsNoCase(m_aLockedKeys, found->second->Key());
}

void ColumnListEditor::SwapItems(int32_t p_nSource, int32_t p_nTarget) {
    const std::shared_ptr<kx::listview::ListItems>& items = m_lvColumns.ListItems();
    // Only the target is checked here; p_nSource must already be a valid item index. Moving the
    // first entry up gives target 0 and ends here.
    if (p_nTarget > items->Count() || p_nTarget < 1) {
        return;
    }
    std::shared_ptr<kx::listview::ListItem> source = items->Item(p_nSource);
    std::shared_ptr<kx::listview::ListItem> target = items->Item(p_nTarget);
    const std::string text = target->Text();
    const std::string key = target->Key();
    const kx::VBool ticked = target->Checked();

    // The target carries "~" + the source's key for a moment, a key no other entry has,
    // so every key stays unique at every step.
    target->SetText(source->Text());
    // With source "~2" and target "~5", the target becomes "~~2", the source takes "~5", and the
    // target then drops one "~" to become "~2".
    target->SetKey("~" + source->Key());
    target->SetChecked(source->Checked());
    source->SetChecked(ticked);
    source->SetKey(key);
    source->SetText(text);
    target->SetKey(target->Key().substr(1));

    if (std::shared_ptr<kx::listview::ListItem> selected = items->Selected()) {
        selected->SetSelected(kx::vbFalse);
    }
    // The selection follows the moved entry, so pressing the same button again moves the same
    // column on.
    target->SetSelected(kx::vbTrue);
}

void ColumnListEditor::MoveSelected(int32_t p_nStep) {
    std::shared_ptr<kx::listview::ListItem> selected = m_lvColumns.ListItems()->Selected();
    if (!selected) {
        return;
    }
    const int32_t source = selected->Index();
    SwapItems(source, source + p_nStep);
}

int32_t ColumnListEditor::KeyToIndex(const std::string& p_sKey) {
    // Without this check substr(1) would throw std::out_of_range on an empty key instead of an
    // automation error.
    if (p_sKey.empty()) {
        kx::RaiseRunTime(kx::rteTypeMismatch);
    }
    std::string number = p_sKey.substr(1);
    // Drops the suffix of a repeated Index: "~3#2" gives "3". Without a '#', find returns npos and
    // the whole text stays.
    number = number.substr(0, number.find('#'));
    return kx::TextToLong(number);
}

std::vector<ColumnListEditor::Entry> ColumnListEditor::Entries() const {
    std::vector<Entry> entries;
    if (!m_bFiltered) {
        for (const std::shared_ptr<kx::listview::ListItem>& item : *m_lvColumns.ListItems()) {
            entries.push_back({item->Key(), item->Text(), item->Checked() != kx::vbFalse});
        }
        return entries;
    }
    entries = m_aEntries;
    // The list's rows fill the places of the entries it shows, in its order: a move among
    // them moves them among those places.
    size_t row = 0;
    for (const std::shared_ptr<kx::listview::ListItem>& item : *m_lvColumns.ListItems()) {
        if (row == m_aShownAt.size()) {
            break;
        }
        // If the filter shows B and D of A B C D, the places are 1 and 3; after the two are
        // swapped, the result is A D C B.
        entries[m_aShownAt[row++]] = {item->Key(), item->Text(), item->Checked() != kx::vbFalse};
    }
    return entries;
}

void ColumnListEditor::SetFilter(const std::string& p_sText) {
    // The state must be taken before the list is cleared, since the ticks and order of the rows on
    // show are held there. An earlier filter is still in force at this point, so its hidden
    // entries are merged in as well.
    m_aEntries = Entries();
    m_bFiltered = true;
    const std::shared_ptr<kx::listview::ListItem> selected = m_lvColumns.ListItems()->Selected();
    const std::string selectedKey = selected ? selected->Key() : std::string();
    m_lvColumns.ListItems()->Clear();
    m_aShownAt.clear();
    const std::string part = kx::text::FoldForSearch(p_sText); // once, not for every entry
    for (size_t i = 0; i < m_aEntries.size(); ++i) {
        const Entry& entry = m_aEntries[i];
        // An empty search text is found at the start of any text, so clearing the search shows the
        // full list while m_bFiltered stays on.
        if (kx::text::FoldForSearch(entry.sText).find(part) == std::string::npos) {
            continue;
        }
        std::shared_ptr<kx::listview::ListItem> item = m_lvColumns.ListItems()->Add(entry.sKey, entry.sText);
        item->SetChecked(kx::ToVBool(entry.bTicked));
        if (!selectedKey.empty() && entry.sKey == selectedKey) {
            item->SetSelected(kx::vbTrue);
        }
        m_aShownAt.push_back(i);
    }
}

void ColumnListEditor::TickShown(bool p_bTicked) {
    for (const std::shared_ptr<kx::listview::ListItem>& item : *m_lvColumns.ListItems()) {
        item->SetChecked(kx::ToVBool(p_bTicked || IsLocked(item->Key())));
    }
    // TickedCount includes entries the filter hides, so one tick among those is enough. The count
    // check also ensures that m_aShownAt has a front element below.
    if (p_bTicked || TickedCount() > 0 || m_lvColumns.ListItems()->Count() == 0) {
        return;
    }
    // Place 0 on show means that row 1 of the list is the first entry overall.
    if (!m_bFiltered || m_aShownAt.front() == 0) {
        m_lvColumns.ListItems()->Item(1)->SetChecked(kx::vbTrue);
    } else {
        m_aEntries.front().bTicked = true; // filtered out: ticked where it waits
    }
}

int32_t ColumnListEditor::TickedCount() const {
    const std::vector<Entry> entries = Entries();
    return static_cast<int32_t>(std::count_if(entries.begin(), entries.end(), [](const Entry& p_e) { return p_e.bTicked; }));
}

void ColumnListEditor::ApplyColumnList() const {
    int32_t counter = 1;
    for (const Entry& entry : Entries()) {
        auto found = m_mColumnOfKey.find(entry.sKey);
        if (found == m_mColumnOfKey.end()) {
            continue; // an entry the editor did not make
        }
        LColumn& col = *found->second;
        col.SetVisible(kx::ToVBool(entry.bTicked));
        // The counter advances for visible columns only: ticked, unticked, ticked gives Positions
        // 1, 1, 2.
        if (col.Visible() != kx::vbFalse) {
            col.SetPosition(counter);
            ++counter;
        } else {
            col.SetPosition(1);
        }
    }
}

} // namespace kolvex
