/*
 * Reads and writes a record's fields directly in its bytes, so the host's byte order and struct
 * padding play no part. At checks the entry and finds its offset; the loaders and setters then
 * work on the bytes from there.
 */
#include "model/TLayoutRecord.h"

#include <cstring>

#include "platform/automation/AutomationError.h"

namespace kolvex {

// The width of entry 2, for example, lies at 3268 + 2 * 4 = 3276.
size_t TLayoutRecord::At(size_t p_nArrayOffset, size_t p_nElementSize, int32_t p_nEntry) {
    if (p_nEntry < 0 || p_nEntry >= kEntries) {
        kx::RaiseRunTime(kx::rteSubscript);
    }
    return p_nArrayOffset + static_cast<size_t>(p_nEntry) * p_nElementSize;
}

int32_t TLayoutRecord::LoadInt32(size_t p_nOffset) const {
    const unsigned char* b = &m_aBytes[p_nOffset];
    // Each byte is widened to unsigned first, since a top byte of 128 or more shifted by 24 would
    // not fit a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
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

// The view points into the record, so it shows later writes and must not outlive it.
std::string_view TLayoutRecord::TextAt(size_t p_nArrayOffset, int32_t p_nEntry) const {
    size_t at = At(p_nArrayOffset, kTextSize, p_nEntry);
    return {reinterpret_cast<const char*>(&m_aBytes[at]), kTextSize};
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
