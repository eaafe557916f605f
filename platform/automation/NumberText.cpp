/*
 * Converts text to signed 32-bit numbers and to doubles. The parsers in the unnamed namespace take
 * only the plain form and report an EParse instead of raising. RaiseFor turns that result into a
 * run-time error for the TextToLong functions, while the Try functions answer nullopt for anything
 * but epOk. Text typed in a locale first goes through Normalise, which rewrites it to the plain
 * form, with separators read from ICU for the locale that the environment names at the time of the
 * call.
 */
#include <kolvex/automation/NumberText.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <limits>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <kolvex/automation/AutomationError.h>

namespace kx {

namespace {

enum class EParse { epOk, epNotNumber, epOverflow };

bool IsDigit(char p_c) { return p_c >= '0' && p_c <= '9'; }

// Strips spaces and tabs only; a line break at either end stays and makes the text no number.
std::string_view TrimBlanks(std::string_view p_s) {
    while (!p_s.empty() && (p_s.front() == ' ' || p_s.front() == '\t')) {
        p_s.remove_prefix(1);
    }
    while (!p_s.empty() && (p_s.back() == ' ' || p_s.back() == '\t')) {
        p_s.remove_suffix(1);
    }
    return p_s;
}

// Reads bare digits, without sign or blanks, as a 32-bit pattern: "FFFFFFFF" gives -1 and "FFFF"
// gives 65535. p_nOut is written only on success.
EParse ParseRadix(std::string_view p_s, int p_nRadix, int32_t& p_nOut) {
    if (p_s.empty()) {
        return EParse::epNotNumber;
    }
    uint64_t value = 0;
    for (char c : p_s) {
        int digit = -1;
        if (IsDigit(c)) {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0 || digit >= p_nRadix) {
            return EParse::epNotNumber;
        }
        value = value * static_cast<uint64_t>(p_nRadix) + static_cast<uint64_t>(digit);
        // Checked after every digit, so value is at most 0xFFFFFFFF before the next multiplication
        // and the 64-bit sum cannot wrap.
        if (value > 0xFFFFFFFFull) {
            return EParse::epOverflow;
        }
    }
    p_nOut = static_cast<int32_t>(static_cast<uint32_t>(value));
    return EParse::epOk;
}

// Exact decimal parsing, so that a half is recognised without binary rounding.
EParse ParseDecimal(std::string_view p_s, int32_t& p_nOut) {
    bool negative = false;
    if (!p_s.empty() && (p_s.front() == '+' || p_s.front() == '-')) {
        negative = p_s.front() == '-';
        p_s.remove_prefix(1);
    }
    std::string digits;
    // Counts the digits before the point, not a position in the text; -1 means no point seen yet,
    // so a second point ends the digits and fails the end check below.
    int64_t pointAt = -1;
    size_t i = 0;
    for (; i < p_s.size(); ++i) {
        char c = p_s[i];
        if (IsDigit(c)) {
            digits.push_back(c);
        } else if (c == '.' && pointAt < 0) {
            pointAt = static_cast<int64_t>(digits.size());
        } else {
            break;
        }
    }
    if (digits.empty()) {
        return EParse::epNotNumber;
    }
    int64_t exponent = 0;
    if (i < p_s.size() && (p_s[i] == 'e' || p_s[i] == 'E' || p_s[i] == 'd' || p_s[i] == 'D')) {
        ++i;
        bool expNegative = false;
        if (i < p_s.size() && (p_s[i] == '+' || p_s[i] == '-')) {
            expNegative = p_s[i] == '-';
            ++i;
        }
        if (i >= p_s.size() || !IsDigit(p_s[i])) {
            return EParse::epNotNumber;
        }
        for (; i < p_s.size() && IsDigit(p_s[i]); ++i) {
            // All exponent digits are consumed, but the value stops growing once it has six
            // digits. It stays at or below 999999, which bounds the loop over the whole digits.
            if (exponent < 100000) {
                exponent = exponent * 10 + (p_s[i] - '0');
            }
        }
        if (expNegative) {
            exponent = -exponent;
        }
    }
    if (i != p_s.size()) {
        return EParse::epNotNumber;
    }
    if (pointAt < 0) {
        pointAt = static_cast<int64_t>(digits.size());
    }
    // The value is 0.digits x 10^(pointAt + exponent), read as integer part and remainder.
    int64_t intDigits = pointAt + exponent;
    // "12.5e1" has digits "125", pointAt 2 and exponent 1, so three digits are whole and the
    // result is 125.
    int64_t whole = 0;
    bool anyWholeDigit = false;
    for (int64_t k = 0; k < intDigits; ++k) {
        // Positions past the typed digits count as zeros, so "5e2" reads as 500.
        char c = k < static_cast<int64_t>(digits.size()) ? digits[static_cast<size_t>(k)] : '0';
        if (c != '0' || anyWholeDigit) {
            anyWholeDigit = true;
            whole = whole * 10 + (c - '0');
            // Stopping here keeps whole far below the 64-bit limit however many digits follow. The
            // exact range check waits until sign and rounding are known.
            if (whole > 0x100000000LL) {
                return EParse::epOverflow;
            }
        }
    }
    // The first digit after the point, and whether any digit after that one is non-zero.
    const auto len = static_cast<int64_t>(digits.size());
    // Negative when zeros stand between the point and the first digit: "5e-2" gives -1, so the
    // digit after the point counts as 0 and the result is 0.
    int64_t firstAt = intDigits;
    int firstRest = (firstAt >= 0 && firstAt < len) ? digits[static_cast<size_t>(firstAt)] - '0' : 0;
    bool restNonZero = false;
    for (int64_t k = std::max<int64_t>(intDigits + 1, 0); k < len; ++k) {
        restNonZero = restNonZero || digits[static_cast<size_t>(k)] != '0';
    }
    // An exact half moves only an odd number: "2.5" stays 2, "3.5" becomes 4, and "2.51" becomes 3
    // because a non-zero digit follows the 5.
    bool roundUp = firstRest > 5 || (firstRest == 5 && (restNonZero || (whole % 2) == 1));
    if (roundUp) {
        ++whole;
    }
    int64_t value = negative ? -whole : whole;
    // The sign is applied first because the range is not symmetric: -2147483648 fits, 2147483648
    // does not. Rounding can also cross the limit, as "2147483647.5" does.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return EParse::epOverflow;
    }
    p_nOut = static_cast<int32_t>(value);
    return EParse::epOk;
}

// A prefix must directly follow the trimmed blanks, so "-&H10" goes to ParseDecimal and is no
// number.
EParse ParsePlain(std::string_view p_sText, int32_t& p_nOut) {
    std::string_view s = TrimBlanks(p_sText);
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') {
            return ParseRadix(s.substr(2), 16, p_nOut);
        }
        if (s[1] == 'O' || s[1] == 'o') {
            return ParseRadix(s.substr(2), 8, p_nOut);
        }
    }
    return ParseDecimal(s, p_nOut);
}

