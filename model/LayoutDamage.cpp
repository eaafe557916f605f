/*
 * Describes damage in layout records as values carrying a kind, an error number and a message; it
 * raises nothing and opens no file. OfDirectory collects every damage of the directory, while
 * OfRead and OfLayout each judge one record and return nothing when it is sound. The results
 * depend only on the arguments, so a caller may raise the first damage or list them all. Entry
 * numbers, in the messages as in the fields, count from 0.
 */
#include "model/LayoutDamage.h"

#include <algorithm>
#include <array>

#include <kolvex/automation/AutomationError.h>

namespace kolvex {

namespace {

// The message texts below spell out 51 and 52, so a change here must be carried into them, and
// into the same record limits in IniBrowser.h.
constexpr int32_t kEntries = TLayoutRecord::kEntries;
constexpr int32_t kDirectoryRecord = 1;
constexpr int32_t kFirstLayoutRecord = 2;
constexpr int32_t kLastLayoutRecord = kFirstLayoutRecord + kEntries - 1;

std::string EntryOfKey(const TLayoutRecord& p_oDirectory, int32_t p_nEntry) {
    return std::to_string(p_nEntry) + " (key " + std::to_string(p_oDirectory.Index(p_nEntry)) + ")";
}

// Shared by both kinds of entry damage, which raise the same error. nOther keeps its -1 here; the
// caller fills it in for a shared record.
TLayoutDamage EntryDamage(const TLayoutRecord& p_oDirectory, int32_t p_nEntry, EDamage p_eWhat,
                          std::string p_sMessage) {
    TLayoutDamage d;
    d.eWhat = p_eWhat;
    d.nEntry = p_nEntry;
    d.nKey = p_oDirectory.Index(p_nEntry);
    d.nRecord = p_oDirectory.Position(p_nEntry);
    d.nError = kx::rteBadRecordNumber;
    d.sMessage = std::move(p_sMessage);
    return d;
}

} // namespace

// The key is ignored for record 1, since the directory belongs to no key.
std::string LayoutDamage::RecordText(int32_t p_nRecord, int32_t p_nKey) {
    if (p_nRecord == kDirectoryRecord) {
        return "the directory (record 1)";
    }
    return "record " + std::to_string(p_nRecord) + " (key " + std::to_string(p_nKey) + ")";
}

std::vector<TLayoutDamage> LayoutDamage::OfDirectory(const TLayoutRecord& p_oDirectory) {
    std::vector<TLayoutDamage> damage;
    const int32_t count = p_oDirectory.Count();
    // A count outside 0 to 51 cannot have been written by the system.
    if (count < 0 || count > kEntries) {
        TLayoutDamage d;
        d.eWhat = EDamage::edDirectoryCount;
        d.nCount = count;
        d.nError = kx::rteSubscript;
        d.sMessage = "the directory counts " + std::to_string(count) +
                     " layouts, a damaged count (a layout file holds 0 to 51 layouts)";
        // No return here: the entries are still checked, up to the clamped count. A count of 60
        // gives this damage and then a look at entries 0 to 50; a count of -3 gives this damage
        // alone.
        damage.push_back(std::move(d));
    }
    // The first entry naming each layout record, to find the records two entries name.
    std::array<int32_t, kLastLayoutRecord + 1> firstNaming;
    // The array has 53 places so that a record number up to 52 is its own index. Entry 0 is a real
    // entry, so -1 marks a record not named yet.
    firstNaming.fill(-1);
    for (int32_t i = 0; i < std::clamp(count, 0, kEntries); ++i) {
        const int32_t record = p_oDirectory.Position(i);
        // An entry with record 0 has no layout, so several of them do not count as sharing one.
        if (record == 0) {
            continue;
        }
        // Record 1 is the directory itself, and with at most 51 layouts from record 2 on no
        // file the system wrote names a record above 52.
        if (record < kFirstLayoutRecord || record > kLastLayoutRecord) {
            damage.push_back(EntryDamage(
                p_oDirectory, i, EDamage::edEntryRecord,
                "directory entry " + EntryOfKey(p_oDirectory, i) + " names record " + std::to_string(record) +
                    (record == kDirectoryRecord ? ", the directory itself"
                                                : ", but layouts are in records 2 to 52")));
            // Skipping the rest keeps the number from being used as an index outside the array.
            // Two entries that both name record 60 are therefore reported as two bad records, not
            // as a shared one.
            continue;
        }
        // A record holds one layout: two entries naming it (one flipped bit in the directory)
        // would let one key's save overwrite the other's layout, and a load show another's.
        int32_t& first = firstNaming[static_cast<size_t>(record)];
        if (first < 0) {
            first = i;
            continue;
        }
        TLayoutDamage d = EntryDamage(p_oDirectory, i, EDamage::edSharedRecord,
                                      "directory entries " + EntryOfKey(p_oDirectory, first) + " and " +
                                          EntryOfKey(p_oDirectory, i) + " both name record " +
                                          std::to_string(record) + ", which holds one layout");
        // The first entry stays on file for the record, so if entries 0, 3 and 5 all name record
        // 4, two damages result, for 3 and for 5, each with 0 as the other.
        d.nOther = first;
        damage.push_back(std::move(d));
    }
    return damage;
}

// Any p_nHeld other than 0 and the full size is reported as cut short, so the caller must pass the
// bytes held for this one record.
std::optional<TLayoutDamage> LayoutDamage::OfRead(int32_t p_nRecord, int32_t p_nKey, size_t p_nHeld) {
    if (p_nHeld == 0 || p_nHeld == TLayoutRecord::kSize) {
        return std::nullopt;
    }
    return CutShort(p_nRecord, p_nKey, p_nHeld);
}

// Does not test p_nHeld: the caller has already decided that the record is cut. The number of
// bytes held goes into the message only, and nCount stays 0.
TLayoutDamage LayoutDamage::CutShort(int32_t p_nRecord, int32_t p_nKey, size_t p_nHeld) {
    TLayoutDamage d;
    d.eWhat = EDamage::edCutShort;
    d.nRecord = p_nRecord;
    d.nKey = p_nKey;
    d.nError = kx::rteInputPastEnd;
    d.sMessage = RecordText(p_nRecord, p_nKey) + " is cut short by the file's end: the file holds " +
                 std::to_string(p_nHeld) + " of its " + std::to_string(TLayoutRecord::kSize) + " bytes";
    return d;
}

std::optional<TLayoutDamage> LayoutDamage::OfLayout(const TLayoutRecord& p_oLayout, int32_t p_nRecord,
                                                    int32_t p_nKey) {
    const int32_t count = p_oLayout.Count();
    // Both limits are valid: 0 is an empty layout and 51 a full one, while -1 and 52 are damage.
    // Only the count is judged, not the columns.
    if (count >= 0 && count <= kEntries) {
        return std::nullopt;
    }
    TLayoutDamage d;
    d.eWhat = EDamage::edColumnCount;
    d.nRecord = p_nRecord;
    d.nKey = p_nKey;
    d.nCount = count;
    d.nError = kx::rteSubscript;
    // Record 0 stands for a layout that came from no file, so the message names neither record nor
    // key.
    d.sMessage = (p_nRecord == 0 ? std::string("a layout record") : RecordText(p_nRecord, p_nKey)) +
                 " counts " + std::to_string(count) +
                 " columns, a damaged count (a layout holds 0 to 51 columns)";
    return d;
}

} // namespace kolvex
