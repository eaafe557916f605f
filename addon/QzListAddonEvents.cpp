// The add-on's reactions to what the user does to the list's header, and to the field
// chooser's confirmation.

#include "addon/QzListAddon.h"

#include <algorithm>
#include <exception>
#include <vector>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/Variant.h>
#include <kolvex/forms/Backend.h>

namespace kolvex {

namespace {

// The catcher's events stay locked while a reaction writes to the header, so that its own
// writes raise nothing, and are unlocked again however the reaction ends: a reaction that
// fails must not leave the header silent for good.
class EventLock {
public:
    explicit EventLock(ColClickCatcher* p_pCatcher) : m_pCatcher(p_pCatcher) { Set(kx::vbTrue); }
    ~EventLock() { Set(kx::vbFalse); }
    EventLock(const EventLock&) = delete;
    EventLock& operator=(const EventLock&) = delete;

private:
    void Set(kx::VBool p_b) const {
        if (m_pCatcher != nullptr) {
            m_pCatcher->SetLockEvents(p_b);
        }
    }
    ColClickCatcher* m_pCatcher;
};

} // namespace

void QzListAddon::ColumnRightClick() {
    {
        const EventLock lock(m_oCatcher.get());
        if (m_oColumns) {
            for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
                if (auto header = HeaderOf(*col)) {
                    col->SetText(header->Text());
                    if (col->Visible() == kx::vbTrue) {
                        col->SetPosition(header->Position() - m_nHiddenCount);
                    }
                }
            }
        }
        if (m_frmPopup) {
            m_frmPopup->SetColumns(m_oColumns);
            m_frmPopup->SetPopupCancelButton(m_sPopupCancelButton);
            m_frmPopup->SetPopupCaption(m_sPopupCaption);
            m_frmPopup->SetPopupOkButton(m_sPopupOkButton);
            m_frmPopup->SetResetItem(m_bPopupResetItem);
            m_frmPopup->SetColumnItems(m_bPopupColumnItems);
            m_frmPopup->SetChooserSearch(m_bChooserSearch);
            m_frmPopup->SetAlwaysShown(AlwaysShownKeys());
            m_frmPopup->SetSizeItems(m_bPopupSizeItems);
            m_frmPopup->SetStaysOpen(m_bPopupStaysOpen);
            m_frmPopup->SetClickedColumn(m_oList ? m_oList->RightClickedColumn() : 0);
            m_frmPopup->SetHeaderCount(m_oList ? m_oList->ColumnHeaders()->Count() : 0);
        }
    }
    // The menu and the dialog run with the header's events unlocked.
    if (m_frmPopup) {
        // The popup may end the add-on (a host's KillMe from the dialog): hold the form meanwhile.
        const std::shared_ptr<frmPopup> popup = m_frmPopup;
        popup->Popup();
    }
}

void QzListAddon::ColumnResize(kx::VBool& p_bResizing) {
    const bool resizing = p_bResizing != kx::vbFalse;
    if (m_aDragStartWidths.empty() && m_oColumns) {
        for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
            m_aDragStartWidths.emplace_back(col, col->Width());
        }
    }
    if (resizing && m_bResizing != kx::vbFalse) {
        // Later steps of one resize only keep the hidden columns closed; a step that opened
        // none writes nothing.
        if (m_oColumns) {
            for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
                if (col->Visible() == kx::vbFalse) {
                    CloseHeaderOf(*col);
                }
            }
        }
        return;
    }
    if (resizing) {
        m_bResizing = kx::vbTrue;
    }
    UserChangedLayout();
    const EventLock lock(m_oCatcher.get());
    if (!m_oColumns) {
        return;
    }
    // Every shown width is read before any is taken. A header wider than a Long holds
    // (error 6) fails the resize: the model gets back the widths the resize started from, and
    // that header its old width, so that the next resize can read it.
    std::vector<std::pair<LColumn*, int32_t>> widths;
    std::vector<std::pair<LColumn*, std::shared_ptr<kx::listview::ColumnHeader>>> unread;
    std::exception_ptr failure;
    for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
        auto header = HeaderOf(*col);
        if (!header) {
            continue;
        }
        if (col->Visible() == kx::vbFalse) {
            if (header->Width() != 0.0f) {
                header->SetWidth(0.0f);
            }
            continue;
        }
        try {
            widths.emplace_back(col.get(), kx::RoundToLong(header->Width()));
        } catch (const kx::AutomationError&) {
            failure = failure ? failure : std::current_exception();
            unread.emplace_back(col.get(), std::move(header));
        }
    }
    if (failure) {
        if (m_bResizing != kx::vbFalse) {
            for (const auto& [weak, width] : m_aDragStartWidths) {
                if (const std::shared_ptr<LColumn> col = weak.lock()) {
                    col->SetWidth(width);
                }
            }
        }
        for (const auto& [col, header] : unread) {
            header->SetWidth(static_cast<float>(col->Width()));
        }
        if (!resizing) {
            m_aDragStartWidths.clear();
        }
        std::rethrow_exception(failure);
    }
    for (const auto& [col, width] : widths) {
        col->SetWidth(width);
    }
    if (!resizing) {
        HideColumnsDraggedToZero();
        m_aDragStartWidths.clear();
    }
}

