#include <kolvex/files/RecordFile.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <xxhash.h>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>
#include <kolvex/files/FileCalls.h>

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
    // The system's reason only where it adds to the error's own text (EACCES: "Permission denied").
    std::string text = RunTimeErrorText(number) + ": '" + p_sPath + "'";
    if (text::FoldCase(reason) != text::FoldCase(RunTimeErrorText(number))) {
        text += " (" + reason + ")";
    }
    RaiseRunTime(number, text);
}

// The journal: a header (8 bytes of magic, the record length and the number of records as
// 32-bit little-endian numbers), then each record's number (32-bit) and bytes, then the
// 64-bit XXH3 hash of all that, little-endian. Anything else, a journal cut short
// included, is no journal.
constexpr char kJournalSuffix[] = "-journal";
constexpr unsigned char kMagic[8] = {'K', 'X', 'J', 'R', 'N', 'L', '0', '1'};
constexpr size_t kHeaderSize = 16;
constexpr size_t kChecksumSize = 8;
constexpr uint32_t kMaxJournalRecords = 64;
constexpr int kMaxLinks = 40;

void PutLe32(unsigned char* p_pAt, uint32_t p_nValue) {
    for (size_t k = 0; k < 4; ++k) {
        p_pAt[k] = static_cast<unsigned char>(p_nValue >> (8 * k));
    }
}

uint32_t GetLe32(const unsigned char* p_pAt) {
    return static_cast<uint32_t>(p_pAt[0]) | (static_cast<uint32_t>(p_pAt[1]) << 8) |
           (static_cast<uint32_t>(p_pAt[2]) << 16) | (static_cast<uint32_t>(p_pAt[3]) << 24);
}

void PutChecksum(unsigned char* p_pAt, const unsigned char* p_pBytes, size_t p_nSize) {
    XXH64_hash_t hash = XXH3_64bits(p_pBytes, p_nSize);
    PutLe32(p_pAt, static_cast<uint32_t>(hash));
    PutLe32(p_pAt + 4, static_cast<uint32_t>(hash >> 32));
}

bool ChecksumHolds(const unsigned char* p_pAt, const unsigned char* p_pBytes, size_t p_nSize) {
    unsigned char expected[kChecksumSize];
    PutChecksum(expected, p_pBytes, p_nSize);
    return std::memcmp(expected, p_pAt, kChecksumSize) == 0;
}

size_t EntrySize(size_t p_nRecordLength) {
    return 4 + p_nRecordLength;
}

uint32_t EntriesOf(const std::vector<unsigned char>& p_aBatch, size_t p_nRecordLength) {
    return p_aBatch.empty() ? 0 : static_cast<uint32_t>((p_aBatch.size() - kHeaderSize) / EntrySize(p_nRecordLength));
}

// The bytes of record n in a batch, or none.
const unsigned char* FindInBatch(const std::vector<unsigned char>& p_aBatch, size_t p_nRecordLength,
                                 int32_t p_nRecord) {
    uint32_t entries = EntriesOf(p_aBatch, p_nRecordLength);
    for (uint32_t i = 0; i < entries; ++i) {
        const unsigned char* entry = p_aBatch.data() + kHeaderSize + i * EntrySize(p_nRecordLength);
        if (static_cast<int32_t>(GetLe32(entry)) == p_nRecord) {
            return entry + 4;
        }
    }
    return nullptr;
}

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

size_t ReadAt(int p_nFd, unsigned char* p_pBuffer, size_t p_nSize, off_t p_nOffset, const std::string& p_sPath) {
    const FileCalls& calls = FileCalls::Current();
    return TransferAll(
        [&](size_t p_nDone) {
            return calls.PRead(p_nFd, p_pBuffer + p_nDone, p_nSize - p_nDone, p_nOffset + static_cast<off_t>(p_nDone));
        },
        p_nSize, EStep::esRead, p_sPath);
}

void WriteAt(int p_nFd, const unsigned char* p_pBuffer, size_t p_nSize, off_t p_nOffset, const std::string& p_sPath) {
    const FileCalls& calls = FileCalls::Current();
    size_t done = TransferAll(
        [&](size_t p_nDone) {
            return calls.PWrite(p_nFd, p_pBuffer + p_nDone, p_nSize - p_nDone, p_nOffset + static_cast<off_t>(p_nDone));
        },
        p_nSize, EStep::esWrite, p_sPath);
    if (done < p_nSize) {
        RaiseFileError(EStep::esWrite, p_sPath, ENOSPC, "nothing more could be written");
    }
}

