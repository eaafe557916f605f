#pragma once
// Delivers a header's notification record: while it lives the record counts as being
// delivered on this thread, so that FindHeaderNotification knows its lParam. Only the list's
// UserHeaderAction delivers records.

#include <cstdint>

#include <kolvex/listview/HeaderNotification.h>

namespace kx::listview {

class DeliveringNotification {
public:
    explicit DeliveringNotification(const HeaderNotification& p_oRecord);
    ~DeliveringNotification();
    DeliveringNotification(const DeliveringNotification&) = delete;
    DeliveringNotification& operator=(const DeliveringNotification&) = delete;
    intptr_t LParam() const { return reinterpret_cast<intptr_t>(m_pRecord); }

    // The record being delivered on this thread that the lParam identifies, the innermost
    // where a reaction delivered another; else none.
    static const HeaderNotification* Find(intptr_t p_nLParam);

private:
    const HeaderNotification* m_pRecord;
};

} // namespace kx::listview