void QzListAddon::HideColumnsDraggedToZero() {
    std::vector<std::pair<std::shared_ptr<LColumn>, int32_t>> closed;
    for (const auto& [weak, width] : m_aDragStartWidths) {
        std::shared_ptr<LColumn> col = weak.lock();
        auto header = col ? HeaderOf(*col) : nullptr;
        if (header && col->Visible() != kx::vbFalse && width > 0 && header->Width() == 0.0f) {
            closed.emplace_back(std::move(col), width);
        }
    }
    if (closed.empty()) {
        return;
    }
    std::vector<std::shared_ptr<LColumn>> shown;
    for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
        if (col->Visible() != kx::vbFalse && HeaderOf(*col)) {
            shown.push_back(col);
        }
    }
    for (const auto& [col, width] : closed) {
        col->SetWidth(width);
        const std::shared_ptr<LColumn>& closing = col; // a lambda may not name a structured binding (clang 14)
        const auto others = std::count_if(shown.begin(), shown.end(), [&](const auto& p_c) {
            return p_c != closing && p_c->Visible() != kx::vbFalse;
        });
        // The last shown column stays, at its width: a header needs a column to right-click.
        col->SetVisible(kx::ToVBool(others == 0 || IsAlwaysShown(*col)));
    }
    std::erase_if(shown, [](const auto& p_c) { return p_c->Visible() == kx::vbFalse; });
    std::stable_sort(shown.begin(), shown.end(), [this](const auto& p_a, const auto& p_b) {
        return HeaderOf(*p_a)->Position() < HeaderOf(*p_b)->Position();
    });
    int32_t position = 1;
    for (const std::shared_ptr<LColumn>& col : shown) {
        col->SetPosition(position++);
    }
    for (const auto& [col, width] : closed) {
        if (col->Visible() == kx::vbFalse) {
            col->SetPosition(1);
        }
    }
    // Parked as any hidden column; a width the list refuses leaves its own, as on any apply.
    ApplyAcceptedColumns();
}

void QzListAddon::CloseHeaderOf(const LColumn& p_oCol) const {
    if (auto header = HeaderOf(p_oCol); header && header->Width() != 0.0f) {
        header->SetWidth(0.0f);
    }
}

void QzListAddon::LeftMouseDown() {
    m_bResizing = kx::vbFalse;
    m_aDragStartWidths.clear();
}

void QzListAddon::ListShow() {}

void QzListAddon::ColumnDroped() {
    UserChangedLayout();
    const EventLock lock(m_oCatcher.get());
    if (!m_oColumns) {
        return;
    }
    // Hidden columns go back to the far left, whatever was dropped in front of them, the one
    // met last leftmost. A drop among the shown ones leaves them there: nothing to move.
    std::vector<std::shared_ptr<kx::listview::ColumnHeader>> hidden;
    for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
        if (col->Visible() == kx::vbFalse) {
            if (auto header = HeaderOf(*col)) {
                hidden.push_back(std::move(header));
            }
        }
    }
    bool parked = true;
    for (size_t i = 0; i < hidden.size() && parked; ++i) {
        parked = hidden[hidden.size() - 1 - i]->Position() == static_cast<int16_t>(i + 1);
    }
    if (!parked) {
        for (const auto& header : hidden) {
            header->SetPosition(1);
        }
    }
    for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
        if (col->Visible() == kx::vbTrue) {
            if (auto header = HeaderOf(*col)) {
                col->SetPosition(header->Position() - m_nHiddenCount);
            }
        }
    }
}

// The catcher never raises it; the event is part of the late-bound interface, and a caller
// that raises it ends the add-on as the list's end does.
void QzListAddon::ListDestroyed() {
    KillMe();
}

void QzListAddon::Resizing() {}

void QzListAddon::ResetColumns() {
    if (!m_oDesignedColumns) {
        return; // never attached: there is nothing designed to go back to
    }
    // A copy: the model is edited in place, the design must stay as it was.
    auto columns = std::make_shared<LColumns>();
    for (const std::shared_ptr<LColumn>& designed : *m_oDesignedColumns) {
        auto col = std::make_shared<LColumn>();
        col->SetKey(designed->Key());
        col->SetText(designed->Text());
        col->SetTag(designed->Tag());
        col->SetIndex(designed->Index());
        col->SetWidth(designed->Width());
        col->SetVisible(designed->Visible());
        col->SetPosition(designed->Position());
        columns->Append(std::move(col));
    }
    m_oColumns = std::move(columns);
    RefreshList();
}

void QzListAddon::SizeToFit(int32_t p_nIndex) {
    if (!m_oColumns || !m_oList) {
        return;
    }
    UserChangedLayout();
    const EventLock lock(m_oCatcher.get());
    for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
        auto header = HeaderOf(*col);
        if (!header || col->Visible() == kx::vbFalse || (p_nIndex != 0 && col->Index() != p_nIndex)) {
            continue; // hidden columns stay closed
        }
        const float fit = kx::forms::CurrentBackend().ColumnFitWidth(*m_oList, col->Index());
        if (fit > 0.0f) {
            header->SetWidth(fit);
            col->SetWidth(kx::RoundToLong(header->Width()));
        }
    }
    m_oList->Refresh();
}

void QzListAddon::ApplyList() {
    UserChangedLayout();
    RaiseIfRefused(ApplyAcceptedColumns());
}

void QzListAddon::RefreshList() {
    UserChangedLayout();
    // What the list refuses is reported after the save, which keeps what the user sees.
    const std::string refused = ApplyAcceptedColumns();
    if (IsKxControlInRunMode() != kx::vbFalse) {
        SaveColumns();
    }
    RaiseIfRefused(refused);
}

} // namespace kolvex