int OpenRetrying(const std::string& p_sPath, int p_nFlags, mode_t p_nMode) {
    const FileCalls& calls = FileCalls::Current();
    int fd = -1;
    do {
        fd = calls.Open(p_sPath.c_str(), p_nFlags, p_nMode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens the name without following a symbolic link at its end, and follows such links by
// hand, so that the name ends as that of the file itself; a name that is no link costs no
// more than the open. -1 with errno on failure.
int OpenFile(std::string& p_sPath, int p_nFlags, mode_t p_nMode) {
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        int fd = OpenRetrying(p_sPath, p_nFlags | O_NOFOLLOW, p_nMode);
        if (fd >= 0 || errno != ELOOP) {
            return fd;
        }
        char target[PATH_MAX];
        ssize_t n = FileCalls::Current().ReadLink(p_sPath.c_str(), target, sizeof target);
        if (n < 0) {
            if (errno == EINVAL) {
                errno = ELOOP; // no link at the end: the loop is in the folders
            }
            return -1;
        }
        if (static_cast<size_t>(n) >= sizeof target) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::string link(target, static_cast<size_t>(n));
        size_t slash = p_sPath.rfind('/');
        p_sPath = link.front() == '/' || slash == std::string::npos ? link : p_sPath.substr(0, slash + 1) + link;
    }
    errno = ELOOP;
    return -1;
}

bool Refused(int p_nErrno) {
    return p_nErrno == EACCES || p_nErrno == EPERM || p_nErrno == EROFS;
}

// The records of a whole journal laid out as a batch, or nothing for a journal that is not
// whole (cut short, damaged or of another record length).
std::vector<unsigned char> ReadJournal(int p_nFd, size_t p_nRecordLength, int32_t p_nLastRecord,
                                       const std::string& p_sPath) {
    unsigned char header[kHeaderSize];
    if (ReadAt(p_nFd, header, kHeaderSize, 0, p_sPath) < kHeaderSize ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0 || GetLe32(header + 8) != p_nRecordLength) {
        return {};
    }
    uint32_t entries = GetLe32(header + 12);
    if (entries < 1 || entries > kMaxJournalRecords) {
        return {};
    }
    size_t size = kHeaderSize + entries * EntrySize(p_nRecordLength);
    std::vector<unsigned char> batch(size + kChecksumSize);
    if (ReadAt(p_nFd, batch.data(), batch.size(), 0, p_sPath) < batch.size() ||
        !ChecksumHolds(batch.data() + size, batch.data(), size)) {
        return {};
    }
    batch.resize(size);
    for (uint32_t i = 0; i < entries; ++i) {
        if (static_cast<int32_t>(GetLe32(batch.data() + kHeaderSize + i * EntrySize(p_nRecordLength))) < 1) {
            return {};
        }
    }
    // A whole journal naming a record the file cannot have was made so on purpose or damaged
    // past its checksum: replayed, it would grow the file by terabytes.
    for (uint32_t i = 0; i < entries; ++i) {
        const auto record =
            static_cast<int32_t>(GetLe32(batch.data() + kHeaderSize + i * EntrySize(p_nRecordLength)));
        if (record > p_nLastRecord) {
            RaiseRunTime(rteBadRecordNumber, RunTimeErrorText(rteBadRecordNumber) + ": '" + p_sPath +
                                                 "': a damaged journal: it names record " +
                                                 std::to_string(record) + ", but the file has at most " +
                                                 std::to_string(p_nLastRecord) +
                                                 " records; the file and the journal are left as they are");
        }
    }
    return batch;
}

} // namespace

bool RecordFile::SyncEachClose() {
    const char* value = std::getenv("KOLVEX_SYNC");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

RecordFile::RecordFile(std::string p_sPath, size_t p_nRecordLength, EOpenMode p_eMode, int32_t p_nLastRecord)
    : RecordFile(std::move(p_sPath), p_nRecordLength, p_eMode, p_nLastRecord, false) {}

std::optional<RecordFile> RecordFile::OpenIfExists(std::string p_sPath, size_t p_nRecordLength,
                                                   int32_t p_nLastRecord) {
    try {
        return RecordFile(std::move(p_sPath), p_nRecordLength, EOpenMode::omRead, p_nLastRecord, true);
    } catch (const NoFile&) {
        return std::nullopt;
    }
}

RecordFile::RecordFile(std::string p_sPath, size_t p_nRecordLength, EOpenMode p_eMode, int32_t p_nLastRecord,
                       bool p_bIfExists)
    : m_sPath(std::move(p_sPath)), m_nRecordLength(p_nRecordLength), m_nLastRecord(p_nLastRecord),
      m_bWrite(p_eMode == EOpenMode::omReadWrite) {
    if (m_nRecordLength == 0) {
        RaiseRunTime(rteInvalidCall, "record files need a record length above 0");
    }
    if (m_sPath.empty()) {
        RaiseRunTime(rteBadFileName);
    }
    // The system's calls would take the name only up to a zero byte: another file.
    if (m_sPath.find('\0') != std::string::npos) {
        if (p_bIfExists) {
            throw NoFile{};
        }
        RaiseRunTime(rteBadFileName, RunTimeErrorText(rteBadFileName) + ": a file name holds a zero byte");
    }
    const FileCalls& calls = FileCalls::Current();
    EStep openStep = m_bWrite ? EStep::esOpenOrCreate : EStep::esOpenExisting;
    m_sFilePath = m_sPath;
    int fd = OpenFile(m_sFilePath, (m_bWrite ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        if (p_bIfExists && (errno == ENOENT || errno == ENOTDIR)) {
            throw NoFile{};
        }
        RaiseFileError(openStep, m_sPath, errno);
    }
    m_nFd = fd;
    try {
        // A folder or a device opens for reading; the mode is also the journal's.
        struct stat info {};
        if (calls.FStat(m_nFd, &info) != 0) {
            RaiseFileError(openStep, m_sPath, errno);
        }
        if (!S_ISREG(info.st_mode)) {
            if (p_bIfExists) {
                throw NoFile{};
            }
            RaiseFileError(openStep, m_sPath, S_ISDIR(info.st_mode) ? EISDIR : EINVAL, "not a regular file");
        }
        m_nMode = info.st_mode & 07777;
        int rc = 0;
        do {
            rc = calls.Lock(m_nFd, m_bWrite ? LOCK_EX : LOCK_SH);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            RaiseFileError(EStep::esLock, m_sPath, errno);
        }
        m_sJournalPath = m_sFilePath + kJournalSuffix;
        if (m_bWrite) {
            TakeJournal();
        } else {
            ReadPendingJournal();
        }
    } catch (...) {
        CloseJournalFd();
        calls.Close(m_nFd); // no destructor runs for a constructor that throws
        m_nFd = -1;
        throw;
    }
}

RecordFile::RecordFile(RecordFile&& p_oOther) noexcept
    : m_sPath(std::move(p_oOther.m_sPath)), m_sFilePath(std::move(p_oOther.m_sFilePath)),
      m_sJournalPath(std::move(p_oOther.m_sJournalPath)), m_nRecordLength(p_oOther.m_nRecordLength),
      m_nLastRecord(p_oOther.m_nLastRecord), m_nFd(p_oOther.m_nFd), m_nMode(p_oOther.m_nMode),
      m_bWrite(p_oOther.m_bWrite), m_nJournalFd(p_oOther.m_nJournalFd),
      m_bJournalCreated(p_oOther.m_bJournalCreated), m_bJournalWhole(p_oOther.m_bJournalWhole),
      m_aBatch(std::move(p_oOther.m_aBatch)) {
    p_oOther.m_nFd = -1;
    p_oOther.m_nJournalFd = -1;
}

RecordFile::~RecordFile() {
    if (m_nFd < 0) {
        return;
    }
    if (m_nJournalFd >= 0 && !m_bJournalWhole) {
        try {
            DiscardJournal(); // nothing of this batch reached the file
        } catch (...) {
            // an empty or partial journal left behind is discarded by the next opener
        }
    }
    CloseJournalFd();
    FileCalls::Current().Close(m_nFd); // closing also drops the lock
}

void RecordFile::CloseJournalFd() {
    if (m_nJournalFd >= 0) {
        FileCalls::Current().Close(m_nJournalFd);
        m_nJournalFd = -1;
    }
}

// A reader reads through a whole journal left by a killed writer, and ignores one that is
// not whole (its writer was killed before writing to the file).
void RecordFile::ReadPendingJournal() {
    int fd = OpenRetrying(m_sJournalPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0);
    if (fd < 0) {
        if (errno == ENOENT) {
            return;
        }
        RaiseFileError(EStep::esOpenExisting, m_sJournalPath, errno);
    }
    try {
        m_aBatch = ReadJournal(fd, m_nRecordLength, m_nLastRecord, m_sJournalPath);
    } catch (...) {
        FileCalls::Current().Close(fd);
        throw;
    }
    FileCalls::Current().Close(fd);
}

// A writer creates its journal; one that is there already was left by a killed writer and
// is replayed first when whole, then removed (or, in a folder that forbids that, emptied and
// used). Where the folder refuses a new journal the records go in place.
void RecordFile::TakeJournal() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = OpenRetrying(m_sJournalPath, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                              m_nMode & 0666);
        if (fd >= 0) {
            m_nJournalFd = fd;
            m_bJournalCreated = true;
            return;
        }
        bool refused = Refused(errno);
        if (errno != EEXIST && !refused) {
            RaiseFileError(EStep::esOpenOrCreate, m_sJournalPath, errno);
        }
        // A journal is there, or the folder refused to say: one may still be there.
        fd = OpenRetrying(m_sJournalPath, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0);
        if (fd < 0) {
            if (refused && errno == ENOENT) {
                return; // no journal possible: the records go in place
            }
            RaiseFileError(EStep::esOpenOrCreate, m_sJournalPath, errno);
        }
        m_nJournalFd = fd;
        m_bJournalCreated = false;
        ReplayJournal(fd);
        if (FileCalls::Current().Unlink(m_sJournalPath.c_str()) == 0) {
            CloseJournalFd();
            continue;
        }
        if (!Refused(errno)) {
            RaiseFileError(EStep::esWrite, m_sJournalPath, errno);
        }
        if (FileCalls::Current().Truncate(fd, 0) != 0) {
            RaiseFileError(EStep::esWrite, m_sJournalPath, errno);
        }
        return; // the emptied journal serves this writer
    }
    RaiseFileError(EStep::esOpenOrCreate, m_sJournalPath, EEXIST);
}

void RecordFile::ReplayJournal(int p_nJournalFd) {
    std::vector<unsigned char> batch =
        ReadJournal(p_nJournalFd, m_nRecordLength, m_nLastRecord, m_sJournalPath);
    if (batch.empty()) {
        return;
    }
    WriteInPlace(batch);
    if (SyncEachClose() && FileCalls::Current().DataSync(m_nFd) != 0) {
        RaiseFileError(EStep::esWrite, m_sPath, errno);
    }
}

// Removes this writer's journal, or empties one it could not remove.
void RecordFile::DiscardJournal() {
    if (m_nJournalFd < 0) {
        return;
    }
    const FileCalls& calls = FileCalls::Current();
    if (m_bJournalCreated && calls.Unlink(m_sJournalPath.c_str()) == 0) {
        CloseJournalFd();
        return;
    }
    if (m_bJournalCreated && !Refused(errno)) {
        RaiseFileError(EStep::esWrite, m_sJournalPath, errno);
    }
    if (calls.Truncate(m_nJournalFd, 0) != 0) {
        RaiseFileError(EStep::esWrite, m_sJournalPath, errno);
    }
    CloseJournalFd();
}

void RecordFile::WriteInPlace(const std::vector<unsigned char>& p_aBatch) const {
    uint32_t entries = EntriesOf(p_aBatch, m_nRecordLength);
    for (uint32_t i = 0; i < entries; ++i) {
        const unsigned char* entry = p_aBatch.data() + kHeaderSize + i * EntrySize(m_nRecordLength);
        auto record = static_cast<int32_t>(GetLe32(entry));
        WriteAt(m_nFd, entry + 4, m_nRecordLength, static_cast<off_t>(record - 1) * static_cast<off_t>(m_nRecordLength),
                m_sPath);
    }
}

void RecordFile::SyncFolder() const {
    size_t slash = m_sFilePath.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_sFilePath.substr(0, slash);
    int fd = OpenRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        RaiseFileError(EStep::esWrite, folder, errno);
    }
    int rc = FileCalls::Current().Sync(fd);
    int error = errno;
    FileCalls::Current().Close(fd);
    if (rc != 0) {
        RaiseFileError(EStep::esWrite, folder, error);
    }
}

