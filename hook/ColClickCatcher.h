#pragma once
// Watches one list view's column header and raises events to the one object that holds it.
// It hooks message 78 of the list's window and tells the header's notifications apart by
// their lParam alone: by the fixed address table of the operating-system family and
// common-controls level fixed at creation, and, on this run time, by the run time's own
// notification records, which raise only what that family's and level's table raises.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "hook/ISubclass.h"
#include <kolvex/automation/EventSource.h>
#include <kolvex/automation/Variant.h>

namespace kolvex {

class ColClickCatcher : public ISubclass {
public:
    // In the order the holder's event interface lists them.
    struct Events {
        virtual void ColumnRightClick() = 0;
        // True while a column resize is under way, false when it has ended; read only.
        virtual void ColumnResize(kx::VBool& p_bResizing) = 0;
        virtual void LeftMouseDown() = 0;
        virtual void ListShow() = 0; // never raised
        virtual void ColumnDroped() = 0;
        virtual void ListDestroyed() = 0; // never raised by the catcher; a holder may raise it
        virtual void Resizing() = 0;      // never raised

    protected:
        ~Events() = default;
    };

    // Which event a table entry raises.
    enum class EEvent : uint8_t { evColumnRightClick, evColumnResize, evColumnDroped, evLeftMouseDown };

    // One entry of the address table. A level of kAnyLevel matches every level.
    static constexpr int32_t kAnyLevel = -100;
    struct AddressEntry {
        int32_t nFamily;
        int32_t nLevel;
        intptr_t nLParam;
        EEvent eEvent;
        bool bResizing; // ColumnResize's argument; false for the others
    };
    static std::span<const AddressEntry> AddressTable();

    // The registry key whose default value describes the installed common controls.
    static constexpr const char* kComCtlTypeLibKey =
        R"(SOFTWARE\Classes\TypeLib\{831FDD16-0C5C-11D2-A9FC-0000F8754DA1}\2.0)";
    static constexpr int32_t kNotifyMessage = 78;

    // Reads the common-controls level, then the operating-system family.
    ColClickCatcher();
    // Unhooks the list, then lets it go.
    ~ColClickCatcher() override;

    std::string TypeName() const override { return "ColClickCatcher"; }

    kx::VBool LockEvents() const { return m_bLockEvents; }
    void SetLockEvents(kx::VBool p_bLockEvents) { m_bLockEvents = p_bLockEvents; }
    // Keeps the list and hooks its window, every error ignored. Another list given while one
    // is kept unhooks that one first; the same list again registers again (which the
    // dispatcher refuses) and so stays hooked once.
    void SetListContrl(const kx::ObjectRef& p_oList);
    // Unhooks the list's window, every error ignored; the list stays kept.
    void DetachMessages();

    // Always emrPostProcess: the list's own procedure runs after the catcher and answers.
    EMsgResponse MsgResponse() override { return emrPostProcess; }
    void SetMsgResponse(EMsgResponse) override {}
    // Raises the event the notification stands for, unless locked; answers 0.
    intptr_t WindowProc(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam) override;

    void SetEventSink(Events* p_pSink) { m_oEvents.SetEventSink(p_pSink); }
    Events* EventSink() const { return m_oEvents.EventSink(); }

    int32_t ComCtlLevel() const { return m_nComCtlLevel; }
    int32_t OSFamily() const { return m_nOSFamily; }
    const kx::ObjectRef& List() const { return m_oList; }

    // -1 for anything but the five known descriptions, or a failed read.
    static int32_t GetCommonControlsLevel();
    // 5 for a major version above 4, 10 for 4.10, else 4.
    static int32_t GetOSFamily();

    static const kx::MemberTable& ClassMembers();

protected:
    const kx::MemberTable& Members() const override { return ClassMembers(); }

private:
    void AttachMessages();
    // Runs the event of the table entry.
    void Raise(const AddressEntry& p_oEntry);
    // The entry the lParam matches for this family and level, or none.
    const AddressEntry* Lookup(intptr_t p_nLParam) const;

    kx::ObjectRef m_oList;
    int32_t m_nComCtlLevel = -1;
    int32_t m_nOSFamily = 4;
    kx::VBool m_bLockEvents = kx::vbFalse;
    // Attach calls on m_oList that the dispatcher counted on its window and no detach has
    // taken back: what unhooking it for good before another list takes.
    int32_t m_nCountedAttaches = 0;
    kx::EventSource<Events> m_oEvents;
};

} // namespace kolvex
