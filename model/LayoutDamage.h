#pragma once
// What no layout file the system wrote can hold, written once: the reader raises the first
// damage in its way, and kolvex-layout's show lists every one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/TLayoutRecord.h"

namespace kolvex {

enum class EDamage {
    edCutShort,       // a record the file's end cuts short
    edDirectoryCount, // the directory counts fewer than 0 or more than 51 layouts
    edEntryRecord,    // an entry names the directory, or a record past 52 or below 0
    edSharedRecord,   // an entry names a layout record an earlier entry names too
    edColumnCount,    // a layout counts fewer than 0 or more than 51 columns
};

struct TLayoutDamage {
    EDamage eWhat = EDamage::edCutShort;
    int32_t nEntry = -1; // the directory entry, -1 for none
    int32_t nOther = -1; // for a shared record, the earlier entry naming it
    int32_t nKey = 0;
    int32_t nRecord = 0;
    int32_t nCount = 0; // the damaged count, for the counts
    int32_t nError = 0; // the run-time error the reader raises for it
    std::string sMessage;
};

class LayoutDamage {
public:
    // Every damage of the directory in entry order, the count's first. With a count above 51
    // the first 51 entries are still looked at (the reader finds keys there); with a negative
    // one, none.
    static std::vector<TLayoutDamage> OfDirectory(const TLayoutRecord& p_oDirectory);
    // A record of which the file holds only p_nHeld bytes: the directory (record 1), or the
    // layout record of the key.
    static TLayoutDamage CutShort(int32_t p_nRecord, int32_t p_nKey, size_t p_nHeld);
    // A record read with p_nHeld bytes from the file: none (wholly past the end, which reads
    // as zero bytes) or all is no damage, a part is a record cut short.
    static std::optional<TLayoutDamage> OfRead(int32_t p_nRecord, int32_t p_nKey, size_t p_nHeld);
    // A layout's count outside 0 to 51; a record of 0 is one read from no file.
    static std::optional<TLayoutDamage> OfLayout(const TLayoutRecord& p_oLayout, int32_t p_nRecord,
                                                 int32_t p_nKey);
    // "record 3 (key 2)", or "the directory (record 1)"
    static std::string RecordText(int32_t p_nRecord, int32_t p_nKey);
};

} // namespace kolvex
