#pragma once
// One 5308-byte record of a layout file, kept as its raw bytes: a count and seven arrays of
// 51 entries stored array after array, little-endian, without padding. Texts stay the bytes
// they were, so a record read and written back is unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kolvex {

class TLayoutRecord {
public:
    static constexpr int32_t kEntries = 51;
    static constexpr size_t kTextSize = 30;
    static constexpr size_t kEntryCount = kEntries;

    static constexpr size_t kCountOffset = 0;
    static constexpr size_t kPositionOffset = kCountOffset + 4;
    static constexpr size_t kKeyOffset = kPositionOffset + kEntryCount * 4;
    static constexpr size_t kTextOffset = kKeyOffset + kEntryCount * kTextSize;
    static constexpr size_t kWidthOffset = kTextOffset + kEntryCount * kTextSize;
    static constexpr size_t kVisibleOffset = kWidthOffset + kEntryCount * 4;
    static constexpr size_t kTagOffset = kVisibleOffset + kEntryCount * 2;
    static constexpr size_t kIndexOffset = kTagOffset + kEntryCount * kTextSize;
    static constexpr size_t kSize = kIndexOffset + kEntryCount * 4;
    static_assert(kPositionOffset == 4 && kKeyOffset == 208 && kTextOffset == 1738 && kWidthOffset == 3268 &&
                  kVisibleOffset == 3472 && kTagOffset == 3574 && kIndexOffset == 5104);
    static_assert(kSize == 5308, "a layout record is 5308 bytes");

    std::span<unsigned char, kSize> Bytes() { return m_aBytes; }
    std::span<const unsigned char, kSize> Bytes() const { return m_aBytes; }

    int32_t Count() const { return LoadInt32(kCountOffset); }
    void SetCount(int32_t p_nCount) { StoreInt32(kCountOffset, p_nCount); }

    // Entry accessors: an entry outside 0 to 50 raises 9 (subscript out of range).
    int32_t Position(int32_t p_nEntry) const { return LoadInt32(At(kPositionOffset, 4, p_nEntry)); }
    void SetPosition(int32_t p_nEntry, int32_t p_nValue) {
        StoreInt32(At(kPositionOffset, 4, p_nEntry), p_nValue);
    }
    int32_t Width(int32_t p_nEntry) const { return LoadInt32(At(kWidthOffset, 4, p_nEntry)); }
    void SetWidth(int32_t p_nEntry, int32_t p_nValue) { StoreInt32(At(kWidthOffset, 4, p_nEntry), p_nValue); }
    int16_t Visible(int32_t p_nEntry) const;
    void SetVisible(int32_t p_nEntry, int16_t p_nValue);
    int32_t Index(int32_t p_nEntry) const { return LoadInt32(At(kIndexOffset, 4, p_nEntry)); }
    void SetIndex(int32_t p_nEntry, int32_t p_nValue) { StoreInt32(At(kIndexOffset, 4, p_nEntry), p_nValue); }

    // The 30 bytes of a text field; a setter takes exactly 30 bytes in the code page.
    std::string_view Key(int32_t p_nEntry) const { return TextAt(kKeyOffset, p_nEntry); }
    void SetKey(int32_t p_nEntry, std::string_view p_sBytes) { SetTextAt(kKeyOffset, p_nEntry, p_sBytes); }
    std::string_view Text(int32_t p_nEntry) const { return TextAt(kTextOffset, p_nEntry); }
    void SetText(int32_t p_nEntry, std::string_view p_sBytes) { SetTextAt(kTextOffset, p_nEntry, p_sBytes); }
    std::string_view Tag(int32_t p_nEntry) const { return TextAt(kTagOffset, p_nEntry); }
    void SetTag(int32_t p_nEntry, std::string_view p_sBytes) { SetTextAt(kTagOffset, p_nEntry, p_sBytes); }
    // The 30 bytes of a text field to write into.
    std::span<char, kTextSize> KeyField(int32_t p_nEntry) { return FieldAt(kKeyOffset, p_nEntry); }
    std::span<char, kTextSize> TextField(int32_t p_nEntry) { return FieldAt(kTextOffset, p_nEntry); }
    std::span<char, kTextSize> TagField(int32_t p_nEntry) { return FieldAt(kTagOffset, p_nEntry); }

private:
    // Inline: a load reads every field of every entry.
    static size_t At(size_t p_nArrayOffset, size_t p_nElementSize, int32_t p_nEntry) {
        if (p_nEntry < 0 || p_nEntry >= kEntries) {
            RaiseNoSuchEntry();
        }
        return p_nArrayOffset + static_cast<size_t>(p_nEntry) * p_nElementSize;
    }
    [[noreturn]] static void RaiseNoSuchEntry();
    int32_t LoadInt32(size_t p_nOffset) const {
        const unsigned char* b = &m_aBytes[p_nOffset];
        return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                    (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }
    void StoreInt32(size_t p_nOffset, int32_t p_nValue);
    std::string_view TextAt(size_t p_nArrayOffset, int32_t p_nEntry) const {
        return {reinterpret_cast<const char*>(&m_aBytes[At(p_nArrayOffset, kTextSize, p_nEntry)]), kTextSize};
    }
    void SetTextAt(size_t p_nArrayOffset, int32_t p_nEntry, std::string_view p_sBytes);
    std::span<char, kTextSize> FieldAt(size_t p_nArrayOffset, int32_t p_nEntry) {
        return std::span<char, kTextSize>(reinterpret_cast<char*>(&m_aBytes[At(p_nArrayOffset, kTextSize, p_nEntry)]),
                                          kTextSize);
    }

    std::array<unsigned char, kSize> m_aBytes{};
};

} // namespace kolvex
