#include "platform/files/FileExists.h"

#include <sys/stat.h>

namespace kx::files {

bool FileExists(const std::string& p_sPath) {
    struct stat info {};
    return !p_sPath.empty() && ::stat(p_sPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace kx::files