void RecordFile::Commit() {
    const FileCalls& calls = FileCalls::Current();
    bool sync = SyncEachClose();
    if (m_aBatch.empty()) {
        DiscardJournal();
        return;
    }
    if (m_nJournalFd < 0) {
        WriteInPlace(m_aBatch);
        if (sync && calls.DataSync(m_nFd) != 0) {
            RaiseFileError(EStep::esWrite, m_sPath, errno);
        }
        m_aBatch.clear();
        return;
    }
    std::memcpy(m_aBatch.data(), kMagic, sizeof kMagic);
    PutLe32(m_aBatch.data() + 8, static_cast<uint32_t>(m_nRecordLength));
    PutLe32(m_aBatch.data() + 12, EntriesOf(m_aBatch, m_nRecordLength));
    size_t size = m_aBatch.size();
    m_aBatch.resize(size + kChecksumSize);
    PutChecksum(m_aBatch.data() + size, m_aBatch.data(), size);
    WriteAt(m_nJournalFd, m_aBatch.data(), m_aBatch.size(), 0, m_sJournalPath);
    if (sync) {
        if (calls.DataSync(m_nJournalFd) != 0) {
            RaiseFileError(EStep::esWrite, m_sJournalPath, errno);
        }
        if (m_bJournalCreated) {
            SyncFolder(); // the journal's name, and a new file's, must be on the disk too
        }
    }
    m_bJournalWhole = true; // from here on the journal stays until the file has the records
    m_aBatch.resize(size);
    WriteInPlace(m_aBatch);
    if (sync && calls.DataSync(m_nFd) != 0) {
        RaiseFileError(EStep::esWrite, m_sPath, errno);
    }
    m_aBatch.clear();
    m_bJournalWhole = false;
    DiscardJournal();
}

