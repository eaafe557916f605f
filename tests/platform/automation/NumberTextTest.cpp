/*
 * Checks the conversion of number texts to 32-bit integers with a fixed syntax (TextToLong), with
 * separators passed in (TextToLongWith) and with separators taken from the locale variables
 * (TextToLongLocale). The tables hold results as text, and Convert turns a raised error into text
 * as well, so values and failures stand in one column. TryTextToLong gives an empty optional where
 * the raising form fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/TestSupport.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/NumberText.h>

using kxtest::ErrorOf;
using kxtest::ScopedEnv;

namespace {

// The value, or the error number it raises.
std::string Convert(const std::function<int32_t()>& p_fn) {
    // Only AutomationError becomes text; an exception of another type escapes and fails the test.
    try {
        return std::to_string(p_fn());
    } catch (const kx::AutomationError& e) {
        return "error " + std::to_string(e.Number());
    }
}


} // namespace

TEST(TextToLong, Table) {
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. "2.50000000000000000001" must
    // give 3, which a detour through double would lose, since it would see exactly 2.5.
    // "2147483647.5" rounds to 2147483648 and so overflows. Hexadecimal texts fill the 32 bits, so
    // "&hffffffff" is -1. Error 6 is for a proper number out of range, error 13 for text that is
    // no number.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"42", "42"},
        {"  -17 ", "-17"},
        {"+5", "5"},
        {"2.5", "2"},
        {"3.5", "4"},
        {"-2.5", "-2"},
        {"-3.5", "-4"},
        {"0.5", "0"},
        {"1.5", "2"},
        {"2.50000000000000000001", "3"},
        {"2.4999999999999999999", "2"},
        {".5", "0"},
        {"7.", "7"},
        {"1e3", "1000"},
        {"25E-1", "2"},
        {"35e-1", "4"},
        {"0e99999", "0"},
        {"&HFF", "255"},
        {"&hffffffff", "-1"},
        {"&O17", "15"},
        {"2147483647", "2147483647"},
        {"-2147483648", "-2147483648"},
        {"2147483647.5", "error 6"},
        {"2147483648", "error 6"},
        {"-2147483649", "error 6"},
        {"99999999999999999999", "error 6"},
        {"1e10", "error 6"},
        {"&H100000000", "error 6"},
        {"", "error 13"},
        {"   ", "error 13"},
        {"abc", "error 13"},
        {"12abc", "error 13"},
        {"1,5", "error 13"},
        {"1 000", "error 13"},
        {".", "error 13"},
        {"-", "error 13"},
        {"1e", "error 13"},
        {"&H", "error 13"},
        {"&HG", "error 13"},
        {"~3", "error 13"},
    };
    for (const auto& [text, expected] : cases) {
        const char* input = text;
        EXPECT_EQ(Convert([input] { return kx::TextToLong(input); }), expected) << '"' << text << '"';
    }
}

TEST(TextToLong, TryFormAnswersNoNumber) {
    EXPECT_EQ(kx::TryTextToLong("12"), 12);
    EXPECT_EQ(kx::TryTextToLong("x"), std::nullopt);
    // This is 2 to the power of 32, whose low 32 bits are zero; plain truncation would answer 0
    // instead of no number.
    EXPECT_EQ(kx::TryTextToLong("4294967296"), std::nullopt);
}

TEST(TextToLongWith, GroupingOnlyBetweenDigits) {
    kx::NumberSeparators german{",", "."};
    // Rounding to even applies after the separators are resolved: "1.234,5" is 1234.5 and gives
    // 1234, while "1.235,5" gives 1236.
    const std::pair<const char*, const char*> cases[] = {
        {"1.234", "1234"},
        {"1.234,5", "1234"},
        {"1.235,5", "1236"},
        {"2,5", "2"},
        {"-1.000.000", "-1000000"},
        {".5", "error 13"},    // a grouping separator not between digits
        {"5.", "error 13"},
        {"1..2", "error 13"},
        {"1,5,5", "error 13"},
    };
    for (const auto& [text, expected] : cases) {
        const char* input = text;
        EXPECT_EQ(Convert([&] { return kx::TextToLongWith(input, german); }), expected) << '"' << text << '"';
    }
    kx::NumberSeparators english{".", ","};
    EXPECT_EQ(Convert([&] { return kx::TextToLongWith("1,234.5", english); }), "1234");
    // The size of a group is not checked: a comma between two digits is dropped wherever it
    // stands, so "12,5" is 125 and not 12.5.
    EXPECT_EQ(Convert([&] { return kx::TextToLongWith("12,5", english); }), "125");
}

TEST(LocaleSeparators, FromEnvironmentInOrder) {
    // All three variables are cleared first, so the locale of the machine running the test has no
    // influence.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv numeric("LC_NUMERIC", nullptr);
    ScopedEnv lang("LANG", nullptr);
    EXPECT_EQ(kx::LocaleSeparators().sDecimal, ".");
    EXPECT_EQ(kx::LocaleSeparators().sGrouping, "");
    {
        ScopedEnv de("LANG", "de_DE.UTF-8");
        EXPECT_EQ(kx::LocaleSeparators().sDecimal, ",");
        EXPECT_EQ(kx::LocaleSeparators().sGrouping, ".");
        EXPECT_EQ(kx::TextToLongLocale("1.234,5"), 1234);
        // LANG still says German here, so the point as decimal separator shows that LC_NUMERIC
        // goes before LANG.
        ScopedEnv en("LC_NUMERIC", "en_US.UTF-8");
        EXPECT_EQ(kx::LocaleSeparators().sDecimal, ".");
        EXPECT_EQ(kx::TextToLongLocale("1,234.5"), 1234);
        // LC_ALL overrides both variables still in force. The C locale has no grouping separator,
        // which makes "1,234" an error.
        ScopedEnv c("LC_ALL", "C");
        EXPECT_EQ(kx::LocaleSeparators().sGrouping, "");
        EXPECT_EQ(Convert([] { return kx::TextToLongLocale("1,234"); }), "error 13");
        EXPECT_EQ(kx::TryTextToLongLocale("2.5"), 2);
    }
}
