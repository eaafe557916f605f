/*
 * Builds a popup menu for a list's column headers and carries out what is chosen in it. Each call
 * of Popup assembles the items from the current settings and model, shows the menu and waits for
 * it to close. A column item changes the model directly through ToggleColumn, while the chooser
 * item hands the same model to a modal dialog. The form does not touch the list itself: it reports
 * to the event sink, which may be absent, so it is tested before each call. When the menu stays
 * open, the sink is told to apply each change at once and to refresh only after the menu closes.
 */
#include "addon/frmPopup.h"

#include <algorithm>
#include <utility>

#include "addon/frmFieldChooser.h"
#include <kolvex/automation/CaseFold.h>

namespace kolvex {

// Only the field chooser item is added to the menu here. The others are created on their own and
// kept as members, and Popup puts them in when their setting is on.
frmPopup::frmPopup() : Form("frmPopup") {
    SetCaption("Temporary");
    m_mnListPopUp = AddMenu("mnListPopUp", "mnListPopUp");
    m_miFieldChooser = m_mnListPopUp->AddItem("miFieldChooser", "Field Chooser...");
    m_miFieldChooser->OnClick = [this] { miFieldChooser_Click(); };
    m_miResetColumns = std::make_shared<kx::forms::Menu>(this, "miResetColumns", "Reset Columns");
    m_miResetColumns->OnClick = [this] {
        if (Events* sink = m_oEvents.EventSink()) {
            sink->ResetColumns();
        }
    };
    m_miColumnsLine = std::make_shared<kx::forms::Menu>(this, "miColumnsLine", "-");
    m_miSizeColumn = std::make_shared<kx::forms::Menu>(this, "miSizeColumn", "Size Column to Fit");
    m_miSizeColumn->OnClick = [this] {
        if (Events* sink = m_oEvents.EventSink()) {
            sink->SizeToFit(m_nClickedColumn);
        }
    };
    m_miSizeAll = std::make_shared<kx::forms::Menu>(this, "miSizeAll", "Size All Columns to Fit");
    m_miSizeAll->OnClick = [this] {
        if (Events* sink = m_oEvents.EventSink()) {
            // 0 stands for all columns, as column indexes start at 1.
            sink->SizeToFit(0);
        }
    };
}

// Returns the columns that have a header, in the model's order and not by Position. With a header
// count of 5, columns with Index 1 to 5 are kept, and 0 or 6 is skipped. Without a model the
// result is empty.
std::vector<std::shared_ptr<LColumn>> frmPopup::ListedColumns() const {
    std::vector<std::shared_ptr<LColumn>> listed;
    if (m_oColumns) {
        for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
            // A column the list lacks (one gone from it has Index 0) has nothing to show.
            if (col->Index() >= 1 && col->Index() <= m_nHeaderCount) {
                listed.push_back(col);
            }
        }
    }
    return listed;
}

// UpdateColumnItems and ToggleColumn both ask here, so an item that is disabled is also one whose
// hiding would be refused.
bool frmPopup::IsAlwaysShown(const LColumn& p_oColumn) const {
    return kx::text::HoldsNoCase(m_aAlwaysShown, p_oColumn.Key());
}

void frmPopup::Popup() {
    if (!m_sPopupCaption.empty()) {
        m_miFieldChooser->SetCaption(m_sPopupCaption);
    }
    std::vector<std::shared_ptr<kx::forms::Menu>> items;
    // Both describe one showing of the menu, so they start afresh with each popup.
    m_aColumnItems.clear();
    m_bToggled = false;
    if (m_bColumnItems != kx::vbFalse) {
        for (const std::shared_ptr<LColumn>& col : ListedColumns()) {
            auto item = std::make_shared<kx::forms::Menu>(this, "miColumn" + std::to_string(col->Index()), col->Text());
            item->SetCheckable(true);
            item->SetKeepsMenuOpen(m_bStaysOpen != kx::vbFalse);
            // The item holds its column weakly: if the column goes away while the menu is open,
            // the click does nothing and the menu does not keep it alive.
            item->OnClick = [this, weak = std::weak_ptr<LColumn>(col)] {
                if (std::shared_ptr<LColumn> c = weak.lock()) {
                    ToggleColumn(c);
                }
            };
            m_aColumnItems.emplace_back(item, col);
            items.push_back(std::move(item));
        }
        UpdateColumnItems();
        if (!items.empty()) {
            items.push_back(m_miColumnsLine);
        }
    }
    items.push_back(m_miFieldChooser);
    if (m_bResetItem != kx::vbFalse) {
        items.push_back(m_miResetColumns);
    }
    if (m_bSizeItems != kx::vbFalse) {
        // With a header count of 5, a clicked column of 1 to 5 enables the item; 0 or 6 disables
        // it.
        m_miSizeColumn->SetEnabled(m_nClickedColumn >= 1 && m_nClickedColumn <= m_nHeaderCount ? kx::vbTrue
                                                                                                : kx::vbFalse);
        items.push_back(m_miSizeColumn);
        items.push_back(m_miSizeAll);
    }
    m_mnListPopUp->SetItems(std::move(items));
    PopupMenu(*m_mnListPopUp);
    m_aColumnItems.clear();
    // The choices made in a menu that stayed open are saved once, now it has closed.
    if (std::exchange(m_bToggled, false)) {
        if (Events* sink = m_oEvents.EventSink()) {
            sink->RefreshList();
        }
    }
}

