#pragma once
// The operating-system calls behind record files, replaceable as a whole so that tests can
// make an open fail, a disk fill up, a write come back short or a sync be counted.

#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

#pragma GCC visibility push(default)

namespace kx::files {

struct FileCalls {
    std::function<int(const char* p_sPath, int p_nFlags, mode_t p_nMode)> Open;
    std::function<int(int p_nFd, struct stat* p_pInfo)> FStat;
    std::function<ssize_t(const char* p_sPath, char* p_pBuffer, size_t p_nSize)> ReadLink;
    std::function<ssize_t(int p_nFd, void* p_pBuffer, size_t p_nSize, off_t p_nOffset)> PRead;
    std::function<ssize_t(int p_nFd, const void* p_pBuffer, size_t p_nSize, off_t p_nOffset)> PWrite;
    std::function<int(int p_nFd, off_t p_nSize)> Truncate; // ftruncate(2)
    std::function<int(int p_nFd)> DataSync;                // fdatasync(2), for files
    std::function<int(int p_nFd)> Sync;                    // fsync(2), for folders
    std::function<int(const char* p_sPath)> Unlink;
    std::function<int(int p_nFd, int p_nOperation)> Lock; // flock(2)
    std::function<int(int p_nFd)> Close;

    // The calls of the operating system itself.
    static FileCalls System();
    // The calls record files use now.
    static const FileCalls& Current();
};

// Installs other calls for its lifetime and restores the previous ones afterwards.
class ScopedFileCalls {
public:
    explicit ScopedFileCalls(FileCalls p_oCalls);
    ~ScopedFileCalls();
    ScopedFileCalls(const ScopedFileCalls&) = delete;
    ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

private:
    FileCalls m_oPrevious;
};

} // namespace kx::files

#pragma GCC visibility pop
