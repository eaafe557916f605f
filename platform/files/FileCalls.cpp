/*
 * Keeps one table of file calls for the whole process, filled with the system's own on first use,
 * and lets a scope swap in another. Current gives a reference to that table itself, so a swap
 * shows through references taken earlier. The table has no lock, so a swap must not overlap its
 * use on another thread.
 */
#include <kolvex/files/FileCalls.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kx::files {

namespace {

FileCalls& Installed() {
    static FileCalls calls = FileCalls::System();
    return calls;
}

} // namespace

FileCalls FileCalls::System() {
    FileCalls calls;
    calls.Open = [](const char* p_sPath, int p_nFlags, mode_t p_nMode) {
        return ::open(p_sPath, p_nFlags, p_nMode);
    };
    calls.FStat = [](int p_nFd, struct stat* p_pInfo) { return ::fstat(p_nFd, p_pInfo); };
    calls.ReadLink = [](const char* p_sPath, char* p_pBuffer, size_t p_nSize) {
        return ::readlink(p_sPath, p_pBuffer, p_nSize);
    };
    calls.PRead = [](int p_nFd, void* p_pBuffer, size_t p_nSize, off_t p_nOffset) {
        return ::pread(p_nFd, p_pBuffer, p_nSize, p_nOffset);
    };
    calls.PWrite = [](int p_nFd, const void* p_pBuffer, size_t p_nSize, off_t p_nOffset) {
        return ::pwrite(p_nFd, p_pBuffer, p_nSize, p_nOffset);
    };
    calls.Truncate = [](int p_nFd, off_t p_nSize) { return ::ftruncate(p_nFd, p_nSize); };
    calls.DataSync = [](int p_nFd) { return ::fdatasync(p_nFd); };
    calls.Sync = [](int p_nFd) { return ::fsync(p_nFd); };
    calls.Unlink = [](const char* p_sPath) { return ::unlink(p_sPath); };
    calls.Lock = [](int p_nFd, int p_nOperation) { return ::flock(p_nFd, p_nOperation); };
    calls.Close = [](int p_nFd) { return ::close(p_nFd); };
    return calls;
}

const FileCalls& FileCalls::Current() {
    return Installed();
}

ScopedFileCalls::ScopedFileCalls(FileCalls p_oCalls) : m_oPrevious(std::move(Installed())) {
    Installed() = std::move(p_oCalls);
}

ScopedFileCalls::~ScopedFileCalls() {
    // Nested scopes must end in reverse order: with A installed, then B, ending A first brings
    // back the system's calls while B lives, and B's end then reinstalls A's.
    Installed() = std::move(m_oPrevious);
}

} // namespace kx::files
