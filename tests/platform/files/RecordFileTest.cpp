/*
 * Exercises RecordFile, which keeps fixed-length records numbered from 1, against real files in
 * temporary folders. Writes are held back until Close(), which puts them into a journal beside the
 * file and then into the file itself; a journal left behind is read through by readers and
 * replayed by the next writer. Faults that a real disk will not produce on demand come from a
 * FileCalls table with single calls replaced, put in force by ScopedFileCalls for a block. The
 * helpers build records and journals byte by byte, so the expected contents do not depend on the
 * code under test.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <xxhash.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/support/ErrorOf.h"
#include "tests/support/InChild.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/files/FileCalls.h>
#include <kolvex/files/FileExists.h>
#include <kolvex/files/RecordFile.h>

using kx::files::EOpenMode;
using kx::files::FileCalls;
using kx::files::RecordFile;
using kx::files::ScopedFileCalls;
using kxtest::ErrorOf;

namespace {

// Record n starts at byte (n - 1) * 8, so record 3 starts at byte 16.
constexpr size_t kLen = 8;

std::vector<unsigned char> Record(unsigned char p_cFill) {
    return std::vector<unsigned char>(kLen, p_cFill);
}

// Counts opens and closes so that a test can see every opened file closed again.
struct CountingCalls {
    int nOpen = 0;
    int nClose = 0;
    // The functions returned hold this object's address, so it must outlive the ScopedFileCalls
    // they are given to.
    FileCalls Calls() {
        FileCalls calls = FileCalls::System();
        calls.Open = [this](const char* p_sPath, int p_nFlags, mode_t p_nMode) {
            int fd = ::open(p_sPath, p_nFlags, p_nMode);
            // A failed open leaves nothing to close and is not counted, which lets nOpen and
            // nClose be compared directly.
            nOpen += fd >= 0 ? 1 : 0;
            return fd;
        };
        calls.Close = [this](int p_nFd) {
            ++nClose;
            return ::close(p_nFd);
        };
        return calls;
    }
};

} // namespace

TEST(FileExists, OnlyAnExistingRegularFile) {
    kxtest::TempDir dir;
    kxtest::WriteBytes(dir.File("a.dat"), {1, 2});
    EXPECT_TRUE(kx::files::FileExists(dir.File("a.dat")));
    EXPECT_FALSE(kx::files::FileExists(dir.Path().string()));
    EXPECT_FALSE(kx::files::FileExists(dir.File("missing.dat")));
    EXPECT_FALSE(kx::files::FileExists(""));
}

TEST(RecordFile, PartPastTheEndReadsAsZeroBytes) {
    kxtest::TempDir dir;
    // Eleven bytes are one whole record and the first three bytes of a second.
    kxtest::WriteBytes(dir.File("a.dat"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omRead);
    // Filled with a value that is neither in the file nor zero, so bytes that Read() left alone
    // would show.
    std::vector<unsigned char> buf(kLen, 0xEE);
    EXPECT_EQ(file.Read(1, buf), kLen);
    EXPECT_EQ(file.Read(2, buf), 3u); // cut short by the end: three of its bytes are there
    EXPECT_EQ(buf, (std::vector<unsigned char>{9, 10, 11, 0, 0, 0, 0, 0}));
    // Record 7 would start at byte 48, well past the end: no bytes are read, yet the buffer is
    // still cleared.
    EXPECT_EQ(file.Read(7, buf), 0u);
    EXPECT_EQ(buf, Record(0));
}

TEST(RecordFile, RecordNumberBelowOneIsBadRecordNumber) {
    kxtest::TempDir dir;
    RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omReadWrite);
    std::vector<unsigned char> buf(kLen);
    // INT32_MIN is the value for which n - 1 would overflow.
    for (int32_t n : {0, -1, INT32_MIN}) {
        EXPECT_EQ(ErrorOf([&] { file.Read(n, buf); }), kx::rteBadRecordNumber);
        EXPECT_EQ(ErrorOf([&] { file.Write(n, buf); }), kx::rteBadRecordNumber);
    }
    // Opening for writing has created the file, but the refused writes added nothing to it.
    EXPECT_EQ(std::filesystem::file_size(dir.File("a.dat")), 0u);
}

TEST(RecordFile, WriteCreatesTheFileAndGrowsItWithZeroBytes) {
    kxtest::TempDir dir;
    {
        RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omReadWrite);
        // Records 1 and 2 were never written, so the 16 bytes before record 3 must come out as
        // zeros.
        file.Write(3, Record(7));
        file.Close();
    }
    std::vector<unsigned char> expected(2 * kLen, 0);
    auto third = Record(7);
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(kxtest::ReadBytes(dir.File("a.dat")), expected);
}

TEST(RecordFile, FileSystemErrorsNameThePathAndTheReason) {
    kxtest::TempDir dir;
    kxtest::WriteBytes(dir.File("file"), {1});
    struct Case {
        std::string sPath;
        EOpenMode eMode;
        int32_t nError;
    };
    // The mode decides what a missing name means. Reading needs the file, so its absence is "file
    // not found"; writing would create it, so only a missing folder can fail, as "path not found".
    // A regular file used as a folder counts as a missing path too, and a folder opened as a file
    // is an access error in both modes.
    const std::vector<Case> cases{
        {dir.File("missing.dat"), EOpenMode::omRead, kx::rteFileNotFound},
        {dir.File("no/such/folder.dat"), EOpenMode::omReadWrite, kx::rtePathNotFound},
        {dir.File("file/below.dat"), EOpenMode::omReadWrite, kx::rtePathNotFound},
        {dir.Path().string(), EOpenMode::omRead, kx::rtePathFileAccess},
        {dir.Path().string(), EOpenMode::omReadWrite, kx::rtePathFileAccess},
    };
    for (const Case& c : cases) {
        std::string description;
        EXPECT_EQ(ErrorOf([&] { RecordFile file(c.sPath, kLen, c.eMode); }, &description), c.nError)
            << c.sPath;
        EXPECT_NE(description.find(c.sPath), std::string::npos) << description;
    }
    std::string description;
    ErrorOf([&] { RecordFile file(dir.File("missing.dat"), kLen, EOpenMode::omRead); }, &description);
    // The whole text is compared once, in the order error text, quoted path, system's reason. The
    // loop above only looks for the path.
    EXPECT_EQ(description,
              "File not found: '" + dir.File("missing.dat") + "' (" + std::strerror(ENOENT) + ")");
    // A failed open for reading must not create the file.
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.dat")));
}

TEST(RecordFile, ReadOnlyFileOpensForReading) {
    kxtest::TempDir dir;
    kxtest::WriteBytes(dir.File("ro.dat"), {1, 2, 3, 4, 5, 6, 7, 8});
    // Without write permission an ordinary user can open this file only if omRead asks for no more
    // than reading.
    std::filesystem::permissions(dir.File("ro.dat"), std::filesystem::perms::owner_read);
    RecordFile file(dir.File("ro.dat"), kLen, EOpenMode::omRead);
    std::vector<unsigned char> buf(kLen);
    file.Read(1, buf);
    EXPECT_EQ(buf[7], 8);
}

TEST(RecordFile, RefusedOpenIsPermissionDenied) {
    kxtest::TempDir dir;
    FileCalls calls = FileCalls::System();
    // The refusal is simulated because file modes do not stop root, under which the tests may run.
    calls.Open = [](const char*, int, mode_t) {
        errno = EACCES;
        return -1;
    };
    ScopedFileCalls scoped(calls);
    std::string description;
    EXPECT_EQ(
        ErrorOf([&] { RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omReadWrite); }, &description),
        kx::rtePermissionDenied);
    EXPECT_NE(description.find(std::strerror(EACCES)), std::string::npos);
}

TEST(RecordFile, WriteFaultsAreReportedAndTheFileStillCloses) {
    struct Case {
        const char* sName;
        // The counter lives outside the function, in the loop below, so a case can act differently
        // on its first call and later ones while the table stays constant.
        std::function<ssize_t(int, const void*, size_t, off_t, int&)> fnWrite; // int&: calls so far
        int32_t nError;
    };
    const std::vector<Case> cases{
        {"full disk",
         [](int, const void*, size_t, off_t, int&) -> ssize_t {
             errno = ENOSPC;
             return -1;
         },
         kx::rteDiskFull},
        {"short write, then full",
         [](int fd, const void* b, size_t n, off_t o, int& calls) -> ssize_t {
             // The first call writes half of what is asked and reports success; the disk is full
             // only when the rest is attempted.
             if (calls++ == 0) {
                 return ::pwrite(fd, b, n / 2, o);
             }
             errno = ENOSPC;
             return -1;
         },
         kx::rteDiskFull},
        {"short write, then nothing",
         [](int fd, const void* b, size_t n, off_t o, int& calls) -> ssize_t {
             // A write that returns 0 sets no errno and makes no progress. It has to count as a
             // full disk, as trying again would go on for ever.
             return calls++ == 0 ? ::pwrite(fd, b, 3, o) : 0;
         },
         kx::rteDiskFull},
        {"device error",
         [](int, const void*, size_t, off_t, int&) -> ssize_t {
             errno = EIO;
             return -1;
         },
         kx::rteDeviceIO},
    };
    for (const Case& c : cases) {
        // Fresh folder and counters for each case, so a leftover file or open descriptor cannot
        // carry over to the next.
        kxtest::TempDir dir;
        CountingCalls counting;
        FileCalls calls = counting.Calls();
        int writes = 0;
        calls.PWrite = [&](int fd, const void* b, size_t n, off_t o) {
            return c.fnWrite(fd, b, n, o, writes);
        };
        ScopedFileCalls scoped(calls);
        std::string description;
        // Write and Close both stand inside ErrorOf, because a write is only held back and the
        // fault appears when Close() puts it out.
        int32_t error = ErrorOf(
            [&] {
                RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omReadWrite);
                file.Write(1, Record(1));
                file.Close();
            },
            &description);
        EXPECT_EQ(error, c.nError) << c.sName;
        EXPECT_NE(description.find(dir.File("a.dat")), std::string::npos) << c.sName;
        EXPECT_EQ(counting.nOpen, 2) << c.sName; // the file and its journal
        // The error leaves through an exception, and both descriptors must be closed on that way
        // too.
        EXPECT_EQ(counting.nClose, 2) << c.sName;
        // The failed journal is removed as well, so the next open has nothing to look at.
        EXPECT_FALSE(std::filesystem::exists(dir.File("a.dat-journal"))) << c.sName;
    }
}

TEST(RecordFile, ShortWritesGoOnWithTheRest) {
    kxtest::TempDir dir;
    FileCalls calls = FileCalls::System();
    // No call writes more than three bytes, so an 8-byte record needs three calls of 3, 3 and 2
    // bytes. Each must go on from the right place in both buffer and file.
    calls.PWrite = [](int fd, const void* b, size_t n, off_t o) { return ::pwrite(fd, b, n > 3 ? 3 : n, o); };
    ScopedFileCalls scoped(calls);
    {
        RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omReadWrite);
        file.Write(2, Record(5));
        file.Close();
    }
    // Record 1 was skipped and is zeros; the resize then appends eight bytes of 5 for record 2.
    std::vector<unsigned char> expected(kLen, 0);
    expected.resize(2 * kLen, 5);
    EXPECT_EQ(kxtest::ReadBytes(dir.File("a.dat")), expected);
}

TEST(RecordFile, ReadErrorIsDeviceError) {
    kxtest::TempDir dir;
    FileCalls calls = FileCalls::System();
    calls.PRead = [](int, void*, size_t, off_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    ScopedFileCalls scoped(calls);
    // This stands outside ErrorOf: opening a new file has to succeed even though each PRead fails.
    RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omReadWrite);
    std::vector<unsigned char> buf(kLen);
    EXPECT_EQ(ErrorOf([&] { file.Read(1, buf); }), kx::rteDeviceIO);
}

// Another descriptor of the same file tries the lock without waiting.
bool CanLock(const std::string& p_sPath, int p_nOperation) {
    int fd = ::open(p_sPath.c_str(), O_RDONLY | O_CLOEXEC);
    // flock locks belong to the open file description, not the process, so a second open in this
    // same process conflicts just as another program's would. Closing the descriptor gives up
    // whatever lock was gained, so the check leaves nothing behind.
    bool ok = ::flock(fd, p_nOperation | LOCK_NB) == 0;
    ::close(fd);
    return ok;
}

TEST(RecordFile, ReadingSharesTheFileAndWritingHoldsItAlone) {
    kxtest::TempDir dir;
    std::string path = dir.File("a.dat");
    {
        RecordFile writer(path, kLen, EOpenMode::omReadWrite);
        // Even a shared lock is refused while a writer is open, so readers cannot see a file half
        // written.
        EXPECT_FALSE(CanLock(path, LOCK_SH));
        EXPECT_FALSE(CanLock(path, LOCK_EX));
    }
    // The writer was destroyed without Close(), and its lock went with it.
    EXPECT_TRUE(CanLock(path, LOCK_EX));
    {
        RecordFile reader(path, kLen, EOpenMode::omRead);
        // A second reader may come in, but a writer has to wait.
        EXPECT_TRUE(CanLock(path, LOCK_SH));
        EXPECT_FALSE(CanLock(path, LOCK_EX));
        reader.Close();
        // Close() itself gives up the lock; the reader object still exists here.
        EXPECT_TRUE(CanLock(path, LOCK_EX));
    }
}

namespace {

// A journal spelled out byte by byte: magic, record length, number of records, each record's
// number and bytes, then the 64-bit XXH3 hash of all that.
void AppendLe32(std::vector<unsigned char>& p_a, uint32_t p_n) {
    // Lowest byte first whatever the machine's own order: 8 becomes 8, 0, 0, 0.
    for (int k = 0; k < 4; ++k) {
        p_a.push_back(static_cast<unsigned char>(p_n >> (8 * k)));
    }
}

// Each pair is a record number and the byte that fills it. With 8-byte records the magic takes
// bytes 0 to 7, the length 8 to 11, the count 12 to 15, the first record's number 16 to 19 and its
// contents 20 to 27. A journal of one record is 36 bytes long with its hash.
std::vector<unsigned char> Journal(const std::vector<std::pair<int32_t, unsigned char>>& p_aRecords,
                                   uint32_t p_nRecordLength = kLen) {
    std::vector<unsigned char> j{'K', 'X', 'J', 'R', 'N', 'L', '0', '1'};
    AppendLe32(j, p_nRecordLength);
    AppendLe32(j, static_cast<uint32_t>(p_aRecords.size()));
    for (auto [record, fill] : p_aRecords) {
        AppendLe32(j, static_cast<uint32_t>(record));
        j.insert(j.end(), p_nRecordLength, fill);
    }
    // Taken before the hash is appended, since it covers only what stands before it. The two
    // halves then follow low one first, as a 64-bit little-endian number.
    XXH64_hash_t hash = XXH3_64bits(j.data(), j.size());
    AppendLe32(j, static_cast<uint32_t>(hash));
    AppendLe32(j, static_cast<uint32_t>(hash >> 32));
    return j;
}

// One whole record for each fill, in order: Records({1, 2}) is eight bytes of 1 and then eight of
// 2.
std::vector<unsigned char> Records(std::initializer_list<unsigned char> p_aFills) {
    std::vector<unsigned char> bytes;
    for (unsigned char fill : p_aFills) {
        bytes.insert(bytes.end(), kLen, fill);
    }
    return bytes;
}

// Drops the count that Read() returns, so a record past the end comes back as zeros like a stored
// record of zeros.
std::vector<unsigned char> ReadRecordOf(const RecordFile& p_oFile, int32_t p_nRecord) {
    std::vector<unsigned char> buf(kLen);
    p_oFile.Read(p_nRecord, buf);
    return buf;
}

} // namespace

TEST(RecordFileJournal, WritesReachTheFileTogetherAtTheClose) {
    kxtest::TempDir dir;
    std::string path = dir.File("a.dat");
    kxtest::WriteBytes(path, Records({1, 2}));
    {
        RecordFile file(path, kLen, EOpenMode::omReadWrite);
        file.Write(2, Record(7));
        file.Write(3, Record(8));
        file.Write(2, Record(9)); // the last write of a record counts
        // The writer sees its own pending write, while the file on disk, checked next, still holds
        // the old record.
        EXPECT_EQ(ReadRecordOf(file, 2), Record(9));
        EXPECT_EQ(kxtest::ReadBytes(path), Records({1, 2}));
        file.Close();
    }
    // Record 3 was past the end, so the close has also made the file one record longer.
    EXPECT_EQ(kxtest::ReadBytes(path), Records({1, 9, 8}));
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    {
        RecordFile file(path, kLen, EOpenMode::omReadWrite);
        // A pending write is given up unless Close() is called, so an exception on the way leaves
        // the file as it was.
        file.Write(1, Record(5));
    } // destroyed without Close: nothing written
    EXPECT_EQ(kxtest::ReadBytes(path), Records({1, 9, 8}));
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

// A whole journal left behind: readers read through it without changing anything, the
// next writer puts it into the file and removes it.
TEST(RecordFileJournal, WholeJournalIsReadThroughThenReplayedByTheNextWriter) {
    kxtest::TempDir dir;
    std::string path = dir.File("a.dat");
    kxtest::WriteBytes(path, Records({1, 2}));
    // Changes record 2 and adds record 4 to a file of two, which leaves record 3 in neither place.
    kxtest::WriteBytes(path + "-journal", Journal({{2, 9}, {4, 8}}));
    {
        RecordFile reader(path, kLen, EOpenMode::omRead);
        EXPECT_EQ(ReadRecordOf(reader, 1), Record(1));
        EXPECT_EQ(ReadRecordOf(reader, 2), Record(9));
        // The journal's record 4 makes record 3 a gap, and a gap reads as zeros, just as it will
        // once replayed.
        EXPECT_EQ(ReadRecordOf(reader, 3), Record(0));
        EXPECT_EQ(ReadRecordOf(reader, 4), Record(8));
    }
    // The reader took the journal's records into account without writing them and left the journal
    // for a writer.
    EXPECT_EQ(kxtest::ReadBytes(path), Records({1, 2}));
    EXPECT_TRUE(std::filesystem::exists(path + "-journal"));
    // Opening for writing is enough to replay the journal; nothing is written through this object.
    RecordFile(path, kLen, EOpenMode::omReadWrite).Close();
    // Record 4 ends at byte 32, so the file doubles in length and the gap at record 3 is filled
    // with zeros.
    EXPECT_EQ(kxtest::ReadBytes(path), Records({1, 9, 0, 8}));
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

// A journal that is not whole was left before its writer touched the file: ignored by
// readers, removed by the next writer, the file unchanged.
TEST(RecordFileJournal, JournalThatIsNotWholeChangesNothing) {
    // Writes 9 over record 1. Were any of the damaged forms below accepted, record 1 would no
    // longer read as 1.
    std::vector<unsigned char> whole = Journal({{1, 9}});
    auto cut = [&](size_t p_nBytes) { return std::vector<unsigned char>(whole.begin(), whole.begin() + p_nBytes); };
    // Changes a single bit and leaves the stored hash as it was, so the two no longer agree.
    auto flipped = [&](size_t p_nAt) {
        auto j = whole;
        j[p_nAt] ^= 0x01;
        return j;
    };
    struct Case {
        const char* sName;
        std::vector<unsigned char> aJournal;
    };
    // The cuts end inside the record length (10 bytes), just before the record's contents (20) and
    // one byte short of the full hash. The flips hit the record's contents (byte 22), its number
    // (16) and the magic (0). The last three journals carry a correct hash and must be refused for
    // what they say: a length of 9 where the file uses 8, a count of 0, and a record number below
    // 1.
    const std::vector<Case> cases{
        {"empty", {}},
        {"header cut", cut(10)},
        {"record cut", cut(20)},
        {"checksum cut", cut(whole.size() - 1)},
        {"record byte changed", flipped(22)},
        {"record number changed", flipped(16)},
        {"magic changed", flipped(0)},
        {"another record length", Journal({{1, 9}}, kLen + 1)},
        {"no records", Journal({})},
        {"record 0", Journal({{0, 9}})},
    };
    for (const Case& c : cases) {
        kxtest::TempDir dir;
        std::string path = dir.File("a.dat");
        kxtest::WriteBytes(path, Records({1, 2}));
        kxtest::WriteBytes(path + "-journal", c.aJournal);
        {
            RecordFile reader(path, kLen, EOpenMode::omRead);
            EXPECT_EQ(ReadRecordOf(reader, 1), Record(1)) << c.sName;
        }
        // The next writer discards the journal merely by opening; no write is needed.
        RecordFile(path, kLen, EOpenMode::omReadWrite).Close();
        EXPECT_EQ(kxtest::ReadBytes(path), Records({1, 2})) << c.sName;
        EXPECT_FALSE(std::filesystem::exists(path + "-journal")) << c.sName;
    }
}

TEST(RecordFileJournal, OpenIfExistsFindsOnlyRegularFiles) {
    kxtest::TempDir dir;
    kxtest::WriteBytes(dir.File("a.dat"), Records({3}));
    // Each of these gives an empty optional instead of the error the constructor reports: a
    // missing file, a missing folder, a file used as a folder, and a folder.
    EXPECT_FALSE(RecordFile::OpenIfExists(dir.File("missing.dat"), kLen));
    EXPECT_FALSE(RecordFile::OpenIfExists(dir.File("no/folder.dat"), kLen));
    EXPECT_FALSE(RecordFile::OpenIfExists(dir.File("a.dat/below.dat"), kLen));
    EXPECT_FALSE(RecordFile::OpenIfExists(dir.Path().string(), kLen));
    std::optional<RecordFile> file = RecordFile::OpenIfExists(dir.File("a.dat"), kLen);
    // Must stop the test here, because the next line looks inside the optional.
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadRecordOf(*file, 1), Record(3));
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.dat")));
}

namespace {

// Records the paths opened and the syncs made, by the name of what was synced.
struct TracingCalls {
    // File name by descriptor, since a sync is given only the number. Closes are not followed;
    // when the system hands out a number again, the new open overwrites the old name.
    std::map<int, std::string> mOpen;
    std::vector<std::pair<std::string, mode_t>> aCreated; // journal and file creations with their modes
    std::vector<std::string> aSyncs;
    std::function<bool(const char*, int)> fnRefuseOpen; // EACCES where it says so
    bool bRefuseUnlink = false;
    FileCalls Calls() {
        FileCalls calls = FileCalls::System();
        calls.Open = [this](const char* p_sPath, int p_nFlags, mode_t p_nMode) {
            // Asked at each open through this object, so a test may set the rule before or after
            // calling Calls().
            if (fnRefuseOpen && fnRefuseOpen(p_sPath, p_nFlags)) {
                errno = EACCES;
                return -1;
            }
            int fd = ::open(p_sPath, p_nFlags, p_nMode);
            if (fd >= 0) {
                mOpen[fd] = std::filesystem::path(p_sPath).filename().string();
                // O_EXCL marks an open that must create a new file. An open that merely may create
                // one is not listed.
                if ((p_nFlags & O_EXCL) != 0) {
                    aCreated.emplace_back(mOpen[fd], p_nMode);
                }
            }
            return fd;
        };
        calls.DataSync = [this](int p_nFd) {
            // "data" stands for fdatasync and "all" for fsync, so the expected lists can tell the
            // two apart as well as their order.
            aSyncs.push_back("data " + mOpen[p_nFd]);
            return ::fdatasync(p_nFd);
        };
        calls.Sync = [this](int p_nFd) {
            aSyncs.push_back("all " + mOpen[p_nFd]);
            return ::fsync(p_nFd);
        };
        calls.Unlink = [this](const char* p_sPath) {
            if (bRefuseUnlink) {
                errno = EACCES;
                return -1;
            }
            return ::unlink(p_sPath);
        };
        return calls;
    }
};

// Opening an existing journal without O_CREAT is let through, so a refused creation does not stop
// a pending journal from being read.
bool IsJournalCreation(const char* p_sPath, int p_nFlags) {
    return std::string_view(p_sPath).ends_with("-journal") && (p_nFlags & O_CREAT) != 0;
}


} // namespace

// A folder that refuses a new journal (read-only, the file itself writable): the records go
// in place. An empty journal already there that cannot be removed is used and emptied.
TEST(RecordFileJournal, FolderThatRefusesAJournalStillTakesTheWrites) {
    kxtest::TempDir dir;
    std::string path = dir.File("a.dat");
    kxtest::WriteBytes(path, Records({1}));
    TracingCalls tracing;
    tracing.fnRefuseOpen = IsJournalCreation;
    // A folder without write permission refuses removals as well as new names, so both are
    // simulated together.
    tracing.bRefuseUnlink = true;
    {
        ScopedFileCalls scoped(tracing.Calls());
        RecordFile file(path, kLen, EOpenMode::omReadWrite);
        file.Write(2, Record(6));
        file.Close();
    }
    EXPECT_EQ(kxtest::ReadBytes(path), Records({1, 6}));
    // With no journal possible, the record went straight into the file and nothing was left beside
    // it.
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));

    kxtest::WriteBytes(path + "-journal", Journal({{1, 4}}));
    {
        ScopedFileCalls scoped(tracing.Calls());
        RecordFile file(path, kLen, EOpenMode::omReadWrite); // replays the journal, cannot remove it
        file.Write(2, Record(5));
        file.Close();
    }
    // The 4 comes from the replay at the open, the 5 from the write that followed it.
    EXPECT_EQ(kxtest::ReadBytes(path), Records({4, 5}));
    // Emptied rather than left whole. A whole journal that stayed would be replayed again over
    // later writes.
    EXPECT_EQ(kxtest::ReadBytes(path + "-journal"), std::vector<unsigned char>{});
    // The replaced calls are no longer in force here. The reader ignores the empty journal and
    // takes the 4 from the file.
    RecordFile reader(path, kLen, EOpenMode::omRead);
    EXPECT_EQ(ReadRecordOf(reader, 1), Record(4));
}

TEST(RecordFileJournal, ReadOnlyFolderWritesInPlace) {
    // Folder modes do not bind root: the save runs as "nobody" in a child process.
    namespace fs = std::filesystem;
    kxtest::TempDir dir;
    // The other user needs to get through this outer folder to reach the file inside.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(dir.Path() / "ro");
    std::string path = dir.File("ro/a.dat");
    kxtest::WriteBytes(path, Records({1}));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                              fs::perms::others_write);
    // Set last, since the file had to be created first. The file stays writable for everyone, so
    // only the folder stands in the way of a journal.
    fs::permissions(dir.Path() / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
    int status = kxtest::InChild(
        [&] {
            // If the folder can be written after all, the test would prove nothing, so the child
            // reports that as a failure.
            if (::access((dir.Path() / "ro").c_str(), W_OK) == 0) {
                return 1; // the folder must refuse this user
            }
            RecordFile file(path, kLen, EOpenMode::omReadWrite);
            file.Write(1, Record(2));
            file.Close();
            return 0;
        },
        true);
    // Given back before the skip and the assertion, either of which ends the test, so that the
    // folder can be cleaned up in each case.
    fs::permissions(dir.Path() / "ro", fs::perms::owner_all);
    if (status == kxtest::kCannotDropRoot) {
        GTEST_SKIP() << "cannot switch to an unprivileged user here";
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(kxtest::ReadBytes(path), Records({2}));
    EXPECT_FALSE(fs::exists(path + "-journal"));
}

// Through a symbolic link the link stays, and the journal lies beside the file it leads to,
// where every other name of the file finds it.
TEST(RecordFileJournal, LinkStaysALinkAndTheJournalLiesBesideItsFile) {
    kxtest::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    std::string real = dir.File("real.dat");
    std::string link = dir.File("sub/link.dat");
    // A relative target is resolved from the link's own folder, so from sub this leads up to
    // real.dat. link2.dat adds a second step, and both must be followed.
    std::filesystem::create_symlink("../real.dat", link);
    std::filesystem::create_symlink("link.dat", dir.File("sub/link2.dat"));
    TracingCalls tracing;
    {
        ScopedFileCalls scoped(tracing.Calls());
        RecordFile file(dir.File("sub/link2.dat"), kLen, EOpenMode::omReadWrite); // creates real.dat
        file.Write(1, Record(3));
        file.Close();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(kxtest::ReadBytes(real), Records({3}));
    // Only the journal was created with O_EXCL, and its name shows that it was placed by the file
    // at the end of the links, not by the name that was opened.
    ASSERT_EQ(tracing.aCreated.size(), 1u);
    EXPECT_EQ(tracing.aCreated[0].first, "real.dat-journal");

    kxtest::WriteBytes(real + "-journal", Journal({{1, 7}}));
    // Opened through a different name than the writer used, the file still leads to the same
    // journal.
    RecordFile reader(link, kLen, EOpenMode::omRead);
    EXPECT_EQ(ReadRecordOf(reader, 1), Record(7));
}

TEST(RecordFileJournal, FileKeepsItsOwnerAndPermissionsAndTheJournalTakesThem) {
    kxtest::TempDir dir;
    std::string path = dir.File("a.dat");
    kxtest::WriteBytes(path, Records({1}));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Only root may give a file to another owner, so other users check the owner they already
    // have.
    bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    TracingCalls tracing;
    {
        ScopedFileCalls scoped(tracing.Calls());
        RecordFile file(path, kLen, EOpenMode::omReadWrite);
        file.Write(1, Record(2));
        file.Close();
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The same inode shows that the file was written in place. Putting a new file under the old
    // name would lose its owner and its other hard links.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    ASSERT_EQ(tracing.aCreated.size(), 1u);
    // The mode asked for when the journal was created, before any umask. A wider one would let
    // users read records from the journal that the file itself keeps from them.
    EXPECT_EQ(tracing.aCreated[0].second, 0640u);
    EXPECT_EQ(kxtest::ReadBytes(path), Records({2}));
}

// KOLVEX_SYNC=1: the journal, then the folder (its name), then the file, before the journal
// goes; in place only the file; a replayed journal's records before it goes. Otherwise none.
TEST(RecordFileJournal, SyncsOnlyWithKolvexSync) {
    struct Case {
        const char* sValue;
        // bRefuseJournal makes the records go in place; bPending leaves a whole journal to be
        // replayed at the open.
        bool bRefuseJournal, bPending;
        std::vector<std::string> aExpected;
    };
    // The order matters as much as the names: the journal must be on disk, name included, before
    // the file is touched, or a crash could leave a damaged file with nothing to repair it. In the
    // pending case the first "data a.dat" belongs to the replay, and the other three are the usual
    // sequence of the write that follows.
    const std::vector<Case> cases{
        {nullptr, false, false, {}},
        {"0", false, false, {}},
        {"1", false, false, {"data a.dat-journal", "all ", "data a.dat"}},
        {"1", true, false, {"data a.dat"}},
        {"1", false, true, {"data a.dat", "data a.dat-journal", "all ", "data a.dat"}},
    };
    for (const Case& c : cases) {
        kxtest::TempDir dir;
        std::string path = dir.File("a.dat");
        kxtest::WriteBytes(path, Records({1}));
        if (c.bPending) {
            kxtest::WriteBytes(path + "-journal", Journal({{1, 4}}));
        }
        // Set before the file is opened, as the replay in the constructor syncs too. A null value
        // stands for the variable being unset.
        kxtest::ScopedEnv env("KOLVEX_SYNC", c.sValue);
        TracingCalls tracing;
        if (c.bRefuseJournal) {
            tracing.fnRefuseOpen = IsJournalCreation;
        }
        {
            ScopedFileCalls scoped(tracing.Calls());
            RecordFile file(path, kLen, EOpenMode::omReadWrite);
            file.Write(2, Record(5));
            file.Close();
            RecordFile(path, kLen, EOpenMode::omReadWrite).Close(); // nothing written: no sync
        }
        std::vector<std::string> expected = c.aExpected;
        for (std::string& e : expected) {
            // The temporary folder's name is known only now, so the table leaves it out and it is
            // added here.
            if (e == "all ") {
                e += dir.Path().filename().string(); // the folder
            }
        }
        EXPECT_EQ(tracing.aSyncs, expected) << (c.sValue ? c.sValue : "unset") << c.bRefuseJournal << c.bPending;
        // Syncing must not change the outcome: record 1 is 4 where the pending journal was
        // replayed and 1 otherwise, and record 2 is the new one.
        EXPECT_EQ(kxtest::ReadBytes(path), Records({static_cast<unsigned char>(c.bPending ? 4 : 1), 5}));
    }
}
