/*
 * Pins down how a Variant converts between its held types and how run-time and library errors are
 * numbered and worded. A conversion test builds a Variant from a C++ literal, whose type picks the
 * held type, calls a conversion method and compares the result. Where a conversion must fail,
 * ErrorOf runs it in a lambda and hands back the error number: 6 for a value out of range, 13 for
 * one of the wrong type. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/support/TestSupport.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/Variant.h>

using kx::Variant;

using kxtest::ErrorOf;
using kxtest::ScopedEnv;

namespace {


struct LongCase {
    Variant v;
    int32_t nExpected;   // the value, or the error number when bError
    // Selects which check the loop makes, since nExpected holds either a result or an error number
    // and 6 could be both.
    bool bError;
};

} // namespace

TEST(Variant, ToLongTable) {
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 1441.5 gives 1442. The
    // range is tested after rounding, so 2147483647.4 fits, while 2147483647.5 rounds to
    // 2147483648 and overflows. Empty counts as 0, but nullptr is a type mismatch.
    const LongCase cases[] = {
        {Variant(), 0, false},
        {Variant(true), -1, false},
        {Variant(false), 0, false},
        {Variant(int16_t{-7}), -7, false},
        {Variant(2147483647), 2147483647, false},
        {Variant(2.5), 2, false},
        {Variant(3.5), 4, false},
        {Variant(-2.5), -2, false},
        {Variant(1440.5f), 1440, false},
        {Variant(1441.5f), 1442, false},
        {Variant(2.4999), 2, false},
        {Variant(2147483647.4), 2147483647, false},
        {Variant(2147483647.5), 6, true},
        {Variant(-2147483648.5), -2147483648, false},   // the even neighbour is in range
        {Variant(-2147483649.0), 6, true},
        {Variant(std::numeric_limits<double>::quiet_NaN()), 6, true},
        {Variant(" 42 "), 42, false},
        {Variant("2.5"), 2, false},
        {Variant("abc"), 13, true},
        {Variant(nullptr), 13, true},
    };
    for (const LongCase& c : cases) {
        if (c.bError) {
            EXPECT_EQ(ErrorOf([&] { (void)c.v.ToLong(); }), c.nExpected) << c.v.TypeName();
        } else {
            EXPECT_EQ(c.v.ToLong(), c.nExpected) << c.v.TypeName();
        }
    }
}

TEST(Variant, ToIntegerOverflowsOutsideSixteenBits) {
    EXPECT_EQ(Variant(32767).ToInteger(), 32767);
    EXPECT_EQ(Variant(-32768).ToInteger(), -32768);
    // A plain int literal makes a Long, so this narrows from 32 bits. The string below parses as a
    // number first and so fails with overflow, not with type mismatch.
    EXPECT_EQ(ErrorOf([] { (void)Variant(32768).ToInteger(); }), 6);
    EXPECT_EQ(ErrorOf([] { (void)Variant("40000").ToInteger(); }), 6);
}

TEST(Variant, ToBoolTable) {
    EXPECT_EQ(Variant().ToBool(), 0);
    EXPECT_EQ(Variant(5).ToBool(), -1);
    EXPECT_EQ(Variant(0.0).ToBool(), 0);
    // A non-zero number is true without being rounded first: 0.25 as a Long would be 0.
    EXPECT_EQ(Variant(0.25).ToBool(), -1);
    EXPECT_EQ(Variant("true").ToBool(), -1);
    EXPECT_EQ(Variant("FALSE").ToBool(), 0);
    EXPECT_EQ(Variant("-1").ToBool(), -1);
    EXPECT_EQ(Variant("0").ToBool(), 0);
    // "true" and "FALSE" are read without regard to case and "-1" and "0" as numbers, but "yes" is
    // neither and raises 13.
    EXPECT_EQ(ErrorOf([] { (void)Variant("yes").ToBool(); }), 13);
    EXPECT_EQ(ErrorOf([] { (void)Variant(nullptr).ToBool(); }), 13);
    EXPECT_EQ(Variant::Boolean(7).ToBool(), -1);   // a Boolean variant holds -1 or 0
}

TEST(Variant, ToStringTable) {
    EXPECT_EQ(Variant().ToString(), "");
    EXPECT_EQ(Variant(true).ToString(), "True");
    EXPECT_EQ(Variant(false).ToString(), "False");
    EXPECT_EQ(Variant(-12).ToString(), "-12");
    EXPECT_EQ(Variant(1440.5f).ToString(), "1440.5");
    // The text is kept short: 0.1 must not show the binary remainder of a double, such as
    // 0.1000000000000000055.
    EXPECT_EQ(Variant(0.1).ToString(), "0.1");
    EXPECT_EQ(Variant(1e20).ToString(), "1E+20");
    EXPECT_EQ(Variant("x").ToString(), "x");
    EXPECT_EQ(ErrorOf([] { (void)Variant(nullptr).ToString(); }), 13);
}

TEST(Variant, ToDoubleAndSingle) {
    EXPECT_DOUBLE_EQ(Variant("1.25").ToDouble(), 1.25);
    EXPECT_DOUBLE_EQ(Variant("-3e2").ToDouble(), -300.0);
    EXPECT_DOUBLE_EQ(Variant("&H10").ToDouble(), 16.0);
    EXPECT_DOUBLE_EQ(Variant(true).ToDouble(), -1.0);
    // No partial parse: the leading 1.2 is not accepted on its own.
    EXPECT_EQ(ErrorOf([] { (void)Variant("1.2.3").ToDouble(); }), 13);
    // 1e300 is a valid Double but far above the largest float, about 3.4e38.
    EXPECT_EQ(ErrorOf([] { (void)Variant(1e300).ToSingle(); }), 6);
}

TEST(Variant, TypeNames) {
    EXPECT_EQ(Variant().TypeName(), "Empty");
    EXPECT_EQ(Variant(true).TypeName(), "Boolean");
    EXPECT_EQ(Variant(int16_t{1}).TypeName(), "Integer");
    EXPECT_EQ(Variant(1).TypeName(), "Long");
    EXPECT_EQ(Variant(1.0f).TypeName(), "Single");
    EXPECT_EQ(Variant(1.0).TypeName(), "Double");
    EXPECT_EQ(Variant("").TypeName(), "String");
    EXPECT_EQ(Variant(nullptr).TypeName(), "Nothing");
    EXPECT_TRUE(Variant(nullptr).IsNothing());
    EXPECT_FALSE(Variant().IsNothing());
}

TEST(Variant, ToObjectRefusesNonObjects) {
    EXPECT_EQ(ErrorOf([] { (void)Variant(1).ToObject(); }), 13);
    EXPECT_EQ(ErrorOf([] { (void)Variant().ToObject(); }), 13);
    // nullptr is a legal object value and comes back as it is, whereas Empty above is refused.
    EXPECT_EQ(Variant(nullptr).ToObject(), nullptr);
}

TEST(AutomationError, RunTimeAndLibraryErrors) {
    kx::AutomationError e = kx::RunTimeError(9);
    EXPECT_EQ(e.Number(), 9);
    EXPECT_EQ(e.Description(), "Subscript out of range");
    kx::AutomationError detailed = kx::RunTimeError(53, "File not found: /x (No such file or directory)");
    EXPECT_EQ(detailed.Description(), "File not found: /x (No such file or directory)");
    kx::AutomationError lib = kx::LibraryError(13081, "Kolvex.WindowProc", "Can't subclass window");
    EXPECT_EQ(lib.Number(), -2147208423);
    // The library's number is added to 0x80040000: 13081 is 0x3319, giving 0x80043319, which is
    // negative as a signed 32-bit value.
    EXPECT_EQ(static_cast<uint32_t>(lib.Number()), 0x80043319u);
    EXPECT_EQ(lib.Source(), "Kolvex.WindowProc");
    const std::pair<int32_t, const char*> texts[] = {
        {5, "Invalid procedure call or argument"}, {6, "Overflow"}, {13, "Type mismatch"},
        {52, "Bad file name or number"}, {53, "File not found"}, {57, "Device I/O error"},
        {61, "Disk full"}, {63, "Bad record number"}, {70, "Permission denied"},
        {75, "Path/File access error"}, {76, "Path not found"},
        {91, "Object variable or With block variable not set"}, {380, "Invalid property value"},
        {438, "Object doesn't support this property or method"},
    };
    for (const auto& [number, text] : texts) {
        EXPECT_EQ(kx::RunTimeErrorText(number), text) << number;
    }
}
