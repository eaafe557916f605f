#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include <kolvex/automation/CaseFold.h>
#include <kolvex/window/internal/PropertyTable.h>

// Sets, reads and removes in a fixed random order against a plain map: growth, probing and
// the closing up of runs after a removal must never lose or invent a name.
TEST(PropertyTable, AgreesWithAPlainMapThroughRandomChanges) {
    kx::window::PropertyTable table;
    std::map<std::string, intptr_t> expected; // keys in lower case
    std::mt19937 random(12345);
    const char* const stems[] = {"C", "", "x", "Prop", "LongerPropertyName"};
    for (int step = 0; step < 20000; ++step) {
        // Drawn one at a time, last part first: compilers order the operands of a sum differently.
        const char* const suffix = random() % 2 ? "#78C" : "#78#1";
        const std::string number = std::to_string(random() % 300);
        std::string name = stems[random() % 5] + number + suffix;
        if (random() % 3 == 0) {
            name = kx::text::FoldCase(name);
        } else if (random() % 3 == 0) {
            name = kx::text::ToUpper(name);
        }
        const std::string key = kx::text::FoldCase(name);
        switch (random() % 3) {
        case 0: {
            const auto value = static_cast<intptr_t>(random() % 1000) + 1;
            table.Set(name, value);
            expected[key] = value;
            break;
        }
        case 1: {
            auto it = expected.find(key);
            ASSERT_EQ(table.Remove(name), it == expected.end() ? 0 : it->second) << name;
            if (it != expected.end()) {
                expected.erase(it);
            }
            break;
        }
        default: {
            auto it = expected.find(key);
            ASSERT_EQ(table.Get(name), it == expected.end() ? 0 : it->second) << name;
        }
        }
        ASSERT_EQ(table.Size(), expected.size());
    }
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(table.Get(key), value) << key;
    }
}

TEST(PropertyTable, ShortNamesAndTheEmptyName) {
    kx::window::PropertyTable table;
    const char* const names[] = {"", "a", "ab", "abc", "abcd", "abcdefg", "abcdefgh", "abcdefghi"};
    intptr_t v = 1;
    for (const char* n : names) {
        table.Set(n, v++);
    }
    v = 1;
    for (const char* n : names) {
        EXPECT_EQ(table.Get(n), v++) << n;
    }
    EXPECT_EQ(table.Get("ABCDEFGH"), 7);
    EXPECT_EQ(table.Get("abcdefgi"), 0);
    EXPECT_EQ(table.Get("@"), 0); // folds to the same hash as "`", never equal to "a"
}
