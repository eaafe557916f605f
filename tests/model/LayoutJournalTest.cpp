// A layout file's journal that passes its checksum but names a record no layout file has
// (made so on purpose): refused as damage by loads and saves, which leave the file and the
// journal as they were, instead of replaying it into a file of terabytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "model/IniBrowser.h"
#include "model/LColumns.h"
#include "tests/addon/LayoutFile.h"
#include "tests/support/TestSupport.h"

using kolvex::IniBrowser;

namespace {

constexpr size_t kRecord = 5308;

void AppendLe32(std::vector<unsigned char>& p_a, uint32_t p_n) {
    for (int k = 0; k < 4; ++k) {
        p_a.push_back(static_cast<unsigned char>(p_n >> (8 * k)));
    }
}

// A whole journal of one zero-filled record: magic, record length, one record, its number
// and bytes, the XXH3 hash of all that.
std::vector<unsigned char> JournalOfRecord(int32_t p_nRecord) {
    std::vector<unsigned char> j{'K', 'X', 'J', 'R', 'N', 'L', '0', '1'};
    AppendLe32(j, kRecord);
    AppendLe32(j, 1);
    AppendLe32(j, static_cast<uint32_t>(p_nRecord));
    j.insert(j.end(), kRecord, 0);
    const XXH64_hash_t hash = XXH3_64bits(j.data(), j.size());
    AppendLe32(j, static_cast<uint32_t>(hash));
    AppendLe32(j, static_cast<uint32_t>(hash >> 32));
    return j;
}

std::shared_ptr<kolvex::LColumns> OneColumn() {
    auto cols = std::make_shared<kolvex::LColumns>();
    auto col = std::make_shared<kolvex::LColumn>();
    col->SetKey("Name");
    cols->Add(col);
    return cols;
}

} // namespace

TEST(LayoutJournal, AJournalNamingARecordPastTheLastIsDamage) {
    for (const int32_t record : {53, 1000000, 2147483647}) {
        kxtest::TempDir dir;
        const std::string file = (dir.Path() / "layout.dat").string();
        IniBrowser browser;
        int32_t key = 0;
        ASSERT_EQ(browser.SaveInfo(file, key, OneColumn()), 1);
        const std::vector<unsigned char> before = kxtest::ReadBytes(file);
        const std::vector<unsigned char> journal = JournalOfRecord(record);
        kxtest::WriteBytes(file + "-journal", journal);

        std::string why;
        EXPECT_EQ(kxtest::ErrorOf([&] { browser.LoadInfo(file, 1); }, &why), 63) << record;
        EXPECT_NE(why.find(file + "-journal"), std::string::npos) << why;
        EXPECT_NE(why.find("record " + std::to_string(record)), std::string::npos) << why;
        key = 1;
        EXPECT_EQ(kxtest::ErrorOf([&] { browser.SaveInfo(file, key, OneColumn()); }, &why), 63) << record;
        EXPECT_NE(why.find("damaged journal"), std::string::npos) << why;
        EXPECT_EQ(kxtest::ReadBytes(file), before) << record;
        EXPECT_EQ(kxtest::ReadBytes(file + "-journal"), journal) << record;
    }
}

// Record 52 is a layout file's last: a journal naming it is replayed as any other.
TEST(LayoutJournal, AJournalNamingTheLastRecordIsReplayed) {
    kxtest::TempDir dir;
    const std::string file = (dir.Path() / "layout.dat").string();
    IniBrowser browser;
    int32_t key = 0;
    ASSERT_EQ(browser.SaveInfo(file, key, OneColumn()), 1);
    kxtest::WriteBytes(file + "-journal", JournalOfRecord(52));
    key = 1;
    EXPECT_EQ(browser.SaveInfo(file, key, OneColumn()), 1);
    EXPECT_EQ(std::filesystem::file_size(file), 52 * kRecord);
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
}

// Two layouts, the second in record 52: a third would go past the file's last record, so
// the save fails before anything is written, where it once wrote the record the next load
// refuses as damage.
TEST(LayoutJournal, ANewLayoutPastRecordFiftyTwoIsRefusedBeforeAnythingIsWritten) {
    kxtest::TempDir dir;
    const std::string file = (dir.Path() / "layout.dat").string();
    std::string bytes = kxtest::LayoutBytes::Directory({{1, 2}, {2, 52}});
    bytes += kxtest::LayoutBytes::Layout({});
    bytes.resize(52 * kRecord, '\0');
    std::ofstream(file, std::ios::binary) << bytes;
    IniBrowser browser;
    int32_t key = 3;
    std::string why;
    EXPECT_EQ(kxtest::ErrorOf([&] { browser.SaveInfo(file, key, OneColumn()); }, &why), 63);
    EXPECT_NE(why.find("record 53"), std::string::npos) << why;
    EXPECT_EQ(std::filesystem::file_size(file), 52 * kRecord);
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
}
