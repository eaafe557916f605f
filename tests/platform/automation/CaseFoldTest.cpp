/*
 * Compares kx::text::FoldCase and AppendFolded with ICU: IcuFold computes the expected text for
 * each input, and just the embedded NUL case has its answer written by hand. Two tests sweep the
 * ASCII range, first as texts of one character and then inside a 16-byte text. The others mix
 * ASCII with other scripts, so that the change from one to the other falls at different places.
 */
#include <gtest/gtest.h>

#include <string>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <kolvex/automation/CaseFold.h>

namespace {

// What ICU's default folding makes of a UTF-8 text: the answer the short way must match.
std::string IcuFold(const std::string& p_s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(p_s.data(), static_cast<int32_t>(p_s.size())));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    std::string out;
    u.toUTF8String(out);
    return out;
}

} // namespace

TEST(FoldCase, EveryAsciiCharacterFoldsAsIcuFoldsIt) {
    for (int c = 0; c < 0x80; ++c) {
        const std::string one(1, static_cast<char>(c));
        EXPECT_EQ(kx::text::FoldCase(one), IcuFold(one)) << "character " << c;
    }
}

TEST(FoldCase, EveryAsciiCharacterFoldsAsIcuFoldsItEightAtATime) {
    // Long texts go through the word-wise path; each character is tried at every place of a word.
    for (int c = 0; c < 0x80; ++c) {
        for (size_t at = 0; at < 8; ++at) {
            // Two words of eight bytes, holding the neighbours of the letter ranges: "@" and "["
            // around A-Z, "`" and "{" around a-z. These must stay as they are.
            std::string text = "zZ@[`{aA" "Mm09\x7f\x01Yy";
            text[at] = static_cast<char>(c);
            text[8 + at] = static_cast<char>(c);
            EXPECT_EQ(kx::text::FoldCase(text), IcuFold(text)) << "character " << c << " at " << at;
        }
    }
}

TEST(FoldCase, AppendedFoldsAreTheFoldsAfterWhatWasThere) {
    for (const char* text : {"", "Column12", "A LONGER KEY OF MANY WORDS", "Größe", "KEY\xC3\x84 more"}) {
        std::string out = "kept ";
        kx::text::AppendFolded(text, out);
        EXPECT_EQ(out, "kept " + IcuFold(text)) << text;
    }
}

TEST(FoldCase, TextsWithAnAsciiStartAndMoreAfterIt) {
    // In the case starting with "0123456" the two-byte character begins at offset 7 and so
    // straddles the first eight-byte boundary.
    const char* const cases[] = {
        "",        "Column12",       "ABC xyz 09 !~",  "ÄÖÜ",         "Größe",        "Straße",
        "KEYÄ",    "abcDEF\xC3\x9F", "日本 OK",        "\xCE\xA3igma", "A\xE1\xBA\x9E", "tab\tNUL",
        "ǅungla",  "İstanbul",       "MIXED case ΣΑΣ", "EIGHTCHR",     "EIGHTCHRÄ",    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        "0123456\xC3\x84" "BCDEFGHIJ", "KELVIN \xE2\x84\xAA SIGN AFTER EIGHT",
    };
    for (const char* text : cases) {
        EXPECT_EQ(kx::text::FoldCase(text), IcuFold(text)) << text;
    }
    // The table's const char* entries end at the first NUL, so this text is built with an explicit
    // length.
    EXPECT_EQ(kx::text::FoldCase(std::string("A\0B", 3)), std::string("a\0b", 3));
}