// Counts the shown columns first, because whether an item can be unticked depends on all of them.
// With one of three shown, that item is ticked and disabled and the other two stay enabled. An
// item whose column is gone ends up unticked and disabled.
void frmPopup::UpdateColumnItems() {
    const auto shown = std::count_if(m_aColumnItems.begin(), m_aColumnItems.end(), [](const auto& p_e) {
        const std::shared_ptr<LColumn> col = p_e.second.lock();
        return col && col->Visible() != kx::vbFalse;
    });
    for (const auto& [item, weak] : m_aColumnItems) {
        const std::shared_ptr<LColumn> col = weak.lock();
        const bool isShown = col && col->Visible() != kx::vbFalse;
        item->SetChecked(kx::ToVBool(isShown));
        // A header with no shown column would leave nothing to right-click.
        item->SetEnabled(kx::ToVBool(col && !(isShown && (shown == 1 || IsAlwaysShown(*col)))));
    }
}

// Shows or hides one column and renumbers the rest without gaps. With A, B and C at 1, 2 and 3,
// hiding B gives A 1 and C 2; showing B again puts it last, at 3. The column itself is left out of
// the collected ones, so an empty collection means no other column is shown.
void frmPopup::ToggleColumn(const std::shared_ptr<LColumn>& p_oColumn) {
    std::vector<std::shared_ptr<LColumn>> shown;
    for (const std::shared_ptr<LColumn>& col : ListedColumns()) {
        if (col->Visible() != kx::vbFalse && col != p_oColumn) {
            shown.push_back(col);
        }
    }
    const bool show = p_oColumn->Visible() == kx::vbFalse;
    if (!show && (shown.empty() || IsAlwaysShown(*p_oColumn))) {
        return; // the last shown column stays, and so does one that always does
    }
    // A stable sort keeps columns with equal positions in the model's order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& p_a, const auto& p_b) { return p_a->Position() < p_b->Position(); });
    int32_t position = 1;
    for (const std::shared_ptr<LColumn>& col : shown) {
        col->SetVisible(kx::vbTrue);
        col->SetPosition(position++);
    }
    // As the field chooser's OK gives them: a column shown comes last, a hidden one gets 1.
    p_oColumn->SetVisible(kx::ToVBool(show));
    // After the loop, position is one more than the number of other shown columns, which is the
    // next free place.
    p_oColumn->SetPosition(show ? position : 1);
    if (m_bStaysOpen != kx::vbFalse) {
        m_bToggled = true;
        UpdateColumnItems();
        if (Events* sink = m_oEvents.EventSink()) {
            sink->ApplyList();
        }
        return;
    }
    if (Events* sink = m_oEvents.EventSink()) {
        sink->RefreshList();
    }
}

// The settings go in before Show, as the dialog reads them when it loads. Empty texts leave the
// dialog's own captions in place.
void frmPopup::miFieldChooser_Click() {
    // A dialog serves one use: a fresh one per click, released when this returns.
    auto dlg = std::make_shared<frmFieldChooser>();
    dlg->SetColumns(m_oColumns);
    dlg->SetHeaderCount(m_nHeaderCount);
    dlg->SetSearchBox(m_bChooserSearch);
    dlg->SetAlwaysShown(m_aAlwaysShown);
    if (!m_sPopupCaption.empty()) {
        dlg->SetCaption(m_sPopupCaption);
    }
    if (!m_sPopupCancelButton.empty()) {
        dlg->btCancel->SetCaption(m_sPopupCancelButton);
    }
    if (!m_sPopupOkButton.empty()) {
        dlg->btOk->SetCaption(m_sPopupOkButton);
    }
    // Show returns once the dialog has closed; the local pointer still holds the form, so its flag
    // can be read afterwards.
    dlg->Show(kx::forms::vbModal);
    if (dlg->IsCancaled() == kx::vbFalse) {
        if (Events* sink = m_oEvents.EventSink()) {
            sink->RefreshList();
        }
    }
}

// Built once, on the first call. The settings for the extra menu items, such as ColumnItems and
// StaysOpen, have no entry here and are set from C++.
const kx::MemberTable& frmPopup::ClassMembers() {
    using B = kx::Bind<frmPopup>;
    static const kx::MemberTable table(
        FormMembers(),
        {
            B::Prop("Columns", &frmPopup::Columns, &frmPopup::SetColumns).Params(" As LColumns"),
            B::Prop("PopupCaption", &frmPopup::PopupCaption, &frmPopup::SetPopupCaption).Params(" As String"),
            B::Prop("PopupCancelButton", &frmPopup::PopupCancelButton, &frmPopup::SetPopupCancelButton)
                .Params(" As String"),
            B::Prop("PopupOkButton", &frmPopup::PopupOkButton, &frmPopup::SetPopupOkButton)
                .Params(" As String"),
            B::Method("Popup", &frmPopup::Popup).Params("()"),
        });
    return table;
}

} // namespace kolvex
