#include "addon/ColumnListEditor.h"

#include <algorithm>

#include "platform/automation/AutomationError.h"
#include "platform/automation/NumberText.h"

namespace kolvex {

void ColumnListEditor::LoadRowSets(const LColumns& p_oColumns) {
    m_aVisibleRows.clear();
    m_aHiddenRows.clear();
    for (const std::shared_ptr<LColumn>& col : p_oColumns) {
        if (col->Index() == 0) {
            continue; // a column the list no longer has: nothing to tick or move
        }
        Row row{col->Text(), std::to_string(col->Index()), col->Position(), col};
        (col->Visible() != kx::vbFalse ? m_aVisibleRows : m_aHiddenRows).push_back(std::move(row));
    }
    // Stable: shown columns sharing a Position keep their model order.
    std::stable_sort(m_aVisibleRows.begin(), m_aVisibleRows.end(),
                     [](const Row& p_a, const Row& p_b) { return p_a.HeaderPos < p_b.HeaderPos; });
}

void ColumnListEditor::FillColumnList() {
    m_mColumnOfKey.clear();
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
    for (int32_t n = 2; m_mColumnOfKey.contains(key); ++n) {
        key = "~" + p_oRow.HeaderKey + "#" + std::to_string(n);
    }
    std::shared_ptr<kx::listview::ListItem> item = m_lvColumns.ListItems()->Add(key, p_oRow.HeaderName);
    item->SetChecked(p_bTicked ? kx::vbTrue : kx::vbFalse);
    m_mColumnOfKey.emplace(key, p_oRow.oColumn);
}

void ColumnListEditor::SwapItems(int32_t p_nSource, int32_t p_nTarget) {
    const std::shared_ptr<kx::listview::ListItems>& items = m_lvColumns.ListItems();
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
    target->SetKey("~" + source->Key());
    target->SetChecked(source->Checked());
    source->SetChecked(ticked);
    source->SetKey(key);
    source->SetText(text);
    target->SetKey(target->Key().substr(1));

    if (std::shared_ptr<kx::listview::ListItem> selected = items->Selected()) {
        selected->SetSelected(kx::vbFalse);
    }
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
    if (p_sKey.empty()) {
        kx::RaiseRunTime(kx::rteTypeMismatch);
    }
    std::string number = p_sKey.substr(1);
    number = number.substr(0, number.find('#'));
    return kx::TextToLong(number);
}

int32_t ColumnListEditor::TickedCount() const {
    int32_t ticked = 0;
    for (const std::shared_ptr<kx::listview::ListItem>& item : *m_lvColumns.ListItems()) {
        ticked += item->Checked() != kx::vbFalse ? 1 : 0;
    }
    return ticked;
}

void ColumnListEditor::ApplyColumnList() const {
    int32_t counter = 1;
    for (const std::shared_ptr<kx::listview::ListItem>& item : *m_lvColumns.ListItems()) {
        auto found = m_mColumnOfKey.find(item->Key());
        if (found == m_mColumnOfKey.end()) {
            continue; // an entry the editor did not make
        }
        LColumn& col = *found->second;
        col.SetVisible(item->Checked() != kx::vbFalse ? kx::vbTrue : kx::vbFalse);
        if (col.Visible() != kx::vbFalse) {
            col.SetPosition(counter);
            ++counter;
        } else {
            col.SetPosition(1);
        }
    }
}

} // namespace kolvex
