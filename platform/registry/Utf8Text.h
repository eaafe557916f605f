#pragma once
// Checked conversions between UTF-8, the store's form of texts, and UTF-16LE, the form of
// text data in registry editor files. Ill-formed input (a stray byte, a lone surrogate)
// gives no result rather than a replacement character.

#include <optional>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace kx::registry {

bool IsUtf8(std::string_view p_sBytes);
std::optional<std::string> Utf8ToUtf16Le(std::string_view p_sUtf8);
std::optional<std::string> Utf16LeToUtf8(std::string_view p_sBytes);

} // namespace kx::registry

#pragma GCC visibility pop
