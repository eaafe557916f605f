/*
 * Converts text between UTF-8 and UTF-16LE bytes by way of ICU's 16-bit units. Units does the
 * strict decoding for both IsUtf8 and Utf8ToUtf16Le, so the check and the conversion accept the
 * same input. Empty input is valid and gives an empty result.
 */
#include <kolvex/registry/Utf8Text.h>

#include <climits>
#include <vector>

#include <unicode/ustring.h>

namespace kx::registry {

namespace {

std::optional<std::vector<UChar>> Units(std::string_view p_sUtf8) {
    if (p_sUtf8.size() > static_cast<size_t>(INT32_MAX)) {
        return std::nullopt;
    }
    // UTF-8 never needs more units than it has bytes (three bytes of U+20AC give one unit,
    // four-byte sequences give two); the extra place holds ICU's terminator.
    std::vector<UChar> units(p_sUtf8.size() + 1);
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, p_sUtf8.data(),
                  static_cast<int32_t>(p_sUtf8.size()), &err);
    if (U_FAILURE(err)) {
        return std::nullopt;
    }
    units.resize(static_cast<size_t>(length));
    return units;
}

} // namespace

bool IsUtf8(std::string_view p_sBytes) {
    return Units(p_sBytes).has_value();
}

std::optional<std::string> Utf8ToUtf16Le(std::string_view p_sUtf8) {
    auto units = Units(p_sUtf8);
    if (!units) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(units->size() * 2);
    for (UChar u : *units) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

std::optional<std::string> Utf16LeToUtf8(std::string_view p_sBytes) {
    // The limit keeps the output buffer within ICU's int32_t lengths: 715827882 units * 3 + 1 is
    // exactly INT32_MAX.
    if (p_sBytes.size() % 2 != 0 || p_sBytes.size() / 2 > static_cast<size_t>(INT32_MAX / 3)) {
        return std::nullopt;
    }
    std::vector<UChar> units(p_sBytes.size() / 2);
    for (size_t i = 0; i < units.size(); ++i) {
        // The unsigned casts prevent sign extension: bytes AC 20 give 0x20AC, where a signed AC
        // would give 0xFFAC.
        units[i] = static_cast<UChar>(static_cast<unsigned char>(p_sBytes[2 * i]) |
                                      (static_cast<unsigned char>(p_sBytes[2 * i + 1]) << 8));
    }
    std::string out(units.size() * 3 + 1, '\0');
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, units.data(),
                static_cast<int32_t>(units.size()), &err);
    if (U_FAILURE(err)) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(length));
    return out;
}

} // namespace kx::registry