// Rewrites a text typed with the given separators into the plain form.
std::string Normalise(std::string_view p_sText, const NumberSeparators& p_oSep) {
    std::string out;
    out.reserve(p_sText.size());
    for (size_t i = 0; i < p_sText.size();) {
        std::string_view rest = p_sText.substr(i);
        const std::string& g = p_oSep.sGrouping;
        // Grouping is tested before the decimal separator and dropped only between two digits.
        // With "." for grouping and "," for decimals, "1.234,5" becomes "1234.5". A grouping mark
        // elsewhere stays in the text or is replaced below, and the parser then rejects it.
        if (!g.empty() && rest.starts_with(g) && !out.empty() && IsDigit(out.back()) &&
            i + g.size() < p_sText.size() && IsDigit(p_sText[i + g.size()])) {
            i += g.size();
            continue;
        }
        const std::string& d = p_oSep.sDecimal;
        if (!d.empty() && rest.starts_with(d)) {
            out.push_back('.');
            i += d.size();
            continue;
        }
        // A '.' that is not this locale's decimal point makes the text no number.
        out.push_back(p_sText[i] == '.' ? '\x01' : p_sText[i]);
        ++i;
    }
    return out;
}

// Returns only for epOk; the other paths rely on RaiseRunTime not returning.
int32_t RaiseFor(EParse p_eResult, int32_t p_nValue) {
    switch (p_eResult) {
    case EParse::epOk: return p_nValue;
    case EParse::epOverflow: RaiseRunTime(rteOverflow);
    case EParse::epNotNumber: break;
    }
    RaiseRunTime(rteTypeMismatch);
}

} // namespace

