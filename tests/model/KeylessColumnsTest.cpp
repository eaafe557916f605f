// An empty key is no key: a model holds every keyless column, finds none of them by key, and
// a layout file keeps them all, while a repeated non-empty key still leaves its column out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/IniBrowser.h"
#include "model/LColumns.h"
#include "tests/support/TestSupport.h"

using kolvex::IniBrowser;
using kolvex::LColumn;
using kolvex::LColumns;

namespace {

// One list of keys and the captions expected to survive it. A caption carries the column's 1-based
// place in aKeys, so a gap in aKept shows which column was left out.
struct KeyCase {
    const char* sWhat;
    std::vector<std::string> aKeys; // of Column1, Column2, ...
    std::vector<std::string> aKept; // the captions the model keeps, in order
};

const std::vector<KeyCase>& KeyCases() {
    // In the "repeated" row "a" matches "A" because keys ignore case, so Column2 is refused and
    // the kept captions go from Column1 straight to Column3.
    static const std::vector<KeyCase> cases = {
        {"keyless", {"", "", "", ""}, {"Column1", "Column2", "Column3", "Column4"}},
        {"partly keyed", {"", "A", "", "B"}, {"Column1", "Column2", "Column3", "Column4"}},
        {"repeated", {"A", "a", "", ""}, {"Column1", "Column3", "Column4"}},
        {"keyed", {"A", "B", "C", "D"}, {"Column1", "Column2", "Column3", "Column4"}},
    };
    return cases;
}

// Ignores what Add returns, so a refused column simply drops out of the model. Index, width and
// position differ from column to column, which lets a mix-up of two columns show.
std::shared_ptr<LColumns> ModelOf(const std::vector<std::string>& p_aKeys) {
    auto cols = std::make_shared<LColumns>();
    for (size_t i = 0; i < p_aKeys.size(); ++i) {
        auto col = std::make_shared<LColumn>();
        col->SetKey(p_aKeys[i]);
        col->SetText("Column" + std::to_string(i + 1));
        col->SetIndex(static_cast<int32_t>(i + 1));
        col->SetWidth(1000 + static_cast<int32_t>(i));
        col->SetVisible(kx::vbTrue);
        col->SetPosition(static_cast<int32_t>(i + 1));
        cols->Add(col);
    }
    return cols;
}

std::vector<std::string> Captions(const LColumns& p_oCols) {
    std::vector<std::string> out;
    for (const auto& col : p_oCols) {
        out.push_back(col->Text());
    }
    return out;
}

} // namespace

TEST(KeylessColumns, TheModelKeepsEveryKeylessColumnAndFindsThemByPositionOnly) {
    for (const KeyCase& c : KeyCases()) {
        const std::shared_ptr<LColumns> cols = ModelOf(c.aKeys);
        EXPECT_EQ(Captions(*cols), c.aKept) << c.sWhat;
        for (int32_t i = 1; i <= cols->Count(); ++i) {
            // Positions count from 1 and aKept from 0, hence the i - 1 below.
            kx::Variant at(i);
            EXPECT_EQ(cols->Item(at)->Text(), c.aKept[static_cast<size_t>(i - 1)]) << c.sWhat;
        }
        for (const auto& col : *cols) {
            // An empty key must raise error 5 even while keyless columns are present; any other
            // key must give back the very same object, not an equal one.
            kx::Variant key(col->Key());
            if (col->Key().empty()) {
                EXPECT_EQ(kxtest::ErrorOf([&] { cols->Item(key); }), 5) << c.sWhat;
            } else {
                EXPECT_EQ(cols->Item(key), col) << c.sWhat;
            }
        }
        // The late-bound enumeration sees them too.
        int32_t seen = 0;
        for (auto e = cols->NewEnum(); e->Next();) {
            ++seen;
        }
        EXPECT_EQ(seen, cols->Count()) << c.sWhat;
    }
}

TEST(KeylessColumns, ALayoutFileKeepsThemAll) {
    kxtest::TempDir dir;
    const std::string file = (dir.Path() / "keyless.dat").string();
    int32_t key = 0;
    for (const KeyCase& c : KeyCases()) {
        std::shared_ptr<LColumns> saved = ModelOf(c.aKeys);
        // Back to 0 before each save, while the file is shared by all cases: the later ones save
        // into a file that already holds layouts. LoadInfo then uses the key as SaveInfo left it.
        key = 0;
        IniBrowser browser;
        ASSERT_GT(browser.SaveInfo(file, key, saved), 0) << c.sWhat;
        std::shared_ptr<LColumns> loaded = browser.LoadInfo(file, key);
        ASSERT_TRUE(loaded) << c.sWhat;
        EXPECT_EQ(Captions(*loaded), c.aKept) << c.sWhat;
        // Walks both models in step. In the "repeated" case the second pair must still have index
        // 3 and width 1002, as ModelOf set them.
        auto it = loaded->begin();
        for (const auto& col : *saved) {
            EXPECT_EQ((*it)->Width(), col->Width()) << c.sWhat;
            EXPECT_EQ((*it)->Index(), col->Index()) << c.sWhat;
            ++it;
        }
    }
}
