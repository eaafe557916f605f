/*
 * Pins down how kx::AnsiCodec turns UTF-8 into single-byte code pages and back, and how kx::text
 * compares and uppercases without regard to the locale. EncodeFixed and EncodeFixedInto run over
 * one shared table, so both must give the same bytes. AnsiCodec::Current takes its code page from
 * KOLVEX_ANSI_CODEPAGE, which ScopedEnv sets for the length of a block, so the nesting of blocks
 * decides which codec is current.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>

#include "tests/support/TestSupport.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>
#include <kolvex/automation/CodePage.h>

using kxtest::ErrorOf;
using kxtest::ScopedEnv;


TEST(AnsiCodec, Windows1252Table) {
    kx::AnsiCodec cp("1252");
    // Replacement goes by character, not by byte: "日本" is six UTF-8 bytes but gives two "?", and
    // the emoji gives one although it takes two UTF-16 units. "\xDF" and "e" are separate literals
    // because "e" would otherwise be read as another hex digit.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"Größe", "Gr\xF6\xDF" "e"},
        {"€", "\x80"},
        {"“q”", "\x93q\x94"},
        {"日本", "??"},
        {"😀", "?"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xFF", "?"},   // malformed UTF-8
    };
    for (const auto& [utf8, bytes] : cases) {
        EXPECT_EQ(cp.Encode(utf8), bytes) << utf8;
    }
    EXPECT_EQ(cp.Decode("Gr\xF6\xDF" "e \x80"), "Größe €");
}

TEST(AnsiCodec, UndefinedBytesRoundTrip) {
    kx::AnsiCodec cp("1252");
    std::string undefined = "\x81\x8D\x8F\x90\x9D";
    // Decoding has to keep these five bytes distinct, as 0x81 becoming U+0081 does. If they fell
    // together into one replacement character, encoding could not restore them.
    EXPECT_EQ(cp.Encode(cp.Decode(undefined)), undefined);
}

TEST(AnsiCodec, EncodeFixedCutsAndPadsByCharacters) {
    kx::AnsiCodec cp("1252");
    EXPECT_EQ(cp.EncodeFixed("Name", 30), "Name" + std::string(26, ' '));
    EXPECT_EQ(cp.EncodeFixed("", 30), std::string(30, ' '));
    EXPECT_EQ(cp.EncodeFixed(std::string(40, 'x'), 30), std::string(30, 'x'));
    // 30 characters of two UTF-8 bytes each still make 30 bytes.
    std::string umlauts;
    for (int i = 0; i < 35; ++i) {
        umlauts += "ä";
    }
    // The text has 35 characters in 70 UTF-8 bytes. Cutting it to 30 bytes before encoding would
    // leave just 15 characters and 15 blanks.
    EXPECT_EQ(cp.EncodeFixed(umlauts, 30), std::string(30, '\xE4'));
    EXPECT_EQ(cp.EncodeFixed("日本", 4), "??  ");
}

// Encoding into a fixed field, as a copy and in place, around the ASCII fast path: where a
// text leaves ASCII, where it is cut, how it is padded, and what becomes "?".
TEST(AnsiCodec, EncodeFixedIntoAFieldAsTheCopyDoes) {
    struct Case {
        const char* sName;
        const char* sCodePage;
        std::string sUtf8;
        // Counts characters of the text and also bytes of the field, which is the same number
        // because each code page used here has one byte per character.
        size_t nChars;
        char cPad;
        std::string sBytes;
    };
    const std::string a29(29, 'a');
    // In "cut inside the non-ascii tail" the text has 31 characters in 33 bytes, and a field of 30
    // keeps the first "ä" and drops the second. The IBM037 case shows that the pad is a raw byte
    // that is not encoded: "@" arrives as 0x40, the EBCDIC blank, while the character "@" would be
    // 0x7C there.
    const Case cases[] = {
        {"ascii, padded", "1252", "Name", 30, ' ', "Name" + std::string(26, ' ')},
        {"ascii, longer than a word", "1252", "Caption of col 17", 30, ' ', "Caption of col 17" + std::string(13, ' ')},
        {"ascii, exactly full", "1252", std::string(30, 'k'), 30, ' ', std::string(30, 'k')},
        {"ascii, cut", "1252", std::string(40, 'x'), 30, ' ', std::string(30, 'x')},
        {"non-ascii first", "1252", "\xC3\xA4" "bc", 5, ' ', "\xE4" "bc  "},
        {"ascii, then not", "1252", "Column \xC3\xA4", 10, ' ', "Column \xE4  "},
        {"cut inside the non-ascii tail", "1252", a29 + "\xC3\xA4\xC3\xA4", 30, ' ', a29 + "\xE4"},
        {"cut just before a non-ascii tail", "1252", std::string(30, 'a') + "\xC3\xA4", 30, ' ', std::string(30, 'a')},
        {"unrepresentable", "1252", "a\xE6\x97\xA5" "b", 4, ' ', "a?b "},
        {"outside the basic plane", "1252", "\xF0\x9F\x98\x80x", 3, ' ', "?x "},
        {"malformed", "1252", "ab\xFF" "c", 4, ' ', "ab?c"},
        {"nul inside", "1252", std::string("a\0b", 3), 4, ' ', std::string("a\0b ", 4)},
        {"other pad", "1252", "ab", 5, '\0', std::string("ab\0\0\0", 5)},
        {"empty text", "1252", "", 3, ' ', "   "},
        {"no room", "1252", "abc", 0, ' ', ""},
        // A code page whose low bytes are not ASCII takes the long way throughout.
        {"not ascii-compatible", "IBM037", "AB", 4, '@', "\xC1\xC2@@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        kx::AnsiCodec cp(c.sCodePage);
        EXPECT_EQ(cp.EncodeFixed(c.sUtf8, c.nChars, c.cPad), c.sBytes);
        std::string field(c.nChars + 2, '\xAA'); // the bytes beyond the field stay untouched
        // The span starts one byte in, which leaves a guard byte on either side. With nChars 0 the
        // span is empty and the two guards are the whole string, so not even a pad byte may be
        // written.
        cp.EncodeFixedInto(c.sUtf8, std::span<char>(field.data() + 1, c.nChars), c.cPad);
        EXPECT_EQ(field, "\xAA" + c.sBytes + "\xAA");
    }
}

TEST(AnsiCodec, DecodeAroundTheAsciiFastPath) {
    kx::AnsiCodec cp("1252");
    // Decoding can lengthen the text: 0x80 is one byte but "€" takes three in UTF-8. In
    // "abcdefg\x80" it is the last byte of the first eight, with eight ASCII bytes after it, so
    // the text has to return to ASCII correctly. The 30-byte case leaves ASCII only at its very
    // last byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"short", "short"},
        {"Caption of column 17 padded  ", "Caption of column 17 padded  "},
        {std::string(29, 'a') + "\xE4", std::string(29, 'a') + "\xC3\xA4"},
        {"abcdefg\x80" "abcdefgh", "abcdefg\xE2\x82\xAC" "abcdefgh"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\x81", "\xC2\x81"}, // undefined in the code page: keeps its value
    };
    for (const auto& [bytes, utf8] : cases) {
        EXPECT_EQ(cp.Decode(bytes), utf8) << bytes;
    }
    kx::AnsiCodec ebcdic("IBM037");
    // Here bytes above 0x7F decode to ASCII letters, so a shortcut that copies low bytes unchanged
    // would be wrong for this code page.
    EXPECT_EQ(ebcdic.Decode("\xC1\xC2"), "AB");
}

TEST(AnsiCodec, OtherSingleByteCodePages) {
    kx::AnsiCodec cyrillic("1251");
    EXPECT_EQ(cyrillic.Encode("Да"), "\xC4\xE0");
    EXPECT_EQ(cyrillic.Decode("\xC4\xE0"), "Да");
    kx::AnsiCodec latin1("ISO-8859-1");
    // ISO-8859-1 has no euro sign, unlike 1252, so it becomes "?".
    EXPECT_EQ(latin1.Encode("é€"), "\xE9?");
}

TEST(AnsiCodec, MultiByteAndUnknownCodePagesAreRefused) {
    std::string description;
    // Code page 932 uses two bytes for many characters, so a field of n characters would no longer
    // be n bytes. The message has to name the setting, so that a user can find what to change.
    EXPECT_EQ(ErrorOf([] { kx::AnsiCodec cp("932"); }, &description), 5);
    EXPECT_NE(description.find("multi-byte"), std::string::npos) << description;
    EXPECT_NE(description.find("KOLVEX_ANSI_CODEPAGE"), std::string::npos) << description;
    EXPECT_EQ(ErrorOf([] { kx::AnsiCodec cp("UTF-8"); }), 5);
    EXPECT_EQ(ErrorOf([] { kx::AnsiCodec cp("no-such-codepage"); }, &description), 5);
    EXPECT_NE(description.find("no-such-codepage"), std::string::npos);
}

TEST(AnsiCodec, CurrentFollowsTheSetting) {
    {
        ScopedEnv unset("KOLVEX_ANSI_CODEPAGE", nullptr);
        // Without a setting "€" must give 0x80, as in code page 1252; 1251 would give 0x88.
        EXPECT_EQ(kx::AnsiCodec::Current().Encode("€"), "\x80");
    }
    {
        ScopedEnv cyrillic("KOLVEX_ANSI_CODEPAGE", "1251");
        EXPECT_EQ(kx::AnsiCodec::Current().Encode("Д"), "\xC4");
    }
    ScopedEnv multiByte("KOLVEX_ANSI_CODEPAGE", "936");
    // Setting the variable raises nothing by itself; the error comes when Current is called.
    EXPECT_EQ(ErrorOf([] { (void)kx::AnsiCodec::Current(); }), 5);
}

// A reference taken before the setting changes still works after the next call (a
// sanitizer build sees any use of a freed codec).
TEST(AnsiCodec, ReferenceOutlivesASettingChange) {
    ScopedEnv western("KOLVEX_ANSI_CODEPAGE", "1252");
    const kx::AnsiCodec& held = kx::AnsiCodec::Current();
    {
        ScopedEnv cyrillic("KOLVEX_ANSI_CODEPAGE", "1251");
        const kx::AnsiCodec& other = kx::AnsiCodec::Current();
        EXPECT_EQ(other.Encode("Д"), "\xC4");
        // Byte 0xC4 is "Д" in 1251 and "Ä" in 1252. Both references giving it for their own letter
        // shows that the second call to Current did not change the codec behind the first.
        EXPECT_EQ(held.Encode("Ä"), "\xC4");
        EXPECT_EQ(held.Name(), "CP1252");
    }
    EXPECT_EQ(&kx::AnsiCodec::Current(), &held); // back to the first setting: the same codec
    EXPECT_EQ(held.Decode("\xC4"), "Ä");
}

TEST(CaseFold, UnicodeCaseInsensitiveComparison) {
    using kx::text::EqualsNoCase;
    EXPECT_TRUE(EqualsNoCase("Name", "NAME"));
    // Folding turns "ß" into "ss", so texts of six and seven characters compare equal. A
    // comparison that first checked the lengths would fail here.
    EXPECT_TRUE(EqualsNoCase("straße", "STRASSE"));
    // The final "ς" and the inner "σ" both fold to "σ", so the word ending does not matter.
    EXPECT_TRUE(EqualsNoCase("ΣΊΣΥΦΟΣ", "σίσυφος"));
    EXPECT_TRUE(EqualsNoCase("Äpfel", "äPFEL"));
    EXPECT_FALSE(EqualsNoCase("Name", "Names"));
    // Accents count here, unlike in the search folding.
    EXPECT_FALSE(EqualsNoCase("a", "á"));
    EXPECT_EQ(kx::text::ToUpper("hkey_current_user"), "HKEY_CURRENT_USER");
    EXPECT_EQ(kx::text::ToUpper("straße"), "STRASSE");
    // Independent of the process locale: the Turkish dotless rule does not apply.
    EXPECT_EQ(kx::text::ToUpper("i"), "I");
}
