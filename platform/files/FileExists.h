#pragma once
// Whether a name, taken as given (relative to the current directory), names an existing
// regular file; a folder, a device, nothing at all or a name holding a zero byte is false.

#include <string>

#pragma GCC visibility push(default)

namespace kx::files {

bool FileExists(const std::string& p_sPath);

} // namespace kx::files

#pragma GCC visibility pop
