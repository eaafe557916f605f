#pragma once
// The add-on's hidden holder of the header's popup menu: the item that opens the field
// chooser on the add-on's own column collection, and RefreshList when the user confirmed it.
// Two settings, both off unless the add-on turns them on, add items: a checkable item per
// column above it (choosing one shows or hides that column at once, then RefreshList), and
// "Reset Columns" after it (ResetColumns). The form itself is never shown.

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/LColumns.h"
#include <kolvex/automation/EventSource.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/Menu.h>

namespace kolvex {

class frmPopup : public kx::forms::Form {
public:
    struct Events {
        // The field chooser was closed without cancelling.
        virtual void RefreshList() = 0;
        // "Reset Columns" was chosen: the list's designed columns are wanted back.
        virtual void ResetColumns() {}
        // A column item was chosen in a menu that stays open: the list shows the change at
        // once; RefreshList follows once when the menu closes.
        virtual void ApplyList() {}
        // "Size Column to Fit" (the column with that Index) or "Size All Columns to Fit" (0).
        virtual void SizeToFit(int32_t p_nIndex) { (void)p_nIndex; }

    protected:
        ~Events() = default;
    };

    frmPopup();

    // The add-on's model, handed over by reference before each popup.
    const std::shared_ptr<LColumns>& Columns() const { return m_oColumns; }
    void SetColumns(std::shared_ptr<LColumns> p_oColumns) { m_oColumns = std::move(p_oColumns); }
    const std::string& PopupCaption() const { return m_sPopupCaption; }
    void SetPopupCaption(std::string p_s) { m_sPopupCaption = std::move(p_s); }
    const std::string& PopupCancelButton() const { return m_sPopupCancelButton; }
    void SetPopupCancelButton(std::string p_s) { m_sPopupCancelButton = std::move(p_s); }
    const std::string& PopupOkButton() const { return m_sPopupOkButton; }
    void SetPopupOkButton(std::string p_s) { m_sPopupOkButton = std::move(p_s); }
    // "Reset Columns" after the field chooser's item.
    kx::VBool ResetItem() const { return m_bResetItem; }
    void SetResetItem(kx::VBool p_b) { m_bResetItem = kx::ToVBool(p_b != kx::vbFalse); }
    // A checkable item per column above it. Only columns whose Index is 1 to HeaderCount,
    // the list's own, are listed.
    kx::VBool ColumnItems() const { return m_bColumnItems; }
    void SetColumnItems(kx::VBool p_b) { m_bColumnItems = kx::ToVBool(p_b != kx::vbFalse); }
    // "Size Column to Fit" and "Size All Columns to Fit" after the field chooser's item; the
    // first for the column ClickedColumn (Index; 0 beside the headers, then disabled).
    kx::VBool SizeItems() const { return m_bSizeItems; }
    void SetSizeItems(kx::VBool p_b) { m_bSizeItems = kx::ToVBool(p_b != kx::vbFalse); }
    int32_t ClickedColumn() const { return m_nClickedColumn; }
    void SetClickedColumn(int32_t p_n) { m_nClickedColumn = p_n; }
    // Choosing a column item leaves the menu open for the next choice (ApplyList at each,
    // RefreshList once when it closes).
    kx::VBool StaysOpen() const { return m_bStaysOpen; }
    void SetStaysOpen(kx::VBool p_b) { m_bStaysOpen = kx::ToVBool(p_b != kx::vbFalse); }
    // The field chooser opens with its search box.
    kx::VBool ChooserSearch() const { return m_bChooserSearch; }
    void SetChooserSearch(kx::VBool p_b) { m_bChooserSearch = kx::ToVBool(p_b != kx::vbFalse); }
    // Keys of columns the user may not hide: their items ticked and disabled, their entries
    // in the field chooser ticked.
    void SetAlwaysShown(std::vector<std::string> p_aKeys) { m_aAlwaysShown = std::move(p_aKeys); }
    int32_t HeaderCount() const { return m_nHeaderCount; }
    void SetHeaderCount(int32_t p_n) { m_nHeaderCount = p_n; }

    // Shows mnListPopUp at the mouse pointer and returns when it has closed; its items are
    // made afresh for each popup from the settings and Columns. A non-empty
    // PopupCaption names the item first; an empty one leaves the item as it last was.
    // Choosing the item shows a new field chooser modally on Columns, with the non-empty
    // texts as its caption and button captions, and raises RefreshList unless cancelled.
    void Popup();

    const std::shared_ptr<kx::forms::Menu>& mnListPopUp() const { return m_mnListPopUp; }
    const std::shared_ptr<kx::forms::Menu>& miFieldChooser() const { return m_miFieldChooser; }
    const std::shared_ptr<kx::forms::Menu>& miResetColumns() const { return m_miResetColumns; }

    void SetEventSink(Events* p_pSink) { m_oEvents.SetEventSink(p_pSink); }
    Events* EventSink() const { return m_oEvents.EventSink(); }

    static const kx::MemberTable& ClassMembers();

protected:
    const kx::MemberTable& Members() const override { return ClassMembers(); }

private:
    void miFieldChooser_Click();
    // Shows the hidden column, or hides the shown one, renumbering the shown ones' Position
    // in display order as the field chooser's OK does; then RefreshList.
    void ToggleColumn(const std::shared_ptr<LColumn>& p_oColumn);
    std::vector<std::shared_ptr<LColumn>> ListedColumns() const;
    bool IsAlwaysShown(const LColumn& p_oColumn) const;
    // Each column item ticked while its column is shown; the last shown one, and one always
    // shown, disabled.
    void UpdateColumnItems();

    std::shared_ptr<LColumns> m_oColumns;
    std::string m_sPopupCaption;
    std::string m_sPopupCancelButton;
    std::string m_sPopupOkButton;
    std::shared_ptr<kx::forms::Menu> m_mnListPopUp;
    std::shared_ptr<kx::forms::Menu> m_miFieldChooser;
    std::shared_ptr<kx::forms::Menu> m_miResetColumns;
    std::shared_ptr<kx::forms::Menu> m_miColumnsLine;
    kx::VBool m_bResetItem = kx::vbFalse;
    kx::VBool m_bColumnItems = kx::vbFalse;
    kx::VBool m_bChooserSearch = kx::vbFalse;
    kx::VBool m_bSizeItems = kx::vbFalse;
    kx::VBool m_bStaysOpen = kx::vbFalse;
    bool m_bToggled = false; // a column item was chosen in the menu shown now
    // The column items of the menu shown now, with their columns.
    std::vector<std::pair<std::shared_ptr<kx::forms::Menu>, std::weak_ptr<LColumn>>> m_aColumnItems;
    int32_t m_nClickedColumn = 0;
    std::shared_ptr<kx::forms::Menu> m_miSizeColumn;
    std::shared_ptr<kx::forms::Menu> m_miSizeAll;
    std::vector<std::string> m_aAlwaysShown;
    int32_t m_nHeaderCount = std::numeric_limits<int32_t>::max(); // unset: every column the model has
    kx::EventSource<Events> m_oEvents;
};

} // namespace kolvex
