/*
 * Tests of layouts saved to and loaded from a file of fixed-size records, where record 1 is a
 * directory of keys and record numbers and each layout takes one later record. The helpers read
 * and write raw bytes at their own offsets, so a mistake made alike in saving and loading still
 * shows. Most tests build or save a file in a fresh folder, run one operation, then compare the
 * returned key, the loaded columns, the error and often the whole file. Saves that fail are
 * checked to leave the bytes as they were, apart from a write cut off midway, which a journal lets
 * the next opener finish.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/IniBrowser.h"
#include "model/LColumns.h"
#include "model/Registry.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitChild.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/files/FileCalls.h>
#include <kolvex/registry/RegKey.h>

using kolvex::IniBrowser;
using kolvex::LColumn;
using kolvex::LColumns;

namespace {

// The file format, spelled out here independently of the codec.
constexpr size_t kRecord = 5308;
// A record is a four-byte count followed by seven arrays of 51 entries, each starting where the
// one before it ends: 4 + 51 * 4 = 208, 208 + 51 * 30 = 1738, and so on to 5104 + 51 * 4 = 5308,
// the record's size. Changing one array's entry size moves every later offset.
constexpr size_t kPosition = 4, kKey = 208, kText = 1738, kWidth = 3268, kVisible = 3472, kTag = 3574,
                 kIndex = 5104;
using Bytes = std::vector<unsigned char>;

// Reads through at(), so an offset past the end of the bytes throws instead of reading foreign
// memory.
int32_t Le32(const Bytes& p_a, size_t p_nAt) {
    // The top byte is made unsigned before the shift, because a byte of 0x80 or more shifted by 24
    // does not fit in an int. Bytes FF FF FF FF give -1.
    return static_cast<int32_t>(p_a.at(p_nAt) | (p_a.at(p_nAt + 1) << 8) | (p_a.at(p_nAt + 2) << 16) |
                                (static_cast<uint32_t>(p_a.at(p_nAt + 3)) << 24));
}
// The narrowing to 16 bits brings back the sign: FF FF is 65535 as an int and -1 here, the value a
// shown column has in Visible.
int16_t Le16(const Bytes& p_a, size_t p_nAt) {
    return static_cast<int16_t>(p_a.at(p_nAt) | (p_a.at(p_nAt + 1) << 8));
}
// Shifts the value as unsigned, so a negative number is laid down in two's complement: -2 becomes
// FE FF FF FF. Tests use this for counts and record numbers that a save would not produce.
void PutLe32(Bytes& p_a, size_t p_nAt, int32_t p_nValue) {
    for (size_t k = 0; k < 4; ++k) {
        p_a.at(p_nAt + k) = static_cast<unsigned char>(static_cast<uint32_t>(p_nValue) >> (8 * k));
    }
}
// Gives the 30 bytes of one text entry with their padding. Records count from 1 and entries from
// 0: the second key of record 2 starts at 5308 + 208 + 30 = 5546. The bytes must reach to the end
// of that entry, as the range is not checked here.
std::string Field(const Bytes& p_a, size_t p_nRecord, size_t p_nArray, size_t p_nEntry) {
    size_t at = (p_nRecord - 1) * kRecord + p_nArray + p_nEntry * 30;
    return {p_a.begin() + static_cast<std::ptrdiff_t>(at),
            p_a.begin() + static_cast<std::ptrdiff_t>(at + 30)};
}
// Fills the whole 30-byte entry, padding a shorter text with spaces and cutting a longer one, so
// nothing of an earlier text stays behind.
void PutField(Bytes& p_a, size_t p_nRecord, size_t p_nArray, size_t p_nEntry, const std::string& p_s) {
    size_t at = (p_nRecord - 1) * kRecord + p_nArray + p_nEntry * 30;
    for (size_t k = 0; k < 30; ++k) {
        p_a.at(at + k) = static_cast<unsigned char>(k < p_s.size() ? p_s[k] : ' ');
    }
}
// Offset of an int32 entry in a record.
size_t At32(size_t p_nRecord, size_t p_nArray, size_t p_nEntry) {
    // For example, the record number in directory entry 1 is at 0 * 5308 + 4 + 1 * 4 = 8.
    return (p_nRecord - 1) * kRecord + p_nArray + p_nEntry * 4;
}
// The count leads its record, so CountAt(1) = 0 is the number of layouts in the directory and
// CountAt(2) = 5308 the number of columns in the first layout record.
size_t CountAt(size_t p_nRecord) {
    return (p_nRecord - 1) * kRecord;
}

// A file of N records whose directory holds the given (key, record) entries.
Bytes FileWithDirectory(size_t p_nRecords, const std::vector<std::pair<int32_t, int32_t>>& p_aEntries,
                        int32_t p_nCount = -1) {
    Bytes file(p_nRecords * kRecord, 0);
    // A count of 0 or more overrides the number of entries, which lets a test build a directory
    // that claims more or fewer than it has. Negative values mean "as many as given", so a
    // negative count has to be patched in afterwards with PutLe32.
    PutLe32(file, 0, p_nCount >= 0 ? p_nCount : static_cast<int32_t>(p_aEntries.size()));
    for (size_t i = 0; i < p_aEntries.size(); ++i) {
        // The directory has the same shape as a layout record but uses two of its arrays: Index
        // holds the keys and Position the record numbers.
        PutLe32(file, At32(1, kIndex, i), p_aEntries[i].first);
        PutLe32(file, At32(1, kPosition, i), p_aEntries[i].second);
    }
    return file;
}

// The order of the members is the order of the brace lists in the tests: key, text, tag, index,
// width, visible, position.
struct Col {
    std::string sKey, sText, sTag;
    int32_t nIndex = 0, nWidth = 0;
    int16_t nVisible = 0;
    int32_t nPosition = 0;
};

std::shared_ptr<LColumns> Columns(const std::vector<Col>& p_aCols) {
    auto cols = std::make_shared<LColumns>();
    for (const Col& c : p_aCols) {
        auto col = std::make_shared<LColumn>();
        col->SetKey(c.sKey);
        col->SetText(c.sText);
        col->SetTag(c.sTag);
        col->SetIndex(c.nIndex);
        col->SetWidth(c.nWidth);
        col->SetVisible(c.nVisible);
        col->SetPosition(c.nPosition);
        cols->Add(col);
    }
    return cols;
}

// Column i has key "k" plus i and width 100 * i. Tests save different numbers of columns under
// different keys, so that Count() alone tells which save a record holds.
std::shared_ptr<LColumns> NumberedColumns(int p_nCount) {
    std::vector<Col> cols;
    for (int i = 1; i <= p_nCount; ++i) {
        cols.push_back({"k" + std::to_string(i), "Column " + std::to_string(i), "", i, 100 * i, -1, i});
    }
    return Columns(cols);
}

std::vector<std::string> KeysOf(const std::shared_ptr<LColumns>& p_oCols) {
    std::vector<std::string> keys;
    for (const auto& c : *p_oCols) {
        keys.push_back(c->Key());
    }
    return keys;
}

using kxtest::ErrorOf;

// Gives each test its own folder, layout file name and browser. The file itself does not exist
// until a test writes or saves it, which several tests rely on when they check that a refused call
// makes no file.
class IniBrowserTest : public ::testing::Test {
protected:
    // Points the registry at a database in the test's folder, so that lookups and writes by one
    // test neither reach the user's settings nor another test.
    void SetUp() override { ::setenv("KOLVEX_REGISTRY", m_oDir.File("registry.db").c_str(), 1); }

    // The key goes by reference because SaveInfo writes a fresh key back when it is given 0. It
    // returns the key it saved under, or 0 when it saved nothing.
    int32_t Save(int32_t& p_nKey, const std::shared_ptr<LColumns>& p_oCols) {
        return m_oBrowser.SaveInfo(m_sFile, p_nKey, p_oCols);
    }
    // Takes the key by value, for tests that need just the returned key. A test that checks what
    // becomes of the caller's variable has to use Save.
    int32_t SaveUnder(int32_t p_nKey, const std::shared_ptr<LColumns>& p_oCols) {
        return Save(p_nKey, p_oCols);
    }
    std::shared_ptr<LColumns> Load(int32_t p_nKey) { return m_oBrowser.LoadInfo(m_sFile, p_nKey); }
    Bytes File() const { return kxtest::ReadBytes(m_sFile); }

    // Must stay declared before m_sFile, whose initializer calls it: members are initialized in
    // the order of their declaration.
    kxtest::TempDir m_oDir;
    std::string m_sFile = m_oDir.File("layout.dat");
    IniBrowser m_oBrowser;
};

} // namespace

// Key 0 asks for a fresh key. In a new file that is key 1 in record 2, since record 1 is the
// directory, and the file is then 2 * 5308 = 10616 bytes long.
TEST_F(IniBrowserTest, FirstSaveCreatesDirectoryAndOneLayoutRecord) {
    auto cols = Columns({{"Name", "Customer name", "", 2, 1440, -1, 1},
                         {"City", "City", "t", 1, 900, 0, 7},
                         {"Zip", "Zip code", "", 3, 600, -1, 2}});
    int32_t key = 0;
    EXPECT_EQ(Save(key, cols), 1);
    EXPECT_EQ(key, 1);

    Bytes f = File();
    ASSERT_EQ(f.size(), 10616u);
    // All of the directory is compared, not just its one entry, so a stray byte in an unused array
    // fails as well.
    Bytes expectedDirectory(kRecord, 0);
    PutLe32(expectedDirectory, 0, 1);
    PutLe32(expectedDirectory, kIndex, 1);
    PutLe32(expectedDirectory, kPosition, 2);
    EXPECT_TRUE(std::equal(expectedDirectory.begin(), expectedDirectory.end(), f.begin()));

    EXPECT_EQ(Le32(f, CountAt(2)), 3);
    EXPECT_EQ(Field(f, 2, kKey, 0), "Name" + std::string(26, ' '));
    EXPECT_EQ(Field(f, 2, kText, 0), "Customer name" + std::string(17, ' '));
    EXPECT_EQ(Field(f, 2, kTag, 0), std::string(30, ' '));
    // kRecord + kVisible is the first Visible entry of record 2. Entries here are two bytes wide,
    // so the second column's is at + 2 and At32 does not fit.
    EXPECT_EQ(Le16(f, kRecord + kVisible), -1);
    EXPECT_EQ(Le32(f, At32(2, kWidth, 0)), 1440);
    EXPECT_EQ(Le32(f, At32(2, kIndex, 0)), 2);
    EXPECT_EQ(Le32(f, At32(2, kPosition, 0)), 1);
    EXPECT_EQ(Field(f, 2, kKey, 1), "City" + std::string(26, ' '));
    EXPECT_EQ(Field(f, 2, kTag, 1), "t" + std::string(29, ' '));
    EXPECT_EQ(Le16(f, kRecord + kVisible + 2), 0);
    EXPECT_EQ(Le32(f, At32(2, kPosition, 1)), 7);
    EXPECT_EQ(Field(f, 2, kText, 2), "Zip code" + std::string(22, ' '));

    // Entries 3 to 50 are zero bytes in every array.
    Bytes rebuilt(kRecord, 0);
    std::copy(f.begin() + kRecord, f.end(), rebuilt.begin());
    for (auto [array, size] : std::vector<std::pair<size_t, size_t>>{
             {kPosition, 4}, {kKey, 30}, {kText, 30}, {kWidth, 4}, {kVisible, 2}, {kTag, 30}, {kIndex, 4}}) {
        // The three columns fill entries 0 to 2, so the check runs from the start of entry 3 to
        // the end of entry 50 in each array. For Position that is bytes 4 + 12 = 16 up to 207.
        for (size_t b = array + 3 * size; b < array + 51 * size; ++b) {
            ASSERT_EQ(rebuilt[b], 0) << "array at " << array << ", byte " << b;
        }
    }

    auto back = Load(1);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Count(), 3);
    // Columns come back in the order they were saved, although their Index values are 2, 1, 3:
    // neither Index nor Position sorts the collection.
    EXPECT_EQ(KeysOf(back), (std::vector<std::string>{"Name", "City", "Zip"}));
    // A number passed to Item counts from 1, so this is the column in entry 0 of the record.
    kx::Variant first(int32_t{1});
    auto c = back->Item(first);
    EXPECT_EQ(c->Text(), "Customer name");
    EXPECT_EQ(c->Tag(), "");
    EXPECT_EQ(c->Visible(), -1);
    EXPECT_EQ(c->Width(), 1440);
    EXPECT_EQ(c->Index(), 2);
    EXPECT_EQ(c->Position(), 1);
}

// Two fresh keys and a given one become keys 1, 2 and 9 in records 2, 3 and 4. The record comes
// from the records already named, not from the key, so key 9 leaves no gap in the file.
TEST_F(IniBrowserTest, KeysAndRecordsFollowTheDirectory) {
    auto cols = NumberedColumns(2);
    int32_t key = 0;
    EXPECT_EQ(Save(key, cols), 1);
    key = 0;
    EXPECT_EQ(Save(key, cols), 2);
    EXPECT_EQ(SaveUnder(9, cols), 9);
    Bytes before = File();
    EXPECT_EQ(before.size(), 4 * kRecord);
    EXPECT_EQ(Le32(before, 0), 3);
    EXPECT_EQ(Le32(before, At32(1, kIndex, 1)), 2);
    EXPECT_EQ(Le32(before, At32(1, kPosition, 1)), 3);
    EXPECT_EQ(Le32(before, At32(1, kIndex, 2)), 9);
    EXPECT_EQ(Le32(before, At32(1, kPosition, 2)), 4);

    // A save under a known key rewrites its record in place: five columns replace two without the
    // file growing, and key 9's record keeps its own two.
    EXPECT_EQ(SaveUnder(1, NumberedColumns(5)), 1);
    Bytes after = File();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + kRecord, before.begin())); // directory as it was
    EXPECT_EQ(Le32(after, CountAt(2)), 5);
    EXPECT_EQ(Load(1)->Count(), 5);
    EXPECT_EQ(Load(9)->Count(), 2);
}

TEST_F(IniBrowserTest, NewRecordGoesAfterTheHighestOneNamed) {
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> aEntries;
        int32_t nExpectedKey, nExpectedRecord;
    };
    // Key and record are each one above their own highest value, wherever that stands in the
    // directory. In the first row the highest key is 4 and the highest record 5, giving 5 and 6.
    // In the last row key 1 gives key 2, while record 0 is raised to 1 and gives record 2.
    const std::vector<Case> cases{
        {{{4, 5}, {2, 3}}, 5, 6},
        {{{-3, -7}}, 1, 2}, // nothing above 0 counts as record 1
        {{{1, 0}}, 2, 2},
    };
    for (const Case& c : cases) {
        kxtest::WriteBytes(m_sFile, FileWithDirectory(1, c.aEntries));
        int32_t key = 0;
        EXPECT_EQ(Save(key, NumberedColumns(1)), c.nExpectedKey);
        Bytes f = File();
        size_t at = c.aEntries.size();
        EXPECT_EQ(Le32(f, At32(1, kIndex, at)), c.nExpectedKey);
        EXPECT_EQ(Le32(f, At32(1, kPosition, at)), c.nExpectedRecord);
        // The file reaches to the end of the new record even where records named before it were
        // not there: record 6 makes it 6 * 5308 bytes, though it started with the directory alone.
        EXPECT_EQ(f.size(), static_cast<size_t>(c.nExpectedRecord) * kRecord);
    }
}

TEST_F(IniBrowserTest, GivenKeysAreStoredAsGivenNegativeOnesToo) {
    EXPECT_EQ(SaveUnder(7, NumberedColumns(1)), 7);
    EXPECT_EQ(SaveUnder(-4, NumberedColumns(2)), -4);
    Bytes f = File();
    EXPECT_EQ(Le32(f, At32(1, kIndex, 0)), 7);
    EXPECT_EQ(Le32(f, At32(1, kPosition, 0)), 2);
    EXPECT_EQ(Le32(f, At32(1, kIndex, 1)), -4);
    EXPECT_EQ(Le32(f, At32(1, kPosition, 1)), 3);
    EXPECT_EQ(Le32(f, CountAt(3)), 2);
    // The layout is in the file under -4, but a load takes keys of 0 and below to mean no layout,
    // so it cannot be loaded back.
    EXPECT_EQ(Load(-4), nullptr);
    EXPECT_EQ(Load(7)->Count(), 1);
}

// The directory is its entries 0 to Count - 1, searched in order: the first entry holding a
// key is its layout's, and entries beyond Count are neither found nor counted when a fresh
// key and record are chosen (the next entry goes over them).
TEST_F(IniBrowserTest, DirectoryIsSearchedInOrderUpToItsCount) {
    // Key 3 stands twice, for records 2 and 3, and the count of 2 leaves the third entry, key 5,
    // outside the directory.
    Bytes f = FileWithDirectory(3, {{3, 2}, {3, 3}, {5, 40}}, 2);
    PutLe32(f, CountAt(2), 1);
    PutField(f, 2, kKey, 0, "first");
    PutLe32(f, CountAt(3), 1);
    PutField(f, 3, kKey, 0, "second");
    kxtest::WriteBytes(m_sFile, f);
    EXPECT_EQ(KeysOf(Load(3)), (std::vector<std::string>{"first"}));
    EXPECT_EQ(Load(5), nullptr);

    EXPECT_EQ(SaveUnder(3, NumberedColumns(2)), 3);
    Bytes saved = File();
    EXPECT_TRUE(std::equal(f.begin(), f.begin() + kRecord, saved.begin())); // directory as it was
    EXPECT_EQ(Le32(saved, CountAt(2)), 2);
    // Record 3 belongs to the second entry of key 3. Its bytes must not change, which shows that
    // the save used the first entry as the load did.
    EXPECT_TRUE(std::equal(f.begin() + 2 * kRecord, f.end(), saved.begin() + 2 * kRecord)); // record 3 too

    int32_t key = 0;
    EXPECT_EQ(Save(key, NumberedColumns(1)), 4); // not 6: key 5 lies beyond the count
    // Key 5 is not found within the count either, so it is added as a new layout: entry 3, with
    // record 5 after the record 4 just taken.
    EXPECT_EQ(SaveUnder(5, NumberedColumns(3)), 5);
    Bytes after = File();
    EXPECT_EQ(Le32(after, 0), 4);
    EXPECT_EQ(Le32(after, At32(1, kIndex, 2)), 4);
    EXPECT_EQ(Le32(after, At32(1, kPosition, 2)), 4); // not 41: record 40 lies beyond the count
    EXPECT_EQ(Le32(after, At32(1, kIndex, 3)), 5);
    EXPECT_EQ(Le32(after, At32(1, kPosition, 3)), 5);
    EXPECT_EQ(after.size(), 5 * kRecord);
    EXPECT_EQ(Load(4)->Count(), 1);
    EXPECT_EQ(Load(5)->Count(), 3);
}

// Follows texts both ways: a save cuts them to 30 bytes and keeps a leading space, and a load then
// takes off the spaces at both ends. The result is not always what was saved, as " Key " comes
// back as "Key".
TEST_F(IniBrowserTest, TextsAreCutTrimmedAndKeptThroughTheCodePage) {
    std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    SaveUnder(1, Columns({{" Key ", forty, "Größe", 1, 1, -1, 1}, {"x", "日本", "", 2, 1, 5, 2}}));
    Bytes f = File();
    EXPECT_EQ(Field(f, 2, kText, 0), forty.substr(0, 30));
    EXPECT_EQ(Field(f, 2, kKey, 0), " Key " + std::string(25, ' '));
    // The literal is split before the "e", because a hex escape takes in every hex digit after it
    // and \xDFe would be one number. The five characters take one byte each in the code page,
    // hence 25 spaces of padding.
    EXPECT_EQ(Field(f, 2, kTag, 0), "Gr\xF6\xDF"
                                    "e" +
                                        std::string(25, ' ')); // Windows-1252
    // Neither of the two characters exists in Windows-1252, so each one becomes a single question
    // mark, not one for each of its UTF-8 bytes.
    EXPECT_EQ(Field(f, 2, kText, 1), "??" + std::string(28, ' '));
    auto back = Load(1);
    kx::Variant first(int32_t{1}), second(int32_t{2});
    EXPECT_EQ(back->Item(first)->Key(), "Key");
    EXPECT_EQ(back->Item(first)->Text(), forty.substr(0, 30));
    EXPECT_EQ(back->Item(first)->Tag(), "Größe");
    // Visible is kept as the number it is; 5 is not turned into -1.
    EXPECT_EQ(back->Item(second)->Visible(), 5);
}

TEST_F(IniBrowserTest, LoadTrimsOnlySpacesAndKeepsZeroBytes) {
    Bytes f = FileWithDirectory(2, {{1, 2}});
    PutLe32(f, CountAt(2), 2);
    PutField(f, 2, kKey, 0, "\tA");
    std::string zeros(30, '\0');
    // The second key is thirty zero bytes. It has to load as a text of 30 characters, since just
    // spaces count as padding; trimming zero bytes too would make it an empty key.
    for (size_t k = 0; k < 30; ++k) {
        f[kRecord + kKey + 30 + k] = 0;
    }
    PutField(f, 2, kText, 1, "  two words  ");
    kxtest::WriteBytes(m_sFile, f);
    auto back = Load(1);
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ(KeysOf(back), (std::vector<std::string>{"\tA", zeros}));
    kx::Variant second(int32_t{2});
    EXPECT_EQ(back->Item(second)->Text(), "two words");
}

TEST_F(IniBrowserTest, LoadGivesNoLayoutWhereThereIsNone) {
    Bytes f = FileWithDirectory(3, {{1, 2}, {5, 0}});
    PutLe32(f, CountAt(2), 1);
    kxtest::WriteBytes(m_sFile, f);
    kxtest::WriteBytes(m_oDir.File("empty.dat"), {});
    struct Case {
        std::string sFile;
        int32_t nKey;
    };
    // None of these is an error to a load, which answers with null: keys of 0 and below, an empty
    // name, a missing file, a key not in the directory, an entry naming record 0, a folder in
    // place of a file and a file without a byte in it.
    const std::vector<Case> cases{
        {m_sFile, 0},
        {m_sFile, -1},
        {"", 1},
        {m_oDir.File("missing.dat"), 1},
        {m_sFile, 3},
        {m_sFile, 5}, // names record 0
        {m_oDir.Path().string(), 1},
        {m_oDir.File("empty.dat"), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_oBrowser.LoadInfo(c.sFile, c.nKey), nullptr) << c.sFile << " " << c.nKey;
    }
    EXPECT_FALSE(std::filesystem::exists(m_oDir.File("missing.dat")));
    // The same file still gives its one real layout, so the nulls above come from the keys and
    // names asked for and not from a file that cannot be read.
    EXPECT_EQ(Load(1)->Count(), 1);
}

// A key that is in the directory gives a collection even when there are no columns in it, whereas
// a key that is not there gives null. Callers can tell the two apart.
TEST_F(IniBrowserTest, EmptyLayoutRecordGivesAnEmptyCollection) {
    // Record 9 would start at byte 8 * 5308 = 42464, while the file ends at 10616.
    Bytes f = FileWithDirectory(2, {{1, 2}, {3, 9}});
    kxtest::WriteBytes(m_sFile, f);
    for (int32_t key : {1, 3}) { // record 9 lies wholly past the end and reads as zero bytes
        auto cols = Load(key);
        ASSERT_TRUE(cols) << key;
        EXPECT_EQ(cols->Count(), 0) << key;
    }
}

// Keys are compared without regard to letter case. The later column is left out of the collection,
// so width 11 stays and 22 is lost.
TEST_F(IniBrowserTest, RepeatedKeysLoadAsTheFirstColumn) {
    Bytes f = FileWithDirectory(2, {{1, 2}});
    PutLe32(f, CountAt(2), 3);
    PutField(f, 2, kKey, 0, "Same");
    PutField(f, 2, kKey, 1, "SAME");
    PutField(f, 2, kKey, 2, "Other");
    PutLe32(f, At32(2, kWidth, 0), 11);
    PutLe32(f, At32(2, kWidth, 1), 22);
    kxtest::WriteBytes(m_sFile, f);
    auto cols = Load(1);
    EXPECT_EQ(KeysOf(cols), (std::vector<std::string>{"Same", "Other"}));
    kx::Variant first(int32_t{1});
    EXPECT_EQ(cols->Item(first)->Width(), 11);

    std::string thirty(30, 'k');
    // Both keys are 31 characters long and differ in the last one, which the field cuts off. The
    // record holds two columns with the same key, and the load gives back one.
    SaveUnder(2, Columns({{thirty + "1", "a", "", 1, 1, -1, 1}, {thirty + "2", "b", "", 2, 1, -1, 2}}));
    EXPECT_EQ(Le32(File(), CountAt(3)), 2);
    EXPECT_EQ(KeysOf(Load(2)), (std::vector<std::string>{thirty}));
}

TEST_F(IniBrowserTest, EmptyNameTouchesNothing) {
    // The key variable has to stay as given in both cases: with 0 no fresh key is handed out, and
    // 3 is not cleared.
    for (int32_t given : {0, 3}) {
        int32_t key = given;
        EXPECT_EQ(m_oBrowser.SaveInfo("", key, NumberedColumns(1)), 0);
        EXPECT_EQ(key, given);
    }
}

// With the last argument true, the name is a registry location whose value holds the file's name.
// If the lookup finds nothing, save and load act as they do for an empty name, without an error.
TEST_F(IniBrowserTest, FailedRegistryLookupIsAnEmptyName) {
    std::string location = "HKEY_CURRENT_USER\\Software\\KolvexTest\\NoSuchKey\\LayoutFile";
    kxtest::WriteBytes(m_sFile, FileWithDirectory(2, {{1, 2}}));
    int32_t key = 0;
    EXPECT_EQ(m_oBrowser.SaveInfo(location, key, NumberedColumns(1), true), 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(m_oBrowser.LoadInfo(location, 1, true), nullptr);
    EXPECT_EQ(m_oBrowser.LoadInfo(m_sFile, 1, true), nullptr); // a file name is no registry location
    EXPECT_FALSE(std::filesystem::exists(location));
}

TEST_F(IniBrowserTest, RelativeNameIsTakenFromTheCurrentDirectory) {
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(m_oDir.Path());
    int32_t key = 0;
    int32_t saved = m_oBrowser.SaveInfo("relative.dat", key, NumberedColumns(2));
    auto back = m_oBrowser.LoadInfo("relative.dat", saved);
    // Set back before the checks, because a failing ASSERT leaves the test at once and the current
    // directory belongs to the whole process, later tests included.
    std::filesystem::current_path(previous);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(std::filesystem::file_size(m_oDir.File("relative.dat")), 2 * kRecord);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count(), 2);
}

// A record has room for 51 columns. One too many has to be noticed before writing, or the layout
// already stored under the key would be lost along with the new one.
TEST_F(IniBrowserTest, FiftySecondColumnFailsBeforeTheFileIsTouched) {
    EXPECT_EQ(SaveUnder(1, NumberedColumns(51)), 1);
    EXPECT_EQ(Load(1)->Count(), 51);
    Bytes before = File();
    std::string description;
    EXPECT_EQ(ErrorOf([&] { SaveUnder(1, NumberedColumns(52)); }, &description), kx::rteSubscript);
    EXPECT_EQ(description, "Subscript out of range: a layout holds at most 51 columns, not 52");
    EXPECT_EQ(File(), before); // the old layout stays whole

    // Under key 0 or a new key, no entry is left pointing at an empty record.
    for (int32_t given : {0, 5}) {
        int32_t key = given;
        // Had the directory been written first, key 0 would now be a fresh key and the file would
        // hold an entry without columns. The unchanged variable and bytes rule out both.
        EXPECT_EQ(ErrorOf([&] { Save(key, NumberedColumns(52)); }), kx::rteSubscript);
        EXPECT_EQ(key, given);
        EXPECT_EQ(File(), before);
    }
}

// The directory has 51 entries, so with records 2 to 52 taken neither a fresh key nor a new given
// one fits. A key that is already there needs no new entry and can still be saved.
TEST_F(IniBrowserTest, FiftySecondLayoutFailsBeforeAnythingIsWritten) {
    std::vector<std::pair<int32_t, int32_t>> entries;
    for (int32_t i = 1; i <= 51; ++i) {
        entries.emplace_back(i, i + 1);
    }
    kxtest::WriteBytes(m_sFile, FileWithDirectory(52, entries));
    Bytes before = File();
    int32_t key = 0;
    EXPECT_EQ(ErrorOf([&] { Save(key, NumberedColumns(1)); }), kx::rteSubscript);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(ErrorOf([&] { SaveUnder(77, NumberedColumns(1)); }), kx::rteSubscript);
    EXPECT_EQ(File(), before);
    EXPECT_EQ(SaveUnder(51, NumberedColumns(3)), 51); // a key already there still saves
    EXPECT_EQ(Load(51)->Count(), 3);
}

TEST_F(IniBrowserTest, DamagedCountFailsAtEntryFiftyOne) {
    std::vector<std::pair<int32_t, int32_t>> entries{{1, 2}, {2, 3}};
    // The count says 60 where an array has 51 entries. Those after the second are zero, and the
    // search passes over them because no key asked for here is 0.
    Bytes f = FileWithDirectory(3, entries, 60);
    PutLe32(f, CountAt(3), 52);
    kxtest::WriteBytes(m_sFile, f);
    EXPECT_EQ(Load(1)->Count(), 0);                          // found before entry 51
    EXPECT_EQ(ErrorOf([&] { Load(99); }), kx::rteSubscript); // searched up to entry 51
    EXPECT_EQ(ErrorOf([&] { Load(2); }), kx::rteSubscript);  // layout count 52
    EXPECT_EQ(ErrorOf([&] { SaveUnder(99, NumberedColumns(1)); }), kx::rteSubscript);
    int32_t key = 0;
    EXPECT_EQ(ErrorOf([&] { Save(key, NumberedColumns(1)); }), kx::rteSubscript);
    EXPECT_EQ(File(), f);
}

// The fresh key would be one above INT32_MAX. The save has to fail with an overflow: a wrapped key
// would be negative, and a load would not find it.
TEST_F(IniBrowserTest, HighestNumbersOverflowInsteadOfWrapping) {
    kxtest::WriteBytes(m_sFile, FileWithDirectory(1, {{INT32_MAX, 2}}));
    int32_t key = 0;
    EXPECT_EQ(ErrorOf([&] { Save(key, NumberedColumns(1)); }), kx::rteOverflow);
    EXPECT_EQ(File(), FileWithDirectory(1, {{INT32_MAX, 2}}));
}

// Damaged files, built byte by byte: each operation fails with its error, names the file
// and leaves it exactly as it was.
TEST_F(IniBrowserTest, DamagedFilesFailAndStayAsTheyWere) {
    std::vector<std::pair<int32_t, int32_t>> full;
    for (int32_t i = 1; i <= 51; ++i) {
        full.emplace_back(i, i + 1);
    }
    Bytes negativeLayout = FileWithDirectory(2, {{1, 2}});
    PutLe32(negativeLayout, CountAt(2), -1);
    Bytes longLayout = FileWithDirectory(2, {{1, 2}});
    PutLe32(longLayout, CountAt(2), 52);
    Bytes negativeDirectory = FileWithDirectory(2, {{1, 2}});
    // Patched in here because FileWithDirectory takes a negative count to mean the number of
    // entries given.
    PutLe32(negativeDirectory, CountAt(1), -5);
    enum EOp { opLoad, opSave };
    struct Case {
        const char* sWhat;
        Bytes aFile;
        EOp eOp;
        int32_t nKey;
        int32_t nError;
        std::string sMessage; // part of the description, after the file's name
    };
    const std::string kRecord1 = "directory entry 0 (key 1) names record 1, the directory itself";
    const std::string kDamagedCount = "the directory counts -5 layouts, a damaged count";
    // A record number that cannot hold a layout gives error 63, and a count out of range or a full
    // directory gives 9. Records 1 and 53 stop a save under a fresh key too, although their
    // entries are not the one being saved. A fresh key beside a negative record is left out, since
    // NewRecordGoesAfterTheHighestOneNamed has that save succeed.
    const std::vector<Case> cases{
        {"entry naming the directory", FileWithDirectory(2, {{1, 1}}), opLoad, 1, 63, kRecord1},
        {"entry naming the directory", FileWithDirectory(2, {{1, 1}}), opSave, 1, 63, kRecord1},
        {"entry naming the directory", FileWithDirectory(2, {{1, 1}}), opSave, 0, 63, kRecord1},
        {"entry naming the directory", FileWithDirectory(2, {{1, 1}}), opSave, 7, 63, kRecord1},
        {"record above 52", FileWithDirectory(2, {{1, 2}, {2, 53}}), opLoad, 2, 63,
         "directory entry 1 (key 2) names record 53, but layouts are in records 2 to 52"},
        {"record above 52, a fresh key", FileWithDirectory(2, {{1, 2}, {2, 53}}), opSave, 0, 63,
         "directory entry 1 (key 2) names record 53"},
        {"record far above 52, a new key", FileWithDirectory(2, {{1, 2000000000}}), opSave, 3, 63,
         "names record 2000000000"},
        {"negative record", FileWithDirectory(2, {{1, -2}}), opLoad, 1, 63, "names record -2"},
        {"negative record", FileWithDirectory(2, {{1, -2}}), opSave, 1, 63, "names record -2"},
        {"negative directory count", negativeDirectory, opLoad, 1, 9, kDamagedCount},
        {"negative directory count", negativeDirectory, opSave, 0, 9, kDamagedCount},
        {"negative directory count", negativeDirectory, opSave, 4, 9, kDamagedCount},
        {"directory count 60", FileWithDirectory(3, {{1, 2}, {2, 3}}, 60), opSave, 0, 9,
         "the directory counts 60 layouts"},
        {"negative column count", negativeLayout, opLoad, 1, 9,
         "record 2 (key 1) counts -1 columns, a damaged count (a layout holds 0 to 51 columns)"},
        {"column count 52", longLayout, opLoad, 1, 9, "record 2 (key 1) counts 52 columns"},
        {"52nd layout", FileWithDirectory(52, full), opSave, 0, 9,
         "the file holds 51 layouts, the most a layout file holds"},
        {"52nd layout", FileWithDirectory(52, full), opSave, 77, 9, "the file holds 51 layouts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sWhat) + (c.eOp == opLoad ? ", load " : ", save ") + std::to_string(c.nKey));
        kxtest::WriteBytes(m_sFile, c.aFile);
        const std::string before = kxtest::FileDigest(m_sFile);
        std::string description;
        int32_t key = c.nKey;
        // Both arms are cast to void because a conditional needs a common type, and a load gives a
        // pointer where a save gives a number.
        EXPECT_EQ(ErrorOf([&] { c.eOp == opLoad ? (void)Load(key) : (void)Save(key, NumberedColumns(2)); },
                          &description),
                  c.nError);
        // rfind with position 0 finds the text only at the very start, so the description has to
        // begin with the error's own text and the file's name.
        EXPECT_EQ(description.rfind(kx::RunTimeErrorText(c.nError) + ": '" + m_sFile + "': ", 0), 0u)
            << description;
        EXPECT_NE(description.find(c.sMessage), std::string::npos) << description;
        EXPECT_EQ(key, c.nKey);
        EXPECT_EQ(kxtest::FileDigest(m_sFile), before);
    }
}

// One flipped bit in the directory of a file holding three layouts (byte 8, bit 0: key 2's
// record 3 becomes 2) makes two keys name one record. Every operation reaching either key
// fails, naming the file, both keys and the record, and writes nothing; key 3 and a fresh
// key still load and save, and leave the damaged layouts' records alone.
TEST_F(IniBrowserTest, TwoEntriesNamingOneRecordAreDamage) {
    // The saves take keys 1 to 3 in records 2 to 4, and key i gets i columns.
    for (int32_t i = 1; i <= 3; ++i) {
        int32_t key = 0;
        ASSERT_EQ(Save(key, NumberedColumns(i)), i);
    }
    Bytes flipped = File();
    ASSERT_EQ(Le32(flipped, At32(1, kPosition, 1)), 3);
    flipped[8] ^= 0x01;
    kxtest::WriteBytes(m_sFile, flipped);
    const std::string both =
        "directory entries 0 (key 1) and 1 (key 2) both name record 2, which holds one layout";
    for (int32_t key : {1, 2}) {
        SCOPED_TRACE(key);
        std::string description;
        EXPECT_EQ(ErrorOf([&] { Load(key); }, &description), kx::rteBadRecordNumber);
        EXPECT_EQ(description, "Bad record number: '" + m_sFile + "': " + both);
        EXPECT_EQ(ErrorOf([&] { SaveUnder(key, NumberedColumns(5)); }, &description), kx::rteBadRecordNumber);
        EXPECT_EQ(description, "Bad record number: '" + m_sFile + "': " + both);
        EXPECT_EQ(File(), flipped);
    }
    // Key 3 has record 4 to itself, so the clash between the other two does not stop it. The fresh
    // key after it becomes 4 in record 5, which makes the file 5 records long.
    EXPECT_EQ(Load(3)->Count(), 3);
    EXPECT_EQ(SaveUnder(3, NumberedColumns(4)), 3);
    int32_t fresh = 0;
    EXPECT_EQ(Save(fresh, NumberedColumns(2)), 4);
    const Bytes after = File();
    ASSERT_EQ(after.size(), 5 * kRecord);
    // Compares records 2 and 3: the one named twice and the one that no entry names any more,
    // which still holds key 2's columns.
    EXPECT_TRUE(std::equal(flipped.begin() + kRecord, flipped.begin() + 3 * kRecord, after.begin() + kRecord));
    EXPECT_EQ(Le32(after, At32(1, kPosition, 1)), 2); // the damage stays for the user to see
    EXPECT_EQ(Load(4)->Count(), 2);
}

// A file that is not a whole number of records (a write a full disk stopped): a directory or
// a layout record that the end cuts short fails with 62, naming the file and the record, and
// so does a new layout that would go after such a record; a record wholly past the end
// still reads as an empty layout. A save under the cut record's own key writes it whole.
TEST_F(IniBrowserTest, ARecordCutShortByTheFilesEndIsDamage) {
    // Two whole records and 1000 bytes of the third. Key 2 owns the cut record, key 1 lies before
    // it, and key 5 names record 9, which is wholly past the end.
    Bytes cutLayout = FileWithDirectory(3, {{1, 2}, {2, 3}, {5, 9}});
    cutLayout.resize(2 * kRecord + 1000);
    const std::string cut3 = "record 3 (key 2) is cut short by the file's end: the file holds 1000 of its 5308 bytes";
    const std::string cutDirectory = "the directory (record 1) is cut short by the file's end: the file holds 100 of";
    Bytes cutDirectoryFile = FileWithDirectory(1, {{1, 2}});
    cutDirectoryFile.resize(100);
    enum EOp { opLoad, opSave };
    // aFile is a reference, so the byte vectors must be declared before the cases and outlive
    // them. An empty sMessage marks a load that has to succeed, and nColumns is read just for
    // those.
    struct Case {
        const char* sWhat;
        const Bytes& aFile;
        EOp eOp;
        int32_t nKey;
        std::string sMessage; // empty: no error
        int32_t nColumns = -1; // for a load without error
    };
    // A save past the cut record has to fail, because writing there would lengthen the file over
    // it: its missing bytes would read as zeros and the damage could no longer be seen. This holds
    // for a fresh key, for new key 7 and for key 5, whose own record is not damaged.
    const Case cases[] = {
        {"cut layout: its load", cutLayout, opLoad, 2, cut3},
        {"cut layout: a fresh key after it", cutLayout, opSave, 0, cut3},
        {"cut layout: a new key after it", cutLayout, opSave, 7, cut3},
        {"cut layout: a key whose record lies past it", cutLayout, opSave, 5, cut3},
        {"cut layout: another key loads", cutLayout, opLoad, 1, "", 0},
        {"cut layout: a record wholly past the end", cutLayout, opLoad, 5, "", 0},
        {"cut directory: load", cutDirectoryFile, opLoad, 1, cutDirectory},
        {"cut directory: save", cutDirectoryFile, opSave, 1, cutDirectory},
        {"cut directory: a fresh key", cutDirectoryFile, opSave, 0, cutDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWhat);
        kxtest::WriteBytes(m_sFile, c.aFile);
        std::string description;
        int32_t key = c.nKey;
        std::shared_ptr<LColumns> loaded;
        const int32_t got = ErrorOf(
            [&] { c.eOp == opLoad ? (void)(loaded = Load(key)) : (void)Save(key, NumberedColumns(2)); },
            &description);
        // ErrorOf gives 0 when the call throws nothing.
        if (c.sMessage.empty()) {
            EXPECT_EQ(got, 0) << description;
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->Count(), c.nColumns);
        } else {
            EXPECT_EQ(got, kx::rteInputPastEnd);
            EXPECT_EQ(description.rfind("Input past end of file: '" + m_sFile + "': " + c.sMessage, 0), 0u)
                << description;
        }
        EXPECT_EQ(key, c.nKey);
        EXPECT_EQ(File(), c.aFile);
    }
    kxtest::WriteBytes(m_sFile, cutLayout);
    // This save supplies all 5308 bytes of record 3 itself, so nothing of the cut one is needed,
    // and the file ends on a record boundary again.
    EXPECT_EQ(SaveUnder(2, NumberedColumns(3)), 2);
    EXPECT_EQ(File().size(), 3 * kRecord);
    EXPECT_EQ(Load(2)->Count(), 3);
}

// What the format tolerates still works: an entry found before a damaged count reaches
// entry 51, and records past the end.
TEST_F(IniBrowserTest, ToleratedOdditiesStillLoadAndSave) {
    kxtest::WriteBytes(m_sFile, FileWithDirectory(3, {{1, 2}, {2, 3}}, 60));
    EXPECT_EQ(Load(1)->Count(), 0);
    EXPECT_EQ(SaveUnder(2, NumberedColumns(2)), 2);
    EXPECT_EQ(Load(2)->Count(), 2);

    // Record 52 is the highest a layout may have. Saving it lengthens the file from one record to
    // 52, and record 51, until then past the end, becomes part of the gap that reads as zero bytes
    // and still loads as an empty layout.
    kxtest::WriteBytes(m_sFile, FileWithDirectory(1, {{1, 52}, {2, 51}}));
    EXPECT_EQ(Load(1)->Count(), 0);
    EXPECT_EQ(SaveUnder(1, NumberedColumns(3)), 1);
    EXPECT_EQ(Load(1)->Count(), 3);
    EXPECT_EQ(Load(2)->Count(), 0);
    EXPECT_EQ(File().size(), 52 * kRecord);
}

TEST_F(IniBrowserTest, NegativeRecordNumberIsBadRecordNumber) {
    kxtest::WriteBytes(m_sFile, FileWithDirectory(1, {{1, -2}}));
    EXPECT_EQ(ErrorOf([&] { Load(1); }), kx::rteBadRecordNumber);
    EXPECT_EQ(ErrorOf([&] { SaveUnder(1, NumberedColumns(1)); }), kx::rteBadRecordNumber);
}

// An entry naming record 0 has no place for a layout. The save returns 0 without an error and
// writes nothing, matching the load, which gives null for such an entry.
TEST_F(IniBrowserTest, EntryNamingRecordZeroSavesNothing) {
    kxtest::WriteBytes(m_sFile, FileWithDirectory(1, {{4, 0}}));
    EXPECT_EQ(SaveUnder(4, NumberedColumns(1)), 0);
    EXPECT_EQ(File(), FileWithDirectory(1, {{4, 0}}));
}

TEST_F(IniBrowserTest, DirectoryIsWrittenBackExactlyAsRead) {
    Bytes f = FileWithDirectory(2, {{1, 2}});
    // Fills bytes 208 to 5103, leaving the count, the record numbers before them and the keys
    // after them valid. A save has to carry these bytes along untouched though it has no use for
    // them.
    for (size_t b = kKey; b < kRecord; ++b) {
        if (b < kIndex) {
            f[b] = static_cast<unsigned char>(b * 7 + 3); // junk in the arrays without meaning
        }
    }
    f[kVisible] = 0x81;
    kxtest::WriteBytes(m_sFile, f);
    EXPECT_EQ(SaveUnder(8, NumberedColumns(1)), 8);
    // Adding key 8 may change three numbers in the directory: the count, the new key and its
    // record, 3.
    Bytes expected = f;
    PutLe32(expected, 0, 2);
    PutLe32(expected, At32(1, kIndex, 1), 8);
    PutLe32(expected, At32(1, kPosition, 1), 3);
    Bytes after = File();
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + kRecord, after.begin()));
}

TEST_F(IniBrowserTest, NoCollectionIsRefusedBeforeTheFileIsTouched) {
    int32_t key = 0;
    EXPECT_EQ(ErrorOf([&] { Save(key, nullptr); }), kx::rteObjectNotSet);
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(std::filesystem::exists(m_sFile));
}

// Puts counting and failing functions in place of the system's file calls, to show that a failed
// write comes out as its own error, that the files opened are closed again and that the journal
// completes the save.
TEST_F(IniBrowserTest, FileSystemErrorsPassThroughAndTheFileIsClosed) {
    int opens = 0, closes = 0, writes = 0;
    kx::files::FileCalls calls = kx::files::FileCalls::System();
    calls.Open = [&](const char* p, int fl, mode_t m) {
        int fd = ::open(p, fl, m);
        // Counts successful opens alone, since a failed one gives nothing to close and the two
        // totals have to match.
        opens += fd >= 0 ? 1 : 0;
        return fd;
    };
    calls.Close = [&](int fd) {
        ++closes;
        return ::close(fd);
    };
    calls.PWrite = [&](int fd, const void* b, size_t n, off_t o) -> ssize_t {
        // The first write is the journal and goes through. Failing the second leaves a whole
        // journal beside a layout file that has not been changed yet.
        if (++writes == 2) { // the directory in the file, after the journal
            errno = ENOSPC;
            return -1;
        }
        return ::pwrite(fd, b, n, o);
    };
    {
        // The replaced calls last until the end of this block, so the load after it runs on the
        // real ones. They capture the counters by reference, which is why those are declared
        // outside.
        kx::files::ScopedFileCalls scoped(calls);
        int32_t key = 0;
        EXPECT_EQ(ErrorOf([&] { Save(key, NumberedColumns(2)); }), kx::rteDiskFull);
        // The fresh key is already in the caller's variable when the disk fails, and it stays
        // right: once the journal is applied, the layout is found under key 1.
        EXPECT_EQ(key, 1);
        EXPECT_EQ(opens, 2); // the file and its journal
        EXPECT_EQ(closes, 2);
        EXPECT_EQ(
            ErrorOf([&] { m_oBrowser.SaveInfo(m_oDir.File("no/folder.dat"), key, NumberedColumns(1)); }),
            kx::rtePathNotFound);
    }
    // The journal was whole, so the next opener finishes the save.
    EXPECT_EQ(Load(1)->Count(), 2);
    // A normal save works again after the recovery, and the journal must be gone afterwards.
    EXPECT_EQ(SaveUnder(1, NumberedColumns(3)), 1);
    EXPECT_FALSE(std::filesystem::exists(m_sFile + "-journal"));
    EXPECT_EQ(Load(1)->Count(), 3);
}

TEST_F(IniBrowserTest, LateBoundCallsUpdateTheKeyVariable) {
    auto browser = std::make_shared<IniBrowser>();
    EXPECT_EQ(browser->TypeName(), "IniBrowser");
    // The arguments stay in a named vector because Invoke writes the fresh key back into its
    // second element, just as SaveInfo does with its reference parameter.
    std::vector<kx::Variant> save{kx::Variant(m_sFile), kx::Variant(int32_t{0}),
                                  kx::Variant(NumberedColumns(3))};
    EXPECT_EQ(browser->Invoke("SaveInfo", kx::ECallKind::ckMethod, save), kx::Variant(int32_t{1}));
    EXPECT_EQ(save[1], kx::Variant(int32_t{1}));
    // The member name is given in lower case on purpose: late-bound names are found whatever their
    // letter case.
    kx::Variant loaded = kx::CallMethod(browser, "loadinfo", {kx::Variant(m_sFile), kx::Variant(int32_t{1})});
    ASSERT_TRUE(loaded.ToObjectOf<LColumns>());
    EXPECT_EQ(loaded.ToObjectOf<LColumns>()->Count(), 3);
    EXPECT_TRUE(kx::CallMethod(browser, "LoadInfo",
                               {kx::Variant(m_sFile), kx::Variant(int32_t{2}), kx::Variant(false)})
                    .IsNothing());
    // The key is a required argument, so leaving it out is an error of its own, distinct from the
    // one below for a name that is no member.
    EXPECT_EQ(ErrorOf([&] { kx::CallMethod(browser, "LoadInfo", {kx::Variant(m_sFile)}); }),
              kx::rteWrongArguments);
    EXPECT_EQ(ErrorOf([&] { kx::CallMethod(browser, "CreateFileKey", {kx::Variant(m_sFile)}); }),
              kx::rteNoSuchMember);
}

// The optional last argument of both calls, given late-bound: true takes the name for a
// registry location and works on the file its value names; left out, it is false.
TEST_F(IniBrowserTest, LateBoundPathFromRegUsesTheFileTheRegistryNames) {
    // Goes into the registry database that SetUp placed in the test's folder.
    ASSERT_TRUE(kolvex::Registry().UpdateKey(kx::registry::HKEY_CURRENT_USER, "Software\\KolvexTest",
                                             "Layouts", m_sFile));
    const std::string location = "HKEY_CURRENT_USER\\Software\\KolvexTest\\Layouts";
    auto browser = std::make_shared<IniBrowser>();
    std::vector<kx::Variant> save{kx::Variant(location), kx::Variant(int32_t{0}),
                                  kx::Variant(NumberedColumns(2)), kx::Variant(true)};
    EXPECT_EQ(browser->Invoke("SaveInfo", kx::ECallKind::ckMethod, save), kx::Variant(int32_t{1}));
    EXPECT_EQ(save[1], kx::Variant(int32_t{1}));
    EXPECT_EQ(File().size(), 2 * kRecord);
    kx::Variant loaded = kx::CallMethod(browser, "LoadInfo",
                                        {kx::Variant(location), kx::Variant(int32_t{1}), kx::Variant(true)});
    ASSERT_TRUE(loaded.ToObjectOf<LColumns>());
    EXPECT_EQ(loaded.ToObjectOf<LColumns>()->Count(), 2);
    // Without the flag the same text is taken for a file name. No such file exists, so the load
    // gives nothing.
    EXPECT_TRUE(
        kx::CallMethod(browser, "LoadInfo", {kx::Variant(location), kx::Variant(int32_t{1})}).IsNothing());
    EXPECT_FALSE(std::filesystem::exists(location));
}

// Two processes saving under fresh keys into one file lose nothing: every key is in the
// directory once, each with its own record holding the layout of the process that saved it.
TEST_F(IniBrowserTest, ConcurrentSaversKeepEveryEntry) {
    constexpr int kChildren = 2, kSaves = 25; // 50 layouts: the directory holds 51
    // Serves as a starting gate. Nothing is written to it: a child's read returns when the last
    // copy of the write end is closed, so each child closes its own copy first and the parent
    // closes its one after both forks.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            char go = 0;
            ssize_t ignored = ::read(start[0], &go, 1); // both children start together
            (void)ignored;
            // The child reports through its exit status: 1 for a wrong key, 2 for an exception,
            // which must not escape into its copy of the test runner. It leaves by _exit, so that
            // no destructors run on the fixture it shares in name with the parent.
            int status = 0;
            try {
                IniBrowser browser;
                for (int s = 0; s < kSaves; ++s) {
                    int32_t key = 0;
                    // Child 0 saves one column and child 1 two, and the first column's tag names
                    // the child. A record mixing the two processes' bytes would show as a tag and
                    // a count that do not belong together.
                    auto cols = NumberedColumns(1 + c);
                    kx::Variant first(int32_t{1});
                    cols->Item(first)->SetTag("child" + std::to_string(c) + " key");
                    if (browser.SaveInfo(m_sFile, key, cols) != key || key <= 0) {
                        status = 1;
                    }
                }
            } catch (...) {
                status = 2;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_TRUE(kxtest::WaitChild(pid, &status, "a writing child"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Bytes f = File();
    int32_t count = Le32(f, 0);
    ASSERT_EQ(count, kChildren * kSaves);
    // Sets drop repeats, so sizes equal to the count prove that no key and no record was given out
    // twice.
    std::set<int32_t> keys, records;
    for (int32_t i = 0; i < count; ++i) {
        keys.insert(Le32(f, At32(1, kIndex, static_cast<size_t>(i))));
        records.insert(Le32(f, At32(1, kPosition, static_cast<size_t>(i))));
    }
    EXPECT_EQ(keys.size(), static_cast<size_t>(count));
    EXPECT_EQ(records.size(), static_cast<size_t>(count));
    // 50 layouts and the directory make 51 records, with no gap left by a save that lost a race.
    EXPECT_EQ(f.size(), static_cast<size_t>(count + 1) * kRecord);
    int perChild[kChildren] = {};
    for (int32_t key : keys) {
        auto cols = Load(key);
        ASSERT_TRUE(cols);
        ASSERT_GE(cols->Count(), 1);
        kx::Variant first(int32_t{1});
        std::string tag = cols->Item(first)->Tag();
        // An unknown tag gives -1, and the check after it ends the test before that could be used
        // as an index into perChild.
        int child = tag == "child0 key" ? 0 : tag == "child1 key" ? 1 : -1;
        ASSERT_GE(child, 0) << tag;
        EXPECT_EQ(cols->Count(), 1 + child);
        ++perChild[child];
    }
    EXPECT_EQ(perChild[0], kSaves);
    EXPECT_EQ(perChild[1], kSaves);
}

TEST_F(IniBrowserTest, ResetEmptiesOneLayoutAndKeepsItsKeyAndEveryOtherLayout) {
    SaveUnder(3, NumberedColumns(4));
    SaveUnder(7, NumberedColumns(2));
    const Bytes before = File();
    // Key 3 was saved first and has record 2; key 7 has record 3. The comparisons below therefore
    // expect a change in the second record alone.
    ASSERT_TRUE(m_oBrowser.ResetInfo(m_sFile, 3));
    const Bytes after = File();
    // The directory and the other layout's record byte for byte; the reset one as a save of
    // no columns writes it, which loads as an empty layout (no layout for the add-on).
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + kRecord, after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + 2 * kRecord, before.end(), after.begin() + 2 * kRecord));
    const auto empty = IniBrowser::RecordFromColumns(LColumns());
    EXPECT_TRUE(std::equal(empty.Bytes().begin(), empty.Bytes().end(), after.begin() + kRecord));
    EXPECT_EQ(Load(3)->Count(), 0);
    EXPECT_EQ(KeysOf(Load(7)), (std::vector<std::string>{"k1", "k2"}));
    // The key stays taken: a fresh key is not one a form may still hold.
    int32_t fresh = 0;
    // The highest key in the directory is 7, so the fresh one is 8.
    EXPECT_EQ(Save(fresh, NumberedColumns(1)), 8);
    // Saved under again, the key's record takes the layout.
    SaveUnder(3, NumberedColumns(1));
    EXPECT_EQ(KeysOf(Load(3)), (std::vector<std::string>{"k1"}));
}

// A missing file, a key not in the directory, key 0 and an empty name all give false without an
// error, and none of them writes.
TEST_F(IniBrowserTest, ResetWithoutALayoutChangesNothing) {
    EXPECT_FALSE(m_oBrowser.ResetInfo(m_sFile, 1));
    EXPECT_FALSE(std::filesystem::exists(m_sFile)); // no file is made
    SaveUnder(2, NumberedColumns(2));
    const Bytes before = File();
    EXPECT_FALSE(m_oBrowser.ResetInfo(m_sFile, 5));
    EXPECT_FALSE(m_oBrowser.ResetInfo(m_sFile, 0));
    EXPECT_FALSE(m_oBrowser.ResetInfo("", 2));
    EXPECT_EQ(File(), before);
}

TEST_F(IniBrowserTest, ResetRefusesADamagedFileAndLeavesIt) {
    // Key 1 is in the first two files, where its own entry is the damaged one. In the third it is
    // missing, so the search runs into the end of the 51 entries before it can answer that there
    // is no such layout.
    const std::vector<Bytes> damaged{
        FileWithDirectory(3, {{1, 2}, {2, 2}}), // two entries naming one record
        FileWithDirectory(3, {{1, 60}}),        // a record no layout can be in
        FileWithDirectory(3, {{9, 2}}, 99),     // a damaged count, searched to its end
    };
    for (const Bytes& bytes : damaged) {
        kxtest::WriteBytes(m_sFile, bytes);
        EXPECT_NE(ErrorOf([&] { m_oBrowser.ResetInfo(m_sFile, 1); }), 0);
        EXPECT_EQ(File(), bytes);
    }
    // A layout the file's end cuts short, before the one to reset.
    Bytes cut = FileWithDirectory(3, {{1, 3}, {2, 2}});
    cut.resize(kRecord + 100);
    kxtest::WriteBytes(m_sFile, cut);
    EXPECT_EQ(ErrorOf([&] { m_oBrowser.ResetInfo(m_sFile, 1); }), kx::rteInputPastEnd);
    EXPECT_EQ(File(), cut);
}

// Every column of a load lives as long as its own last reference, whichever load, thread or
// collection let go of the others first.
TEST_F(IniBrowserTest, LoadedColumnsOutliveTheirCollectionAndEachOther) {
    int32_t big = 0, small = 0;
    Save(big, NumberedColumns(51));
    Save(small, NumberedColumns(2));
    std::vector<std::shared_ptr<LColumn>> kept;
    // Rounds 0 and 2 load the 51 columns and round 1 the two. Each adds its first and last column
    // to kept, so 1 and 5 are "Column 51" and 3 is "k2", while the collection they came from goes
    // away at the end of the round.
    for (int32_t round = 0; round < 3; ++round) {
        auto cols = Load(round == 1 ? small : big);
        kx::Variant first(int32_t{1}), last(cols->Count());
        kept.push_back(cols->Item(first));
        kept.push_back(cols->Item(last));
    }
    // A further load while the kept columns are still held: it must not disturb them, as the
    // checks on kept show.
    auto again = Load(big);
    ASSERT_EQ(kept.size(), 6u);
    EXPECT_EQ(kept[1]->Text(), "Column 51");
    EXPECT_EQ(kept[3]->Key(), "k2");
    // Drops a column from a big load and one from the small load on another thread. The join comes
    // before the next read of kept, so the vector itself is not used by two threads at once.
    std::thread other([&kept] {
        kept[0].reset();
        kept[3].reset();
    });
    other.join();
    EXPECT_EQ(kept[5]->Text(), "Column 51");
    again.reset();
    kept.clear();
    EXPECT_EQ(KeysOf(Load(small)), (std::vector<std::string>{"k1", "k2"}));
}

// Texts of every length a field holds, with spaces at either end or inside, load trimmed of
// the outer ones only.
TEST(IniBrowserFields, EveryLengthIsTrimmedAtBothEndsOnly) {
    // Five shapes for each length from 1 to 30 make 150 texts: solid, a space in front, a space
    // behind, spaces inside and nothing but spaces.
    std::vector<std::string> texts;
    for (size_t n = 1; n <= 30; ++n) {
        texts.push_back(std::string(n, 'x'));
        texts.push_back(" " + std::string(n - 1, 'x'));
        texts.push_back(std::string(n - 1, 'y') + " ");
        // A single character has no inside, so length 1 falls back to one space; n - 2 would wrap
        // around there.
        texts.push_back(n < 2 ? std::string(" ") : "a" + std::string(n - 2, ' ') + "b");
        texts.push_back(std::string(n, ' '));
    }
    // Works out the expected text apart from the tested code. A text of spaces alone has no first
    // character to start from and becomes empty.
    auto trimmed = [](const std::string& p_s) {
        const size_t first = p_s.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : p_s.substr(first, p_s.find_last_not_of(' ') - first + 1);
    };
    // A record holds 51 columns, so the 150 texts go through in batches of 51, 51 and 48.
    for (size_t from = 0; from < texts.size(); from += 51) {
        kolvex::TLayoutRecord record;
        const size_t count = std::min<size_t>(51, texts.size() - from);
        record.SetCount(static_cast<int32_t>(count));
        for (size_t i = 0; i < count; ++i) {
            const std::string& t = texts[from + i];
            const auto e = static_cast<int32_t>(i);
            // The same text is padded behind in Text and in front in Tag, so each one is tried
            // against both edges of the field. No text is longer than 30, which keeps the padding
            // length from going below zero.
            record.SetText(e, t + std::string(30 - t.size(), ' '));
            record.SetTag(e, std::string(30 - t.size(), ' ') + t);
            // Each key is the text's own number, because a repeated key would be left out of the
            // collection and shift the columns against the texts they are compared with.
            record.SetKey(e, std::to_string(from + i) + std::string(30 - std::to_string(from + i).size(), ' '));
        }
        auto cols = IniBrowser::ColumnsFromRecord(record);
        ASSERT_EQ(cols->Count(), static_cast<int32_t>(count));
        size_t i = from;
        for (const auto& c : *cols) {
            EXPECT_EQ(c->Text(), trimmed(texts[i])) << "text '" << texts[i] << "'";
            EXPECT_EQ(c->Tag(), trimmed(texts[i])) << "tag '" << texts[i] << "'";
            ++i;
        }
    }
}
