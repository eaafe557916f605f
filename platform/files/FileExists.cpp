#include <kolvex/files/FileExists.h>

#include <sys/stat.h>

namespace kx::files {

bool FileExists(const std::string& p_sPath) {
    struct stat info {};
    // A name with a zero byte inside would be cut there and name another file.
    return !p_sPath.empty() && p_sPath.find('\0') == std::string::npos &&
           ::stat(p_sPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace kx::files
