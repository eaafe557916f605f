#pragma once
// Reader and writer of layout files: rebuilds a column model from the layout saved under a
// key, and saves a column model under a key, handing out a fresh key for key 0. Keeps
// nothing between calls: each opens the file, reads or writes whole records and closes it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/LColumns.h"
#include "model/TLayoutRecord.h"
#include <kolvex/automation/Object.h>
#include <kolvex/files/RecordFile.h>

namespace kolvex {

class IniBrowser : public kx::Object {
public:
    std::string TypeName() const override { return "IniBrowser"; }

    // Record 1 is the directory; a file's at most 51 layouts lie in records 2 to 52.
    static constexpr int32_t kDirectoryRecord = 1;
    static constexpr int32_t kFirstLayoutRecord = 2;
    static constexpr int32_t kLastLayoutRecord = kFirstLayoutRecord + TLayoutRecord::kEntries - 1;

    // The layout stored under the key as a new collection, or none: for an empty name, a
    // missing file, a key below 1, a key the directory lacks or a directory entry naming
    // record 0. With p_bPathFromReg the name is a registry location holding the path. A
    // damaged file fails, naming it: 63 for an entry naming a record no layout can be in
    // (1, above 52 or below 0) or one another entry names too, 9 for a count outside 0 to
    // 51, 62 for a directory or layout record that the file's end cuts short (a record
    // wholly past the end reads as zero bytes: an empty layout).
    std::shared_ptr<LColumns> LoadInfo(const std::string& p_sFileName, const int32_t& p_nRecordKey,
                                       const bool& p_bPathFromReg = false);
    // Stores the columns under the key and returns it (0 when nothing was stored). Key 0 is
    // first replaced, in the caller's variable too, by a fresh key with its own record.
    // More than 51 columns fail with 9 before the file is touched; a damaged directory fails
    // as for LoadInfo before anything is written, every entry checked when a record is
    // allocated (key 0, or a key the directory lacks). A save that would write past a layout
    // the file's end cuts short fails with 62 (its missing part would fill with zero bytes);
    // a save under that layout's own key writes its record whole.
    int32_t SaveInfo(const std::string& p_sFileName, int32_t& p_nFileKey,
                     const std::shared_ptr<LColumns>& p_oColumns, const bool& p_bPathFromReg = false);
    // Empties the layout under the key, so that a load finds no layout and the list starts as
    // designed; the key keeps its directory entry and record, so no fresh key handed out later
    // can be one a form still holds. False, writing nothing, for a missing file or a key the
    // directory lacks (or names record 0). A damaged file fails as for SaveInfo, unchanged;
    // the record is written through the journal like any save's.
    bool ResetInfo(const std::string& p_sFileName, int32_t p_nFileKey, bool p_bPathFromReg = false);

    // The columns of one layout record in entry order, texts without surrounding spaces; a
    // column whose key repeats an earlier one is dropped. A count outside 0 to 51 raises 9.
    static std::shared_ptr<LColumns> ColumnsFromRecord(const TLayoutRecord& p_oRecord);
    // The layout record a save writes for the columns: texts cut or padded to 30 bytes in the
    // code page. More than 51 columns raise 9.
    static TLayoutRecord RecordFromColumns(const LColumns& p_oColumns);
    // The text a stored 30-byte field loads as.
    static std::string TextFromField(std::string_view p_sBytes);
    // The member table, also for the library's type description.
    static const kx::MemberTable& ClassMembers();

protected:
    const kx::MemberTable& Members() const override { return ClassMembers(); }

private:
    // Appends a directory entry with a fresh key and record to the open file's writes.
    static void CreateFileKey(kx::files::RecordFile& p_oFile, int32_t& p_nFileKey);
    static std::string FileNameOf(const std::string& p_sFileName, bool p_bPathFromReg);
};

} // namespace kolvex
