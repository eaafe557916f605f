/*
 * Ties the list's window, headers, rows and pending changes together and turns user input into
 * state changes followed by callbacks or messages. A header action is checked, applied to the
 * header and then sent to the list's own window as WM_NOTIFY; WindowProc finds the list again
 * through a table of window handles shared by all lists. Property writes go through Changed, while
 * header and row edits also gather in m_oChanges until TakeChanges empties it. The constructor
 * enters the window in the table and the destructor takes it out before destroying the window.
 */
#include <kolvex/listview/ListView.h>

#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>
#include <kolvex/listview/internal/DeliveringNotification.h>
#include <kolvex/listview/internal/ListChanges.h>
#include <kolvex/window/Window.h>

namespace kx::listview {

namespace {
// Which list owns which window, for the lists' own window procedure.
struct ListTable {
    // Guards the map, which is shared by the lists of all threads.
    std::mutex mutex;
    std::unordered_map<int32_t, ListView*> lists;
};
ListTable& Lists() {
    static ListTable t;
    return t;
}

int16_t ViewFromVariant(const Variant& p_v) {
    if (p_v.IsString()) {
        static const std::pair<const char*, int16_t> names[] = {
            {"icon", lvwIcon}, {"smallicon", lvwSmallIcon}, {"list", lvwList}, {"report", lvwReport}};
        for (const auto& [name, value] : names) {
            // Case is ignored, so "REPORT" gives lvwReport. A string that matches no name falls
            // through to the numeric conversion, and SetView then checks the range.
            if (text::EqualsNoCase(p_v.ToString(), name)) {
                return value;
            }
        }
    }
    return p_v.ToInteger();
}
} // namespace

ListView::ListView()
    : m_oHeaders(std::make_shared<listview::ColumnHeaders>(this)),
      m_oItems(std::make_shared<listview::ListItems>(this)), m_oChanges(std::make_unique<ListChanges>()) {
    m_nHwnd = window::CreateWindow(&ListView::WindowProc);
    std::lock_guard lock(Lists().mutex);
    Lists().lists[m_nHwnd] = this;
}

ListView::~ListView() {
    {
        // The entry goes first, so a notification arriving while the window is destroyed finds no
        // list. The inner scope releases the mutex before DestroyWindow, since WindowProc locks
        // the same one.
        std::lock_guard lock(Lists().mutex);
        Lists().lists.erase(m_nHwnd);
    }
    window::DestroyWindow(m_nHwnd);
}

void ListView::SetView(int16_t p_n) {
    if (p_n < lvwIcon || p_n > lvwReport) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    m_nView = p_n;
    Changed("View");
}

void ListView::SetCheckboxes(VBool p_b) {
    m_bCheckboxes = ToVBool(p_b != 0);
    Changed("Checkboxes");
}

void ListView::Refresh() {
    ++m_nRefreshCount;
    Changed("Refresh");
}

ListChanges ListView::TakeChanges() {
    // None() has to be used here: a default ListChanges has both "all" flags set and would make
    // the next take bring everything again.
    return std::exchange(*m_oChanges, ListChanges::None());
}

void ListView::UserHeaderAction(const HeaderAction& p_oAction) {
    // Whatever reacts to the message may drop the last outside reference to the list, so this one
    // keeps it alive until the call ends.
    ObjectRef keep = weak_from_this().lock();
    HeaderNotification record;
    record.nHwndFrom = m_nHwnd;
    record.eAction = p_oAction.eAction;
    std::shared_ptr<ColumnHeader> h;
    // Column 0 leaves h empty. Resizes and drops are then ignored below, while clicks still go out
    // with column, width and position 0.
    if (p_oAction.nColumn != 0) {
        if (p_oAction.nColumn < 1 || p_oAction.nColumn > m_oHeaders->Count()) {
            return;
        }
        h = m_oHeaders->Item(p_oAction.nColumn);
    }
    switch (p_oAction.eAction) {
    case EHeaderAction::haResizing:
    case EHeaderAction::haResized:
        // NaN compares false with everything, so the test for a negative width alone would let it
        // through.
        if (!h || !std::isfinite(p_oAction.fWidth) || p_oAction.fWidth < 0.0f) {
            return;
        }
        h->SetWidth(p_oAction.fWidth);
        break;
    case EHeaderAction::haDropped:
        if (!h || p_oAction.nPosition < 1 || p_oAction.nPosition > m_oHeaders->Count()) {
            return;
        }
        h->SetPosition(p_oAction.nPosition);
        break;
    case EHeaderAction::haRightClick:
        m_nRightClicked = h ? h->Index() : 0;
        break;
    case EHeaderAction::haLeftDown:
        break;
    }
    // The values are read back from the header after the change, so the record tells what the
    // header now holds rather than what was asked for.
    if (h) {
        record.nColumn = h->Index();
        record.fWidth = h->Width();
        record.nPosition = h->Position();
    }
    // This object must live until SendMessage returns, because FindHeaderNotification knows the
    // lParam only during its lifetime. It is declared after the record and so is destroyed before
    // it.
    DeliveringNotification delivering(record);
    window::SendMessage(m_nHwnd, WM_NOTIFY, 0, delivering.LParam());
}

void ListView::UserClickItem(int32_t p_nIndex) {
    if (Enabled() == 0 || p_nIndex < 1 || p_nIndex > m_oItems->Count()) {
        return;
    }
    ObjectRef keep = weak_from_this().lock();
    SetFocus();
    auto item = m_oItems->Item(p_nIndex);
    // The selection changes before the callback, so a handler that reads SelectedItem gets the
    // clicked row.
    item->SetSelected(vbTrue);
    if (OnItemClick) {
        OnItemClick(item);
    }
}

void ListView::UserTickItem(int32_t p_nIndex, bool p_bChecked) {
    // Input for a disabled list, a list without check boxes or a row that does not exist is
    // dropped silently; testing the range here keeps Item from raising.
    if (Enabled() == 0 || m_bCheckboxes == 0 || p_nIndex < 1 || p_nIndex > m_oItems->Count()) {
        return;
    }
    std::shared_ptr<ListItem> item = m_oItems->Item(p_nIndex);
    item->SetChecked(ToVBool(p_bChecked));
    if (OnItemCheck) {
        OnItemCheck(item);
    }
}

void ListView::KeyPress(int16_t& p_nKeyAscii) {
    // The base class runs first and takes the character by reference, so a handler can set it to 0
    // and stop the toggle. 32 is the space character.
    Control::KeyPress(p_nKeyAscii);
    if (p_nKeyAscii == 32 && m_bCheckboxes != 0) {
        if (auto item = SelectedItem()) {
            item->SetChecked(ToVBool(item->Checked() == 0));
            if (OnItemCheck) {
                OnItemCheck(item);
            }
        }
    }
}

bool ListView::IsContextMenuKey(int16_t p_nKeyCode, int16_t p_nShift) {
    // The shift state must match exactly, so Ctrl+Shift+F10 does not count.
    return (p_nKeyCode == forms::vbKeyApps && p_nShift == 0) ||
           (p_nKeyCode == forms::vbKeyF10 && p_nShift == forms::vbShiftMask);
}

int32_t ListView::ContextMenuColumn() const {
    for (const auto& h : m_oHeaders->InDisplayOrder()) {
        // If the display order starts with header 3 at width 0 and then header 1 at width 1200,
        // the result is 1: the header's Index, not its display slot.
        if (h->Width() > 0.0f) {
            return h->Index();
        }
    }
    return 0;
}

void ListView::KeyDown(int16_t& p_nKeyCode, int16_t p_nShift) {
    Control::KeyDown(p_nKeyCode, p_nShift);
    if (!IsContextMenuKey(p_nKeyCode, p_nShift) || m_nView != lvwReport || Enabled() == 0) {
        return;
    }
    // Clearing the key tells the caller that it has been used.
    p_nKeyCode = 0;
    UserHeaderAction({EHeaderAction::haRightClick, ContextMenuColumn()});
}

intptr_t ListView::WindowProc(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam) {
    if (p_nMsg != WM_NOTIFY) {
        return 0;
    }
    const HeaderNotification* record = FindHeaderNotification(p_nLParam);
    // The lookup comes before any read through the pointer. A record sent for another list's
    // window is ignored, even if it reaches this one.
    if (record == nullptr || record->nHwndFrom != p_nHwnd) {
        return 0;
    }
    ListView* list = nullptr;
    {
        std::lock_guard lock(Lists().mutex);
        auto it = Lists().lists.find(p_nHwnd);
        list = it == Lists().lists.end() ? nullptr : it->second;
    }
    if (list != nullptr) {
        list->OwnNotification(*record);
    }
    return 0;
}

void ListView::OwnNotification(const HeaderNotification& p_oRecord) {
    ++m_nNotificationsHandled;
    m_eLastNotification = p_oRecord.eAction;
}

const MemberTable& ListView::Members() const {
    using B = Bind<ListView>;
    // The control's common members come first and the list's own are added to them. View uses raw
    // accessors because its setter also takes style names.
    static const MemberTable table{
        ControlMembers(),
        {
            B::Get("hwnd", &ListView::hwnd),
            B::Get("ColumnHeaders", &ListView::ColumnHeaders),
            B::Get("ListItems", &ListView::ListItems),
            B::Get("SelectedItem", &ListView::SelectedItem),
            B::Raw(
                "View",
                [](Object& o, Args a) -> Variant {
                    detail::ExpectArgs(a, 0);
                    return static_cast<ListView&>(o).View();
                },
                [](Object& o, Args a) -> Variant {
                    detail::ExpectArgs(a, 1);
                    static_cast<ListView&>(o).SetView(ViewFromVariant(a[0]));
                    return {};
                }),
            B::BoolProp("Checkboxes", &ListView::Checkboxes, &ListView::SetCheckboxes),
            B::Method("Refresh", [](ListView& l) { l.Refresh(); }),
        }};
    return table;
}

std::function<void()> ListView::DesignRestorer() {
    // The copies belong to no list, so filling them reports nothing and later edits to the live
    // rows do not alter them.
    auto headers = std::make_shared<listview::ColumnHeaders>(nullptr);
    headers->Assign(*m_oHeaders);
    auto items = std::make_shared<listview::ListItems>(nullptr);
    items->Assign(*m_oItems);
    // The function holds a plain this and may run only while the list exists. It can run
    // repeatedly, because Assign copies out of the saved collections and leaves them unchanged.
    return [this, base = Control::DesignRestorer(), headers, items, view = m_nView, checks = m_bCheckboxes] {
        base();
        m_oHeaders->Assign(*headers);
        m_oItems->Assign(*items);
        m_nView = view;
        m_bCheckboxes = checks;
        *m_oChanges = ListChanges{}; // quietly replaced: a peer must take the whole list again
        m_eLastNotification.reset();
    };
}

} // namespace kx::listview
