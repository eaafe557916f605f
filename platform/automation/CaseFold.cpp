/*
 * Folds, compares and hashes UTF-8 text without regard to case, handling pure ASCII directly and
 * passing other text to ICU. Both routes must agree, since NoCaseHash relies on FoldCase while
 * EqualsNoCase may skip it for ASCII.
 */
#include "platform/automation/CaseFold.h"

#include <algorithm>
#include <functional>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kx::text {

namespace {
bool IsAscii(std::string_view p_s) {
    return std::all_of(p_s.begin(), p_s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
} // namespace

std::string FoldCase(std::string_view p_sUtf8) {
    // ASCII letters fold to their lower case, as ICU folds them; the first other byte hands
    // the whole text to ICU.
    std::string out(p_sUtf8.size(), '\0');
    size_t i = 0;
    for (; i < p_sUtf8.size(); ++i) {
        // Taken as unsigned, since a plain char may be negative and would then never reach the
        // 0x80 test.
        const auto c = static_cast<unsigned char>(p_sUtf8[i]);
        if (c >= 0x80) {
            break;
        }
        out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (i == p_sUtf8.size()) {
        return out;
    }
    // toUTF8String appends, so the partly filled buffer must be emptied first.
    out.clear();
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(p_sUtf8.data(), static_cast<int32_t>(p_sUtf8.size())));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    u.toUTF8String(out);
    return out;
}

bool EqualsNoCase(std::string_view p_sA, std::string_view p_sB) {
    // This path compares in place and allocates no strings. Unequal sizes settle it only here,
    // because folding can change the byte length of other text: the three-byte Kelvin sign folds
    // to the one-byte "k".
    if (IsAscii(p_sA) && IsAscii(p_sB)) {
        if (p_sA.size() != p_sB.size()) {
            return false;
        }
        for (size_t i = 0; i < p_sA.size(); ++i) {
            char a = p_sA[i];
            char b = p_sB[i];
            if (a >= 'A' && a <= 'Z') {
                a = static_cast<char>(a - 'A' + 'a');
            }
            if (b >= 'A' && b <= 'Z') {
                b = static_cast<char>(b - 'A' + 'a');
            }
            if (a != b) {
                return false;
            }
        }
        return true;
    }
    return FoldCase(p_sA) == FoldCase(p_sB);
}

std::string ToUpper(std::string_view p_sUtf8) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(p_sUtf8.data(), static_cast<int32_t>(p_sUtf8.size())));
    // The root locale keeps "i" becoming "I" even where the process runs under Turkish rules.
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Hashes the folded text, so keys that NoCaseEqual treats as equal, such as "Name" and "NAME", get
// the same hash.
size_t NoCaseHash::operator()(std::string_view p_s) const { return std::hash<std::string>{}(FoldCase(p_s)); }

} // namespace kx::text
