#pragma once
// Text to number, as the form run time converts a text to a signed 32-bit number: a
// fraction rounds to the nearest whole number, a half to the even neighbour.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace kx {

// The separators a user of a locale types in numbers.
struct NumberSeparators {
    std::string sDecimal = ".";
    std::string sGrouping;   // empty: the locale groups no digits
};

// Plain form: '.' as the decimal point, no grouping, optional sign and exponent, "&H" and
// "&O" for hexadecimal and octal; spaces around are ignored. A text that does not convert
// raises 13, a number outside 32 bits raises 6.
int32_t TextToLong(std::string_view p_sText);

// The same with the given separators; a grouping separator counts only between digits.
int32_t TextToLongWith(std::string_view p_sText, const NumberSeparators& p_oSeparators);

// The same with the separators of the user's locale (LC_ALL, LC_NUMERIC, LANG; C when unset).
int32_t TextToLongLocale(std::string_view p_sText);

// Conversions that answer "no number" instead of raising.
std::optional<int32_t> TryTextToLong(std::string_view p_sText);
std::optional<int32_t> TryTextToLongLocale(std::string_view p_sText);

// A floating-point number in the plain form; raises 13 when the text does not convert.
double TextToDouble(std::string_view p_sText);

// The separators of the locale named by the environment, or of a locale name ("de_DE.UTF-8").
NumberSeparators LocaleSeparators();
NumberSeparators SeparatorsOfLocale(std::string_view p_sLocaleName);

} // namespace kx

#pragma GCC visibility pop
