/*
 * Replaces a file's content by writing a hidden temporary file beside it and renaming that over
 * the target, so a reader opening the path gets either the old content or the new. The order is
 * fixed: write, fsync, close, rename, then fsync of the folder. When a step ends in Refuse, local
 * guards close the descriptor and remove the temporary file.
 */
#include <kolvex/container/internal/AtomicFile.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <kolvex/automation/AutomationError.h>

namespace kx::container {

namespace {
[[noreturn]] void Refuse(const std::filesystem::path& p_sPath, const char* p_sStep, int p_nErrno) {
    RaiseRunTime(rtePathFileAccess,
                 "cannot write " + p_sPath.string() + " (" + p_sStep + "): " + std::strerror(p_nErrno),
                 "kxrt");
}

struct Fd {
    int n = -1;
    ~Fd() {
        if (n >= 0) {
            ::close(n);
        }
    }
};
} // namespace

void WriteFileAtomically(const std::filesystem::path& p_sPath, std::string_view p_sContent) {
    std::filesystem::path dir =
        p_sPath.has_parent_path() ? p_sPath.parent_path() : std::filesystem::path(".");
    // For /etc/app.cfg this gives /etc/.app.cfg.XXXXXX, in the same folder because rename cannot
    // cross file systems. mkstemp overwrites the X's in place, so pattern then holds the real
    // name.
    std::string pattern = (dir / ("." + p_sPath.filename().string() + ".XXXXXX")).string();
    Fd fd;
    fd.n = ::mkstemp(pattern.data());
    if (fd.n < 0) {
        Refuse(p_sPath, "temporary file", errno);
    }
    bool renamed = false;
    // Holds references, so setting renamed at the end is what stops the unlink.
    struct Cleanup {
        const std::string& s;
        const bool& b;
        ~Cleanup() {
            if (!b) {
                ::unlink(s.c_str());
            }
        }
    } cleanup{pattern, renamed};
    // The file keeps the permissions it had; a new one gets the usual ones.
    struct stat st {};
    mode_t mode = ::stat(p_sPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    ::fchmod(fd.n, mode);
    const char* at = p_sContent.data();
    size_t left = p_sContent.size();
    while (left > 0) {
        // write may take fewer bytes than asked: with 10 left and 4 taken, the loop goes on with
        // 6.
        ssize_t n = ::write(fd.n, at, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Refuse(p_sPath, "write", errno);
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd.n) != 0) {
        Refuse(p_sPath, "fsync", errno);
    }
    if (::close(fd.n) != 0) {
        // Keeps ~Fd from closing the same number again, when another thread may already have been
        // given it.
        fd.n = -1;
        Refuse(p_sPath, "close", errno);
    }
    fd.n = -1;
    if (::rename(pattern.c_str(), p_sPath.c_str()) != 0) {
        Refuse(p_sPath, "rename", errno);
    }
    renamed = true;
    Fd d;
    d.n = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (d.n >= 0) {
        ::fsync(d.n); // the rename itself reaches the disk
    }
}

} // namespace kx::container
