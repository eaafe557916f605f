#pragma once
// Layout files spelled out byte by byte for the add-on's tests: 5308-byte records, record 1
// the directory of (key, record) pairs, every other record one layout.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kxtest {

struct LayoutEntry {
    std::string sKey;
    std::string sText;
    int32_t nIndex = 0;
    int32_t nWidth = 0;
    int16_t nVisible = -1;
    int32_t nPosition = 0;
    std::string sTag;
};

class LayoutBytes {
public:
    static constexpr size_t kRecordSize = 5308;

    // A directory record naming each key's record.
    static std::string Directory(const std::vector<std::pair<int32_t, int32_t>>& p_aKeys) {
        std::string rec(kRecordSize, '\0');
        PutLong(rec, 0, static_cast<int32_t>(p_aKeys.size()));
        for (size_t i = 0; i < p_aKeys.size(); ++i) {
            PutLong(rec, kIndexAt + 4 * i, p_aKeys[i].first);
            PutLong(rec, kPositionAt + 4 * i, p_aKeys[i].second);
        }
        return rec;
    }

    // A layout record: entries in model order, texts padded with spaces to 30 bytes, the rest
    // zero bytes. p_nCount other than -1 stores that count instead of the entries' number.
    static std::string Layout(const std::vector<LayoutEntry>& p_aEntries, int32_t p_nCount = -1) {
        std::string rec(kRecordSize, '\0');
        PutLong(rec, 0, p_nCount >= 0 ? p_nCount : static_cast<int32_t>(p_aEntries.size()));
        for (size_t i = 0; i < p_aEntries.size(); ++i) {
            const LayoutEntry& e = p_aEntries[i];
            PutLong(rec, kPositionAt + 4 * i, e.nPosition);
            PutText(rec, kKeyAt + 30 * i, e.sKey);
            PutText(rec, kTextAt + 30 * i, e.sText);
            PutLong(rec, kWidthAt + 4 * i, e.nWidth);
            rec[kVisibleAt + 2 * i] = static_cast<char>(e.nVisible & 0xFF);
            rec[kVisibleAt + 2 * i + 1] = static_cast<char>((e.nVisible >> 8) & 0xFF);
            PutText(rec, kTagAt + 30 * i, e.sTag);
            PutLong(rec, kIndexAt + 4 * i, e.nIndex);
        }
        return rec;
    }

private:
    static constexpr size_t kPositionAt = 4, kKeyAt = 208, kTextAt = 1738, kWidthAt = 3268, kVisibleAt = 3472,
                            kTagAt = 3574, kIndexAt = 5104;

    static void PutLong(std::string& p_sRec, size_t p_nAt, int32_t p_nValue) {
        const auto u = static_cast<uint32_t>(p_nValue);
        for (size_t b = 0; b < 4; ++b) {
            p_sRec[p_nAt + b] = static_cast<char>((u >> (8 * b)) & 0xFF);
        }
    }
    static void PutText(std::string& p_sRec, size_t p_nAt, const std::string& p_s) {
        std::string field = p_s.substr(0, 30);
        field.resize(30, ' ');
        p_sRec.replace(p_nAt, 30, field);
    }
};

} // namespace kxtest
