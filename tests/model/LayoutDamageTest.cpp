// The damage rules as data, and the reader raising the very damage the listing names for the
// key it looks for.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "model/IniBrowser.h"
#include "model/LayoutDamage.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TempDir.h"
#include <kolvex/automation/AutomationError.h>

using kolvex::EDamage;
using kolvex::LayoutDamage;
using kolvex::TLayoutDamage;
using kolvex::TLayoutRecord;

namespace {

// One directory slot: a layout key and the number of the record it points to.
struct Entry {
    int32_t nKey, nRecord;
};

// Fills the slots from 0 on and sets the count separately, so that a case can claim a count its
// entries do not match, such as -1 or 60 with a single entry.
TLayoutRecord Directory(int32_t p_nCount, const std::vector<Entry>& p_aEntries) {
    TLayoutRecord directory;
    for (size_t i = 0; i < p_aEntries.size(); ++i) {
        directory.SetIndex(static_cast<int32_t>(i), p_aEntries[i].nKey);
        directory.SetPosition(static_cast<int32_t>(i), p_aEntries[i].nRecord);
    }
    directory.SetCount(p_nCount);
    return directory;
}

// nEntry and nOther are zero-based slots, with -1 where none applies.
struct Expected {
    EDamage eWhat;
    int32_t nEntry, nOther, nKey, nRecord, nError;
};

struct Case {
    const char* sName;
    int32_t nCount;
    std::vector<Entry> aEntries;
    std::vector<Expected> aDamage;
};

const std::vector<Case>& Cases() {
    // Record 1 is the directory, so no entry may point there; 0 and 2 to 52 are accepted. For a
    // shared record the later entries are listed, and each names the first holder: slots 2 and 3
    // both name slot 0, not each other.
    static const std::vector<Case> cases{
        {"sound", 3, {{1, 2}, {2, 0}, {5, 4}}, {}},
        {"the directory itself", 2, {{1, 2}, {2, 1}}, {{EDamage::edEntryRecord, 1, -1, 2, 1, 63}}},
        {"past record 52 and below 0",
         3,
         {{1, 53}, {2, 2}, {3, -4}},
         {{EDamage::edEntryRecord, 0, -1, 1, 53, 63}, {EDamage::edEntryRecord, 2, -1, 3, -4, 63}}},
        {"three entries on one record",
         4,
         {{1, 3}, {2, 2}, {3, 3}, {4, 3}},
         {{EDamage::edSharedRecord, 2, 0, 3, 3, 63}, {EDamage::edSharedRecord, 3, 0, 4, 3, 63}}},
        {"a negative count", -1, {{1, 2}}, {{EDamage::edDirectoryCount, -1, -1, 0, 0, 9}}},
        // Above 51 the first 51 entries are still looked at: the reader finds keys there.
        {"a count above 51 with a bad entry",
         60,
         {{1, 1}},
         {{EDamage::edDirectoryCount, -1, -1, 0, 0, 9}, {EDamage::edEntryRecord, 0, -1, 1, 1, 63}}},
    };
    return cases;
}

TEST(LayoutDamageTest, TheDirectoryListsEveryDamageWithItsEntryKeyAndRecord) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.sName);
        const std::vector<TLayoutDamage> damage = LayoutDamage::OfDirectory(Directory(c.nCount, c.aEntries));
        ASSERT_EQ(damage.size(), c.aDamage.size());
        for (size_t i = 0; i < damage.size(); ++i) {
            const Expected& e = c.aDamage[i];
            EXPECT_EQ(damage[i].eWhat, e.eWhat) << i;
            EXPECT_EQ(damage[i].nEntry, e.nEntry) << i;
            EXPECT_EQ(damage[i].nOther, e.nOther) << i;
            EXPECT_EQ(damage[i].nError, e.nError) << i;
            // Damage to the count belongs to no entry, so it is the count it reports that is
            // compared, and the zeros in the table for key and record are not.
            if (e.eWhat != EDamage::edDirectoryCount) {
                EXPECT_EQ(damage[i].nKey, e.nKey) << i;
                EXPECT_EQ(damage[i].nRecord, e.nRecord) << i;
            } else {
                EXPECT_EQ(damage[i].nCount, c.nCount);
            }
            EXPECT_FALSE(damage[i].sMessage.empty());
        }
    }
}

// Every key of a damaged directory: the load fails with the number and message of the first
// damage the listing gives for that entry (an entry whose record is shared both ways).
TEST(LayoutDamageTest, TheReaderRaisesTheListedDamageOfTheKeyItLoads) {
    kxtest::TempDir dir;
    for (const Case& c : Cases()) {
        // The loop below uses nCount to index aEntries. A count of 60 with one entry would run
        // past the end of the vector, so cases with a count out of range are left to the test
        // above.
        if (c.nCount < 0 || c.nCount > TLayoutRecord::kEntries) {
            continue;
        }
        SCOPED_TRACE(c.sName);
        const TLayoutRecord directory = Directory(c.nCount, c.aEntries);
        const std::string file = dir.File(std::string(c.sName) + ".dat");
        {
            // The inner block closes the stream, so the bytes are in the file before LoadInfo
            // opens it. Nothing but the directory is written.
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(directory.Bytes().data()),
                      static_cast<std::streamsize>(directory.Bytes().size()));
        }
        const std::vector<TLayoutDamage> damage = LayoutDamage::OfDirectory(directory);
        for (int32_t i = 0; i < c.nCount; ++i) {
            // An entry is damaged as well when another one names it in nOther. With three entries
            // on record 3, key 1 in slot 0 fails through the damage listed for slot 2, while key 2
            // in slot 1 has none.
            const TLayoutDamage* first = nullptr;
            for (const TLayoutDamage& d : damage) {
                if (d.nEntry == i || d.nOther == i) {
                    first = &d;
                    break;
                }
            }
            std::string description;
            kolvex::IniBrowser browser;
            const int32_t number = kxtest::ErrorOf(
                [&] { browser.LoadInfo(file, c.aEntries[static_cast<size_t>(i)].nKey); }, &description);
            // An entry without damage has to load without error, even though the file ends before
            // the record it points to.
            if (first == nullptr) {
                EXPECT_EQ(number, 0) << "entry " << i << ": " << description;
                continue;
            }
            EXPECT_EQ(number, first->nError) << "entry " << i;
            // The raised description may say more than the listed message, but must contain it.
            EXPECT_NE(description.find(first->sMessage), std::string::npos) << description;
        }
    }
}

} // namespace