void RecordFile::Close() {
    if (m_nFd < 0) {
        return;
    }
    if (m_bWrite) {
        Commit();
    }
    CloseJournalFd();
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
    if (p_nRecord < 1 || p_nRecord > m_nLastRecord) {
        RaiseRunTime(rteBadRecordNumber);
    }
    return static_cast<off_t>(p_nRecord - 1) * static_cast<off_t>(m_nRecordLength);
}

size_t RecordFile::Read(int32_t p_nRecord, std::span<unsigned char> p_aBuffer) const {
    off_t offset = OffsetOf(p_nRecord, p_aBuffer.size());
    if (const unsigned char* batched = FindInBatch(m_aBatch, m_nRecordLength, p_nRecord)) {
        std::memcpy(p_aBuffer.data(), batched, m_nRecordLength);
        return m_nRecordLength;
    }
    size_t done = ReadAt(m_nFd, p_aBuffer.data(), p_aBuffer.size(), offset, m_sPath);
    // Past the end of the file the rest of the record reads as zero bytes.
    std::memset(p_aBuffer.data() + done, 0, p_aBuffer.size() - done);
    return done;
}

uint64_t RecordFile::Length() const {
    if (m_nFd < 0) {
        RaiseRunTime(rteBadFileName);
    }
    struct stat info {};
    if (FileCalls::Current().FStat(m_nFd, &info) != 0) {
        RaiseFileError(EStep::esRead, m_sPath, errno);
    }
    return static_cast<uint64_t>(info.st_size);
}

void RecordFile::Write(int32_t p_nRecord, std::span<const unsigned char> p_aBuffer) {
    OffsetOf(p_nRecord, p_aBuffer.size());
    if (!m_bWrite) {
        RaiseRunTime(rteInvalidCall, "a file open for reading takes no writes");
    }
    if (auto* batched = const_cast<unsigned char*>(FindInBatch(m_aBatch, m_nRecordLength, p_nRecord))) {
        std::memcpy(batched, p_aBuffer.data(), m_nRecordLength);
        return;
    }
    if (EntriesOf(m_aBatch, m_nRecordLength) >= kMaxJournalRecords) {
        RaiseRunTime(rteInvalidCall, "at most 64 records are written at once");
    }
    if (m_aBatch.empty()) {
        m_aBatch.reserve(kHeaderSize + 2 * EntrySize(m_nRecordLength) + kChecksumSize);
        m_aBatch.resize(kHeaderSize);
    }
    unsigned char number[4];
    PutLe32(number, static_cast<uint32_t>(p_nRecord));
    m_aBatch.insert(m_aBatch.end(), number, number + 4);
    m_aBatch.insert(m_aBatch.end(), p_aBuffer.begin(), p_aBuffer.end());
}

} // namespace kx::files
