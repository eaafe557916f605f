/*
 * Checks the folding used for searches, which drops accents as well as case, through
 * ContainsForSearch for matches and FoldForSearch for the folded text.
 */
#include <gtest/gtest.h>

#include <kolvex/automation/CaseFold.h>

using kx::text::ContainsForSearch;
using kx::text::FoldForSearch;

TEST(SearchFold, IgnoresCaseAndAccents) {
    struct Case {
        const char* sText;
        const char* sPart;
        bool bFound;
    };
    // Accents are ignored on either side. An empty part is found in any text, while blanks count:
    // "dat " is not in "Date". The "ﬁ" ligature matches the two letters "FI".
    for (const Case& c : {Case{"Résumé", "resume", true}, Case{"RESUME", "résumé", true},
                          Case{"Straße", "STRASSE", true}, Case{"Ångström", "angs", true},
                          Case{"Café au lait", "E AU", true}, Case{"Заказ", "ЗАК", true},
                          Case{"İstanbul", "ist", true}, Case{"Date", "dat ", false},
                          Case{"Ship date", "", true}, Case{"Price", "rice2", false},
                          Case{"ﬁle", "FILE", true}}) {
        EXPECT_EQ(ContainsForSearch(c.sText, c.sPart), c.bFound) << c.sText << " / " << c.sPart;
    }
}

TEST(SearchFold, KeepsWhatIsNoMarkAndBadBytesDoNotThrow) {
    EXPECT_EQ(FoldForSearch("a-b_c 1"), "a-b_c 1");
    EXPECT_EQ(FoldForSearch("Ünïcödé"), "unicode");
    // Neither byte can occur in valid UTF-8. Only the absence of an exception is required here,
    // not a particular result.
    EXPECT_NO_THROW(FoldForSearch(std::string("\xff\xfe", 2)));
}
