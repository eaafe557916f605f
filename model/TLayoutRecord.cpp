#include "model/TLayoutRecord.h"

#include <cstring>

#include <kolvex/automation/AutomationError.h>

namespace kolvex {

void TLayoutRecord::RaiseNoSuchEntry() {
    kx::RaiseRunTime(kx::rteSubscript);
}

void TLayoutRecord::StoreInt32(size_t p_nOffset, int32_t p_nValue) {
    auto v = static_cast<uint32_t>(p_nValue);
    for (size_t k = 0; k < 4; ++k) {
        m_aBytes[p_nOffset + k] = static_cast<unsigned char>(v >> (8 * k));
    }
}

int16_t TLayoutRecord::Visible(int32_t p_nEntry) const {
    size_t at = At(kVisibleOffset, 2, p_nEntry);
    // Bytes FF FF give 65535 and then -1.
    return static_cast<int16_t>(static_cast<uint16_t>(m_aBytes[at] | (m_aBytes[at + 1] << 8)));
}

void TLayoutRecord::SetVisible(int32_t p_nEntry, int16_t p_nValue) {
    size_t at = At(kVisibleOffset, 2, p_nEntry);
    auto v = static_cast<uint16_t>(p_nValue);
    m_aBytes[at] = static_cast<unsigned char>(v);
    m_aBytes[at + 1] = static_cast<unsigned char>(v >> 8);
}

void TLayoutRecord::SetTextAt(size_t p_nArrayOffset, int32_t p_nEntry, std::string_view p_sBytes) {
    size_t at = At(p_nArrayOffset, kTextSize, p_nEntry);
    // Tested before the copy, which would read past the end of a shorter text.
    if (p_sBytes.size() != kTextSize) {
        kx::RaiseRunTime(kx::rteInvalidCall, "a text field takes exactly 30 bytes");
    }
    std::memcpy(&m_aBytes[at], p_sBytes.data(), kTextSize);
}

} // namespace kolvex
