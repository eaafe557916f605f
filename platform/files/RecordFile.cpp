#include "platform/files/RecordFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/automation/AutomationError.h"
#include "platform/files/FileCalls.h"

namespace kx::files {

namespace {

enum class EStep : uint8_t { esOpenExisting, esOpenOrCreate, esLock, esRead, esWrite, esClose };

int32_t ErrorNumberFor(EStep p_eStep, int p_nErrno) {
    switch (p_nErrno) {
    case ENOENT:
        // Opening for reading needs the file; creating it needs only its folder.
        return p_eStep == EStep::esOpenExisting ? rteFileNotFound : rtePathNotFound;
    case ENOTDIR:
        return rtePathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return rtePermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return rteDiskFull;
    case EIO:
        return rteDeviceIO;
    default:
        return p_eStep == EStep::esRead || p_eStep == EStep::esWrite || p_eStep == EStep::esClose
                   ? rteDeviceIO
                   : rtePathFileAccess;
    }
}

[[noreturn]] void RaiseFileError(EStep p_eStep, const std::string& p_sPath, int p_nErrno,
                                 const char* p_sReason = nullptr) {
    int32_t number = ErrorNumberFor(p_eStep, p_nErrno);
    std::string reason = p_sReason != nullptr ? p_sReason : std::strerror(p_nErrno);
    RaiseRunTime(number, RunTimeErrorText(number) + ": '" + p_sPath + "' (" + reason + ")");
}

} // namespace

RecordFile::RecordFile(std::string p_sPath, size_t p_nRecordLength, EOpenMode p_eMode)
    : m_sPath(std::move(p_sPath)), m_nRecordLength(p_nRecordLength) {
    if (m_nRecordLength == 0) {
        RaiseRunTime(rteInvalidCall, "record files need a record length above 0");
    }
    if (m_sPath.empty()) {
        RaiseRunTime(rteBadFileName);
    }
    // The system's calls would take the name only up to a zero byte: another file.
    if (m_sPath.find('\0') != std::string::npos) {
        RaiseRunTime(rteBadFileName, RunTimeErrorText(rteBadFileName) + ": a file name holds a zero byte");
    }
    const FileCalls& calls = FileCalls::Current();
    bool write = p_eMode == EOpenMode::omReadWrite;
    EStep openStep = write ? EStep::esOpenOrCreate : EStep::esOpenExisting;
    int fd = -1;
    do {
        fd = calls.Open(m_sPath.c_str(), (write ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        RaiseFileError(openStep, m_sPath, errno);
    }
    m_nFd = fd;
    try {
        struct stat info {};
        if (::fstat(m_nFd, &info) != 0) {
            RaiseFileError(openStep, m_sPath, errno);
        }
        if (!S_ISREG(info.st_mode)) {
            RaiseFileError(openStep, m_sPath, S_ISDIR(info.st_mode) ? EISDIR : EINVAL, "not a regular file");
        }
        int rc = 0;
        do {
            rc = calls.Lock(m_nFd, write ? LOCK_EX : LOCK_SH);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            RaiseFileError(EStep::esLock, m_sPath, errno);
        }
    } catch (...) {
        calls.Close(m_nFd); // no destructor runs for a constructor that throws
        m_nFd = -1;
        throw;
    }
}

RecordFile::~RecordFile() {
    if (m_nFd >= 0) {
        FileCalls::Current().Close(m_nFd); // closing also drops the lock
    }
}

void RecordFile::Close() {
    if (m_nFd < 0) {
        return;
    }
    int fd = m_nFd;
    m_nFd = -1;
    if (FileCalls::Current().Close(fd) != 0 && errno != EINTR) {
        RaiseFileError(EStep::esClose, m_sPath, errno);
    }
}

off_t RecordFile::OffsetOf(int32_t p_nRecord, size_t p_nBufferSize) const {
    if (p_nBufferSize != m_nRecordLength) {
        RaiseRunTime(rteInvalidCall, "a record buffer must be one record long");
    }
    if (m_nFd < 0) {
        RaiseRunTime(rteBadFileName);
    }
    if (p_nRecord < 1) {
        RaiseRunTime(rteBadRecordNumber);
    }
    return static_cast<off_t>(p_nRecord - 1) * static_cast<off_t>(m_nRecordLength);
}

namespace {

// Moves a whole buffer at an offset, going on after short transfers and interruptions; the
// call gives back how much it moved. Returns how much was done before the call moved nothing.
template <class F> size_t TransferAll(F p_fnCall, size_t p_nSize, EStep p_eStep, const std::string& p_sPath) {
    size_t done = 0;
    while (done < p_nSize) {
        ssize_t n = p_fnCall(done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            RaiseFileError(p_eStep, p_sPath, errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

} // namespace

void RecordFile::Read(int32_t p_nRecord, std::span<unsigned char> p_aBuffer) const {
    off_t offset = OffsetOf(p_nRecord, p_aBuffer.size());
    const FileCalls& calls = FileCalls::Current();
    size_t done = TransferAll(
        [&](size_t p_nDone) {
            return calls.PRead(m_nFd, p_aBuffer.data() + p_nDone, p_aBuffer.size() - p_nDone,
                               offset + static_cast<off_t>(p_nDone));
        },
        p_aBuffer.size(), EStep::esRead, m_sPath);
    // Past the end of the file the rest of the record reads as zero bytes.
    std::memset(p_aBuffer.data() + done, 0, p_aBuffer.size() - done);
}

void RecordFile::Write(int32_t p_nRecord, std::span<const unsigned char> p_aBuffer) const {
    off_t offset = OffsetOf(p_nRecord, p_aBuffer.size());
    const FileCalls& calls = FileCalls::Current();
    size_t done = TransferAll(
        [&](size_t p_nDone) {
            return calls.PWrite(m_nFd, p_aBuffer.data() + p_nDone, p_aBuffer.size() - p_nDone,
                                offset + static_cast<off_t>(p_nDone));
        },
        p_aBuffer.size(), EStep::esWrite, m_sPath);
    if (done < p_aBuffer.size()) {
        RaiseFileError(EStep::esWrite, m_sPath, ENOSPC, "nothing more could be written");
    }
}

} // namespace kx::files
