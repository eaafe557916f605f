#include <kolvex/automation/CaseFold.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kx::text {

namespace {
bool IsAscii(std::string_view p_s) {
    return std::all_of(p_s.begin(), p_s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
// Eight ASCII bytes with their capitals made small, all at once: a byte's top bit after
// adding 0x80 - 'A' says it is at least 'A', after adding 0x80 - 'Z' - 1 that it is above 'Z'
// (no byte carries into the next, each being below 0x80).
uint64_t FoldAsciiWord(uint64_t p_w) {
    constexpr uint64_t kEach = 0x0101010101010101ull;
    const uint64_t atLeastA = p_w + kEach * (0x80 - 'A');
    const uint64_t aboveZ = p_w + kEach * (0x80 - 'Z' - 1);
    const uint64_t capital = (atLeastA ^ aboveZ) & kEach * 0x80;
    return p_w | (capital >> 2);
}

} // namespace

void AppendFolded(std::string_view p_sUtf8, std::string& p_sOut) {
    // ASCII letters fold to their lower case, as ICU folds them; the first other byte hands
    // the whole text to ICU.
    const size_t start = p_sOut.size();
    p_sOut.resize(start + p_sUtf8.size());
    char* out = p_sOut.data() + start;
    size_t i = 0;
    for (; i + 8 <= p_sUtf8.size(); i += 8) {
        uint64_t w = 0;
        std::memcpy(&w, p_sUtf8.data() + i, 8);
        if ((w & 0x8080808080808080ull) != 0) {
            break;
        }
        w = FoldAsciiWord(w);
        std::memcpy(out + i, &w, 8);
    }
    for (; i < p_sUtf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(p_sUtf8[i]);
        if (c >= 0x80) {
            break;
        }
        out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (i == p_sUtf8.size()) {
        return;
    }
    p_sOut.resize(start);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(p_sUtf8.data(), static_cast<int32_t>(p_sUtf8.size())));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    u.toUTF8String(p_sOut);
}

std::string FoldCase(std::string_view p_sUtf8) {
    std::string out;
    AppendFolded(p_sUtf8, out);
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

bool HoldsNoCase(const std::vector<std::string>& p_aKeys, std::string_view p_sKey) {
    return std::any_of(p_aKeys.begin(), p_aKeys.end(),
                       [p_sKey](const std::string& p_s) { return EqualsNoCase(p_s, p_sKey); });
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

std::string FoldForSearch(std::string_view p_sUtf8) {
    if (IsAscii(p_sUtf8)) {
        return FoldCase(p_sUtf8);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(p_sUtf8.data(), static_cast<int32_t>(p_sUtf8.size())));
    // Folded first: a folding may bring marks of its own ("İ" gives "i" and a dot above).
    u.foldCase(U_FOLD_CASE_DEFAULT);
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(u, status) : u;
    if (U_FAILURE(status)) {
        decomposed = u;
    }
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            bare.append(c);
        }
        i += U16_LENGTH(c);
    }
    std::string out;
    bare.toUTF8String(out);
    return out;
}

bool ContainsForSearch(std::string_view p_sText, std::string_view p_sPart) {
    return FoldForSearch(p_sText).find(FoldForSearch(p_sPart)) != std::string::npos;
}

// Hashes the folded text, so keys that NoCaseEqual treats as equal, such as "Name" and "NAME", get
// the same hash.
size_t NoCaseHash::operator()(std::string_view p_s) const { return std::hash<std::string>{}(FoldCase(p_s)); }

} // namespace kx::text
