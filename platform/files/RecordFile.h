#pragma once
// A file of fixed-length records numbered from 1, open for one operation and closed on every
// path. Reading takes a shared lock and writing an exclusive one, held until the file is
// closed, so that concurrent readers share a file and writers never interleave.
//
// The records written while the file is open reach it together when it is closed, through a
// journal beside the file (its name with "-journal" appended): the records go into the
// journal, with a checksum, before they go into the file, and the journal is removed once
// they are there. A process killed at any moment thus leaves either none of them or a whole
// journal, which the next writer replays under its lock and the next reader reads through,
// so that no one sees a record half written. The file itself is never replaced: its links,
// owner and permissions stay, and the lock on it stays the one that counts.
//
// Where no journal can be created beside the file (a folder that is read-only, the file
// itself writable), the records are written in place, which a kill can leave torn; an empty
// journal file that is writable and already there is used instead.
//
// With KOLVEX_SYNC=1 in the environment, a close that wrote something returns only when the
// records are on the disk (journal, folder and file synced in that order).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/types.h>

#pragma GCC visibility push(default)

namespace kx::files {

enum class EOpenMode : uint8_t {
    omRead,      // the file must exist; a read-only file will do
    omReadWrite, // created when missing (its folder must exist)
};

class RecordFile {
public:
    // Errors of the file system raise 52, 53, 57, 61, 70, 75 or 76 with a description that
    // names the path (the file's or its journal's) and the system's reason; an empty name, or
    // one holding a zero byte, is 52. p_nLastRecord is the highest record number the file
    // may have: a whole journal naming a record above it is damage, not replayed nor read
    // through, and raises 63 naming the journal; the file and the journal stay as they are.
    RecordFile(std::string p_sPath, size_t p_nRecordLength, EOpenMode p_eMode,
               int32_t p_nLastRecord = std::numeric_limits<int32_t>::max());
    // For reading, or none when the name leads to no regular file (nothing there, a folder in
    // the path missing, a folder or a device, a name holding a zero byte); other errors raise
    // as above.
    static std::optional<RecordFile>
    OpenIfExists(std::string p_sPath, size_t p_nRecordLength,
                 int32_t p_nLastRecord = std::numeric_limits<int32_t>::max());
    ~RecordFile();
    RecordFile(RecordFile&& p_oOther) noexcept;
    RecordFile& operator=(RecordFile&&) = delete;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const std::string& Path() const { return m_sPath; }
    size_t RecordLength() const { return m_nRecordLength; }

    // Fills the buffer (one record long) with record n as it stands after the writes so far;
    // the part past the end of the file reads as zero bytes. Answers how many of its bytes
    // the file holds: the whole length, 0 for a record wholly past the end, or less for one
    // the end cuts short. A number outside 1 to the last record raises 63.
    size_t Read(int32_t p_nRecord, std::span<unsigned char> p_aBuffer) const;
    // The file's length in bytes as it stands, without the writes still to come at Close.
    uint64_t Length() const;
    // Writes the buffer (one record long) as record n, growing the file as needed, when the
    // file is closed; a file destroyed without Close writes nothing.
    void Write(int32_t p_nRecord, std::span<const unsigned char> p_aBuffer);
    // Writes what was written, all or nothing, and closes, reporting a failure. A failure
    // after the journal is whole leaves it for the next opener, who finishes the writing.
    void Close();

private:
    // Whether closes sync to the disk (KOLVEX_SYNC=1), read at each close.
    static bool SyncEachClose();
    struct NoFile {};
    RecordFile(std::string p_sPath, size_t p_nRecordLength, EOpenMode p_eMode, int32_t p_nLastRecord,
               bool p_bIfExists);
    off_t OffsetOf(int32_t p_nRecord, size_t p_nBufferSize) const;
    void ReadPendingJournal();
    void TakeJournal();
    void ReplayJournal(int p_nJournalFd);
    void DiscardJournal();
    void Commit();
    void WriteInPlace(const std::vector<unsigned char>& p_aBatch) const;
    void SyncFolder() const;
    void CloseJournalFd();

    std::string m_sPath;        // as given
    std::string m_sFilePath;    // after symbolic links: the file beside which its journal lies
    std::string m_sJournalPath;
    size_t m_nRecordLength;
    int32_t m_nLastRecord;
    int m_nFd = -1;
    mode_t m_nMode = 0;
    bool m_bWrite = false;
    // The journal this writer holds (-1: none, the records go in place), whether it created
    // it (removed afterwards) or found it empty and unremovable (emptied afterwards), and
    // whether it holds the whole batch, which must then stay until the file has it.
    int m_nJournalFd = -1;
    bool m_bJournalCreated = false;
    bool m_bJournalWhole = false;
    // The records written and not yet in the file, or, for a reader, those of a whole journal
    // left behind by a killed writer; laid out as in the journal.
    std::vector<unsigned char> m_aBatch;
};

} // namespace kx::files

#pragma GCC visibility pop