int32_t TextToLong(std::string_view p_sText) {
    int32_t value = 0;
    EParse result = ParsePlain(p_sText, value);
    return RaiseFor(result, value);
}

int32_t TextToLongWith(std::string_view p_sText, const NumberSeparators& p_oSeparators) {
    int32_t value = 0;
    // ParsePlain gets a view of the temporary string, which lives until the end of this statement;
    // nothing may keep that view longer.
    EParse result = ParsePlain(Normalise(p_sText, p_oSeparators), value);
    return RaiseFor(result, value);
}

int32_t TextToLongLocale(std::string_view p_sText) { return TextToLongWith(p_sText, LocaleSeparators()); }

std::optional<int32_t> TryTextToLong(std::string_view p_sText) {
    int32_t value = 0;
    if (ParsePlain(p_sText, value) != EParse::epOk) {
        return std::nullopt;
    }
    return value;
}

std::optional<int32_t> TryTextToLongLocale(std::string_view p_sText) {
    int32_t value = 0;
    if (ParsePlain(Normalise(p_sText, LocaleSeparators()), value) != EParse::epOk) {
        return std::nullopt;
    }
    return value;
}

double TextToDouble(std::string_view p_sText) {
    std::string_view s = TrimBlanks(p_sText);
    // std::from_chars accepts a leading minus but no plus, so the plus is removed here.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    double value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be consumed. Anything left over, as in "&H10", gets a second try with
    // ParsePlain on the original text, which gives 16 here.
    if (s.empty() || ec == std::errc::invalid_argument || ptr != s.data() + s.size()) {
        int32_t whole = 0;
        if (ParsePlain(p_sText, whole) == EParse::epOk) {
            return whole;   // "&H" forms
        }
        RaiseRunTime(rteTypeMismatch);
    }
    // An infinity spelled out in the text parses without an error code, so the value itself is
    // tested too.
    if (ec == std::errc::result_out_of_range || !std::isfinite(value)) {
        RaiseRunTime(rteOverflow);
    }
    return value;
}

NumberSeparators SeparatorsOfLocale(std::string_view p_sLocaleName) {
    std::string name(p_sLocaleName);
    // Cuts the encoding and modifier, so "de_DE.UTF-8" is looked up as "de_DE".
    if (auto at = name.find_first_of(".@"); at != std::string::npos) {
        name.resize(at);
    }
    if (name.empty() || name == "C" || name == "POSIX") {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icu::Locale(name.c_str()), status);
    if (U_FAILURE(status)) {
        return {};
    }
    NumberSeparators sep;
    // toUTF8String appends, so the default "." must go first or it would stay in front of the
    // locale's separator.
    sep.sDecimal.clear();
    symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(sep.sDecimal);
    symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol).toUTF8String(sep.sGrouping);
    if (sep.sDecimal.empty()) {
        sep.sDecimal = ".";
    }
    // Normalise tests grouping first, so with equal separators the decimal point in "1.5" would be
    // dropped and the text read as 15.
    if (sep.sGrouping == sep.sDecimal) {
        sep.sGrouping.clear();
    }
    return sep;
}

NumberSeparators LocaleSeparators() {
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(var);
        // The first variable that is set and not empty decides alone; later ones are not consulted
        // even if ICU cannot serve its name.
        if (value != nullptr && *value != '\0') {
            return SeparatorsOfLocale(value);
        }
    }
    return {};
}

} // namespace kx
