#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/automation/AutomationError.h"
#include "platform/files/FileCalls.h"
#include "platform/files/FileExists.h"
#include "platform/files/RecordFile.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TempDir.h"

using kx::files::EOpenMode;
using kx::files::FileCalls;
using kx::files::RecordFile;
using kx::files::ScopedFileCalls;
using kxtest::ErrorOf;

namespace {

constexpr size_t kLen = 8;

std::vector<unsigned char> Record(unsigned char p_cFill) {
    return std::vector<unsigned char>(kLen, p_cFill);
}

// Counts opens and closes so that a test can see every opened file closed again.
struct CountingCalls {
    int nOpen = 0;
    int nClose = 0;
    FileCalls Calls() {
        FileCalls calls = FileCalls::System();
        calls.Open = [this](const char* p_sPath, int p_nFlags, mode_t p_nMode) {
            int fd = ::open(p_sPath, p_nFlags, p_nMode);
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
    kxtest::WriteBytes(dir.File("a.dat"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omRead);
    std::vector<unsigned char> buf(kLen, 0xEE);
    file.Read(2, buf);
    EXPECT_EQ(buf, (std::vector<unsigned char>{9, 10, 11, 0, 0, 0, 0, 0}));
    file.Read(7, buf);
    EXPECT_EQ(buf, Record(0));
}

TEST(RecordFile, RecordNumberBelowOneIsBadRecordNumber) {
    kxtest::TempDir dir;
    RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omReadWrite);
    std::vector<unsigned char> buf(kLen);
    for (int32_t n : {0, -1, INT32_MIN}) {
        EXPECT_EQ(ErrorOf([&] { file.Read(n, buf); }), kx::rteBadRecordNumber);
        EXPECT_EQ(ErrorOf([&] { file.Write(n, buf); }), kx::rteBadRecordNumber);
    }
    EXPECT_EQ(std::filesystem::file_size(dir.File("a.dat")), 0u);
}

TEST(RecordFile, WriteCreatesTheFileAndGrowsItWithZeroBytes) {
    kxtest::TempDir dir;
    {
        RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omReadWrite);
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
    EXPECT_EQ(description,
              "File not found: '" + dir.File("missing.dat") + "' (" + std::strerror(ENOENT) + ")");
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.dat")));
}

TEST(RecordFile, ReadOnlyFileOpensForReading) {
    kxtest::TempDir dir;
    kxtest::WriteBytes(dir.File("ro.dat"), {1, 2, 3, 4, 5, 6, 7, 8});
    std::filesystem::permissions(dir.File("ro.dat"), std::filesystem::perms::owner_read);
    RecordFile file(dir.File("ro.dat"), kLen, EOpenMode::omRead);
    std::vector<unsigned char> buf(kLen);
    file.Read(1, buf);
    EXPECT_EQ(buf[7], 8);
}

TEST(RecordFile, RefusedOpenIsPermissionDenied) {
    kxtest::TempDir dir;
    FileCalls calls = FileCalls::System();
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
             if (calls++ == 0) {
                 return ::pwrite(fd, b, n / 2, o);
             }
             errno = ENOSPC;
             return -1;
         },
         kx::rteDiskFull},
        {"short write, then nothing",
         [](int fd, const void* b, size_t n, off_t o, int& calls) -> ssize_t {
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
        kxtest::TempDir dir;
        CountingCalls counting;
        FileCalls calls = counting.Calls();
        int writes = 0;
        calls.PWrite = [&](int fd, const void* b, size_t n, off_t o) {
            return c.fnWrite(fd, b, n, o, writes);
        };
        ScopedFileCalls scoped(calls);
        std::string description;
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
        EXPECT_EQ(counting.nClose, 2) << c.sName;
        EXPECT_FALSE(std::filesystem::exists(dir.File("a.dat-journal"))) << c.sName;
    }
}

TEST(RecordFile, ShortWritesGoOnWithTheRest) {
    kxtest::TempDir dir;
    FileCalls calls = FileCalls::System();
    calls.PWrite = [](int fd, const void* b, size_t n, off_t o) { return ::pwrite(fd, b, n > 3 ? 3 : n, o); };
    ScopedFileCalls scoped(calls);
    {
        RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omReadWrite);
        file.Write(2, Record(5));
        file.Close();
    }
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
    RecordFile file(dir.File("a.dat"), kLen, EOpenMode::omReadWrite);
    std::vector<unsigned char> buf(kLen);
    EXPECT_EQ(ErrorOf([&] { file.Read(1, buf); }), kx::rteDeviceIO);
}

// Another descriptor of the same file tries the lock without waiting.
bool CanLock(const std::string& p_sPath, int p_nOperation) {
    int fd = ::open(p_sPath.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = ::flock(fd, p_nOperation | LOCK_NB) == 0;
    ::close(fd);
    return ok;
}

TEST(RecordFile, ReadingSharesTheFileAndWritingHoldsItAlone) {
    kxtest::TempDir dir;
    std::string path = dir.File("a.dat");
    {
        RecordFile writer(path, kLen, EOpenMode::omReadWrite);
        EXPECT_FALSE(CanLock(path, LOCK_SH));
        EXPECT_FALSE(CanLock(path, LOCK_EX));
    }
    EXPECT_TRUE(CanLock(path, LOCK_EX));
    {
        RecordFile reader(path, kLen, EOpenMode::omRead);
        EXPECT_TRUE(CanLock(path, LOCK_SH));
        EXPECT_FALSE(CanLock(path, LOCK_EX));
        reader.Close();
        EXPECT_TRUE(CanLock(path, LOCK_EX));
    }
}
