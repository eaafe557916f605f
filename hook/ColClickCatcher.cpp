#include "hook/ColClickCatcher.h"

#include <array>

#include "hook/MSubclass.h"
#include "model/Registry.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/listview/HeaderNotification.h>
#include <kolvex/window/Window.h>

namespace kolvex {

namespace {

using E = ColClickCatcher::EEvent;
constexpr int32_t kAny = ColClickCatcher::kAnyLevel;
// The value does not fit a signed 32-bit integer as written; the cast keeps its bits and makes it
// negative.
constexpr int32_t kHkeyLocalMachine = static_cast<int32_t>(0x80000002u);
// The dispatcher's "Message already handled by another class": raised after it counted the call.
constexpr int32_t kAlreadyHandled = static_cast<int32_t>(0x80040000u | 13082u);

// Where the header's notification records arrive on the systems the catcher knows.
// clang-format off
constexpr std::array<ColClickCatcher::AddressEntry, 19> kAddresses{{
    {4, 3, 0x0012FDE8, E::evColumnRightClick, false},
    {4, 3, 0x0012F968, E::evColumnResize, true},
    {4, 3, 0x0012FD24, E::evColumnResize, false},
    {4, 3, 0x0012FC24, E::evColumnDroped, false},
    {4, 3, 0x0012FD8C, E::evLeftMouseDown, false},
    {4, 4, 0x0012FDE8, E::evColumnRightClick, false},
    {4, 4, 0x0012F968, E::evColumnResize, true},
    {4, 4, 0x0012FD1C, E::evColumnResize, false},
    {4, 4, 0x0012FC1C, E::evColumnDroped, false},
    {4, 4, 0x0012FD8C, E::evLeftMouseDown, false},
    {5, kAny, 0x0012FD60, E::evColumnRightClick, false},
    {5, kAny, 0x0012FB00, E::evColumnResize, true},
    {5, kAny, 0x0012FB20, E::evColumnResize, false},
    {5, kAny, 0x0012F75C, E::evColumnDroped, false},
    {5, kAny, 0x0012FD04, E::evLeftMouseDown, false},
    {10, kAny, 0x0063FB50, E::evColumnRightClick, false},
    {10, kAny, 0x0063ECA8, E::evColumnResize, true},
    {10, kAny, 0x0063FB0C, E::evColumnResize, false},
    {10, kAny, 0x0063F868, E::evLeftMouseDown, false},
}};
// clang-format on

// The event a run-time record's action stands for.
struct Meaning {
    E eEvent;
    bool bResizing;
};
// Only the two resize actions share an event, so bResizing is what keeps them apart. The left
// button case leaves the switch and is answered by the last return, which gives every path a
// value.
Meaning MeaningOf(kx::listview::EHeaderAction p_eAction) {
    using A = kx::listview::EHeaderAction;
    switch (p_eAction) {
    case A::haRightClick:
        return {E::evColumnRightClick, false};
    case A::haResizing:
        return {E::evColumnResize, true};
    case A::haResized:
        return {E::evColumnResize, false};
    case A::haDropped:
        return {E::evColumnDroped, false};
    case A::haLeftDown:
        break;
    }
    return {E::evLeftMouseDown, false};
}

// The family must always match, the level only where the entry names one. Family 5 with level -1
// still gets its entries, since they all carry kAny; family 4 has entries for levels 3 and 4 only,
// so with level 2 or -1 nothing applies and no event is raised.
bool Applies(const ColClickCatcher::AddressEntry& p_oEntry, int32_t p_nFamily, int32_t p_nLevel) {
    return p_oEntry.nFamily == p_nFamily && (p_oEntry.nLevel == kAny || p_oEntry.nLevel == p_nLevel);
}

} // namespace

std::span<const ColClickCatcher::AddressEntry> ColClickCatcher::AddressTable() {
    return kAddresses;
}

ColClickCatcher::ColClickCatcher() {
    m_nComCtlLevel = GetCommonControlsLevel();
    m_nOSFamily = GetOSFamily();
}

ColClickCatcher::~ColClickCatcher() {
    DetachMessages();
}

// The level is the position of the matching text, so "(SP3)" gives 3. The whole text must be
// equal, and text left empty by a failed read matches nothing. Reordering the list would change
// which table entries apply.
int32_t ColClickCatcher::GetCommonControlsLevel() {
    static constexpr std::array<const char*, 5> kDescriptions{
        "Microsoft Windows Common Controls 6.0", "Microsoft Windows Common Controls 6.0 (SP1)",
        "Microsoft Windows Common Controls 6.0 (SP2)", "Microsoft Windows Common Controls 6.0 (SP3)",
        "Microsoft Windows Common Controls 6.0 (SP4)"};
    std::string text;
    Registry().GetKeyValue(kHkeyLocalMachine, kComCtlTypeLibKey, "", text);
    for (size_t level = 0; level < kDescriptions.size(); ++level) {
        if (text == kDescriptions[level]) {
            return static_cast<int32_t>(level);
        }
    }
    return -1;
}

// Major versions above 4 have returned before the minor one is looked at: 6.1 gives 5, 4.10 gives
// 10 and 4.0 gives 4.
int32_t ColClickCatcher::GetOSFamily() {
    const kx::window::OsVersion v = kx::window::GetVersionEx();
    if (static_cast<int32_t>(v.nMajor) > 4) {
        return 5;
    }
    return v.nMinor == 10 ? 10 : 4;
}

void ColClickCatcher::SetListContrl(const kx::ObjectRef& p_oList) {
    if (m_oList != p_oList) {
        // This catcher looks at no window of a notification: the old list must stop reaching
        // it, so every attach the dispatcher counted on it is taken back.
        while (m_nCountedAttaches > 0) {
            // The loop ends because each call lowers the count even when the unhooking fails. That
            // needs a kept list, as the call returns early without one; the count is above 0 only
            // while a list is kept, since m_oList changes only after the loop. An empty new list
            // therefore just unhooks the old one.
            DetachMessages();
        }
    }
    m_oList = p_oList;
    AttachMessages();
}

void ColClickCatcher::AttachMessages() {
    if (!m_oList) {
        return;
    }
    try {
        const int32_t hwnd = kx::GetProperty(m_oList, "hwnd").ToLong();
        try {
            MSubclass::AttachMessage(*this, hwnd, kNotifyMessage);
            ++m_nCountedAttaches;
        } catch (const kx::AutomationError& e) {
            // The refused call was counted by the dispatcher, so it is counted here too: giving
            // the same list twice leaves the count at 2, and a change of list then detaches twice.
            // Other errors leave the count as it is. The rethrow ends in the outer catch, so the
            // caller of SetListContrl sees neither kind.
            if (e.Number() == kAlreadyHandled) {
                ++m_nCountedAttaches;
            }
            throw;
        }
    } catch (...) { // NOLINT(bugprone-empty-catch): every hooking error is ignored
    }
}

void ColClickCatcher::DetachMessages() {
    if (!m_oList) {
        return;
    }
    try {
        const int32_t hwnd = kx::GetProperty(m_oList, "hwnd").ToLong();
        MSubclass::DetachMessage(*this, hwnd, kNotifyMessage);
    } catch (...) { // NOLINT(bugprone-empty-catch): every unhooking error is ignored
    }
    // Outside the try on purpose of the count: a detach that threw is taken off as well, and the
    // loop in SetListContrl relies on that to finish.
    if (m_nCountedAttaches > 0) {
        --m_nCountedAttaches;
    }
}

const ColClickCatcher::AddressEntry* ColClickCatcher::Lookup(intptr_t p_nLParam) const {
    for (const AddressEntry& e : kAddresses) {
        // The address alone is not enough: 0x0012FD24 is the end of a resize at family 4, level 3,
        // but matches nothing at level 4, whose entry has 0x0012FD1C. The pointer returned leads
        // into the constant table and stays valid.
        if (e.nLParam == p_nLParam && Applies(e, m_nOSFamily, m_nComCtlLevel)) {
            return &e;
        }
    }
    // The run time's own record: the same event, where this family's table has one.
    if (const auto action = kx::listview::HeaderNotificationKind(p_nLParam)) {
        const Meaning m = MeaningOf(*action);
        for (const AddressEntry& e : kAddresses) {
            // The entry's address plays no part here; event and resize flag must both agree, as
            // each resize event has two entries per table. A drop on family 10 finds no entry, so
            // it raises nothing although the record was recognised.
            if (e.eEvent == m.eEvent && e.bResizing == m.bResizing &&
                Applies(e, m_nOSFamily, m_nComCtlLevel)) {
                return &e;
            }
        }
    }
    return nullptr;
}

intptr_t ColClickCatcher::WindowProc(int32_t, int32_t iMsg, intptr_t, intptr_t lParam) {
    // Any value other than vbFalse locks. The 0 returned here and below does not decide the
    // window's answer, because MsgResponse lets the previous procedure's result stand.
    if (iMsg != kNotifyMessage || m_bLockEvents != kx::vbFalse) {
        return 0;
    }
    if (const AddressEntry* entry = Lookup(lParam)) {
        Raise(*entry);
    }
    return 0;
}

void ColClickCatcher::Raise(const AddressEntry& p_oEntry) {
    Events* sink = m_oEvents.EventSink();
    if (sink == nullptr) {
        return;
    }
    switch (p_oEntry.eEvent) {
    case E::evColumnRightClick:
        sink->ColumnRightClick();
        break;
    case E::evColumnResize: {
        kx::VBool resizing = kx::ToVBool(p_oEntry.bResizing); // what the holder leaves here is not read
        sink->ColumnResize(resizing);
        break;
    }
    case E::evColumnDroped:
        sink->ColumnDroped();
        break;
    case E::evLeftMouseDown:
        sink->LeftMouseDown();
        break;
    }
}

const kx::MemberTable& ColClickCatcher::ClassMembers() {
    using B = kx::Bind<ColClickCatcher>;
    static const kx::MemberTable table{
        B::BoolProp("LockEvents", &ColClickCatcher::LockEvents, &ColClickCatcher::SetLockEvents)
            .Params(" As Boolean")
            .Help("While true, the catcher raises no events."),
        B::Raw("ListContrl", {}, {},
               [](kx::Object& o, kx::Args a) -> kx::Variant {
                   kx::detail::ExpectArgs(a, 1);
                   static_cast<ColClickCatcher&>(o).SetListContrl(a[0].ToObject());
                   return {};
               })
            .Params("(p_oList As Object)")
            .Help("Sets the list view whose column header is watched."),
        B::Method("DetachMessages", &ColClickCatcher::DetachMessages)
            .Params("()")
            .Help("Stops watching the list view's column header."),
    };
    return table;
}

} // namespace kolvex
