#pragma once
// Replaces a file's content all at once: a temporary file in the same folder is written,
// flushed to disk and renamed over the file, so a reader sees the old or the new content,
// never a part.

#include <filesystem>
#include <string_view>

namespace kx::container {

// Raises 75 (with the path and the system's reason) when the file cannot be written.
void WriteFileAtomically(const std::filesystem::path& p_sPath, std::string_view p_sContent);

} // namespace kx::container
