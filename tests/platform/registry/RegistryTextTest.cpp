// Texts in the store: kept whole as UTF-8, seen in the ANSI code page (1252 here) by the
// single-byte calls only; stores of the earlier code-page format read and upgrade; changes
// made in one transaction stand or fall together.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sqlite3.h>

#include "tests/support/TempRegistry.h"
#include "tests/support/TestSupport.h"
#include <kolvex/registry/RegApi.h>
#include <kolvex/registry/RegKey.h>
#include <kolvex/registry/RegistryStore.h>

using namespace kx::registry;

namespace {

constexpr uint32_t kAccess = 0x2001F;

class RegistryTextTest : public ::testing::Test {
protected:
    // The keys of a test body are destroyed before TearDown runs, so a count above zero here is a
    // handle that was not closed.
    void TearDown() override { EXPECT_EQ(RegistryStore::Instance().OpenHandles(), 0U); }

    // Reads through Key, which gives the text as UTF-8 without the code page. A failed open and a
    // failed query both give "<missing>", a text none of the tests store.
    static std::string Utf8(HKEY p_hRoot, const std::string& p_sPath, const std::string& p_sName) {
        Key k;
        uint32_t type = 0;
        std::string data;
        if (Key::Open(p_hRoot, p_sPath, KEY_READ, k) != 0 || k.Query(p_sName, type, data) != 0) {
            return "<missing>";
        }
        return data;
    }
    // The result and bytes of a single-byte read, and the size a size-only query reports.
    struct AnsiRead {
        int32_t nResult = -1;
        std::string sData;
        int32_t nSizeResult = -1;
        uint32_t nSize = 0;
    };
    // The full read and the size-only query run on the same handle, and the second one runs even
    // if the first fails, so that a test can compare their results.
    static AnsiRead Ansi(HKEY p_hRoot, const char* p_sPath, const char* p_sName) {
        AnsiRead r;
        Key k;
        if ((r.nResult = RegOpenKeyEx(p_hRoot, p_sPath, 0, kAccess, k.Receive())) != 0) {
            return r;
        }
        uint8_t buf[256];
        uint32_t size = sizeof(buf);
        uint32_t type = 0;
        if ((r.nResult = RegQueryValueEx(k.Get(), p_sName, nullptr, &type, buf, &size)) == 0) {
            r.sData.assign(reinterpret_cast<char*>(buf), size);
        }
        r.nSizeResult = RegQueryValueEx(k.Get(), p_sName, nullptr, &type, nullptr, &r.nSize);
        return r;
    }

    kxtest::TempRegistry m_tmp;
    // The expected single bytes, such as F6 for ö, hold in this code page, so it is fixed for the
    // whole fixture.
    kxtest::ScopedEnv m_codePage{"KOLVEX_ANSI_CODEPAGE", "1252"};
};

} // namespace

TEST_F(RegistryTextTest, TextsAreKeptWholeAndTheSingleByteCallsSeeThemInTheCodePage) {
    struct Case {
        const char* sName;
        uint32_t nType;
        std::string sUtf8;     // as the store keeps it
        int32_t nAnsiResult;   // of a single-byte read
        std::string sAnsi;     // what it reads
    };
    // The lengths count bytes, with the zeros. "Größe" is 8 in UTF-8, where ö and ß take two bytes
    // each, and 6 in the code page. The Japanese text has 5 + 9 + 1 = 15 bytes and no form in
    // 1252, so a single-byte read must fail and not return substitutes.
    const std::vector<Case> cases{
        {"latin", REG_SZ, std::string("Größe\0", 8), ERROR_SUCCESS, std::string("Gr\xF6\xDF" "e\0", 6)},
        {"unterminated", REG_SZ, "Maß", ERROR_SUCCESS, "Ma\xDF"},
        {"expand", REG_EXPAND_SZ, std::string("%Ä%\0", 5), ERROR_SUCCESS, std::string("%\xC4%\0", 4)},
        {"multi", REG_MULTI_SZ, std::string("é\0ü\0\0", 7), ERROR_SUCCESS, std::string("\xE9\0\xFC\0\0", 5)},
        {"beyond", REG_SZ, std::string("/srv/日本語\0", 15), ERROR_NO_UNICODE_TRANSLATION, ""},
        {"bytes", REG_BINARY, "Gr\xF6", ERROR_SUCCESS, "Gr\xF6"}, // not a text: as given
    };
    {
        Key k;
        ASSERT_EQ(Key::Create(HKEY_CURRENT_USER, "Software\\T", KEY_ALL_ACCESS, k), 0);
        for (const auto& c : cases) {
            ASSERT_EQ(k.Set(c.sName, c.nType, c.sUtf8), 0) << c.sName;
        }
    }
    for (const auto& c : cases) {
        AnsiRead r = Ansi(HKEY_CURRENT_USER, "Software\\T", c.sName);
        EXPECT_EQ(r.nResult, c.nAnsiResult) << c.sName;
        EXPECT_EQ(r.sData, c.sAnsi) << c.sName;
        EXPECT_EQ(r.nSizeResult, c.nAnsiResult) << c.sName; // the size is that in the code page
        // For "latin" this is 6, the size the caller's buffer needs, and not the 8 bytes stored.
        // After a failed translation the size stays 0.
        EXPECT_EQ(r.nSize, c.nAnsiResult == 0 ? c.sAnsi.size() : 0U) << c.sName;
    }
    // Written through the single-byte call, stored as UTF-8.
    Key k;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\T", 0, kAccess, k.Receive()), 0);
    for (const auto& c : cases) {
        // "beyond" is left out, as it has no bytes in the code page that could be written.
        if (c.nAnsiResult == 0) {
            // A new name keeps the check from finding the value that the first loop stored as
            // UTF-8.
            std::string name = std::string(c.sName) + " again";
            ASSERT_EQ(RegSetValueEx(k.Get(), name.c_str(), 0, c.nType, reinterpret_cast<const uint8_t*>(c.sAnsi.data()),
                                    static_cast<uint32_t>(c.sAnsi.size())),
                      0);
            EXPECT_EQ(Utf8(HKEY_CURRENT_USER, "Software\\T", name), c.sUtf8) << name;
        }
    }
    // A text must be one: bytes that are no UTF-8 are refused as text, kept as bytes.
    EXPECT_EQ(k.Set("bad", REG_SZ, "Gr\xF6"), ERROR_INVALID_PARAMETER);
    // The refused call must not leave an empty or partial value.
    EXPECT_EQ(Utf8(HKEY_CURRENT_USER, "Software\\T", "bad"), "<missing>");
}

TEST_F(RegistryTextTest, ChangesInOneTransactionAreAllKeptOrNoneIs) {
    {
        Key k;
        ASSERT_EQ(Key::Create(HKEY_CURRENT_USER, "Software\\Old", KEY_ALL_ACCESS, k), 0);
        ASSERT_EQ(k.Set("v", REG_SZ, std::string("old\0", 4)), 0);
    }
    // The bytes of the whole file are kept, so that the comparison after a failure covers
    // everything in it and not just the values asked for.
    const std::string before = kxtest::ReadText(m_tmp.Store());
    // Builds a function that creates a key, sets a value and deletes another tree, then returns
    // p_nLast. With an error code there, the steps succeed but the transaction is told to fail; an
    // error in a step itself is returned first.
    auto changes = [](int32_t p_nLast) {
        return [p_nLast]() -> int32_t {
            Key k;
            int32_t rc = Key::Create(HKEY_CURRENT_USER, "Software\\New\\Deep", KEY_ALL_ACCESS, k);
            if (rc == 0) {
                rc = k.Set("v", REG_SZ, std::string("new\0", 4));
            }
            if (rc == 0) {
                rc = Key::DeleteTree(HKEY_CURRENT_USER, "Software\\Old");
            }
            return rc != 0 ? rc : p_nLast;
        };
    };
    for (int32_t failure : {ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER}) {
        EXPECT_EQ(RegistryStore::Instance().InOneTransaction(changes(failure)), failure);
        EXPECT_EQ(Utf8(HKEY_CURRENT_USER, "Software\\New\\Deep", "v"), "<missing>");
        EXPECT_EQ(Utf8(HKEY_CURRENT_USER, "Software\\Old", "v"), std::string("old\0", 4));
        // EXPECT_TRUE keeps a mismatch from printing the two database files, as EXPECT_EQ would
        // do.
        EXPECT_TRUE(kxtest::ReadText(m_tmp.Store()) == before);
    }
    // A call that fails inside is undone alone; the rest stands with the transaction.
    EXPECT_EQ(RegistryStore::Instance().InOneTransaction([] {
        Key k;
        EXPECT_EQ(Key::Create(HKEY_CURRENT_USER, "Software\\Old", KEY_ALL_ACCESS, k), 0);
        EXPECT_EQ(k.Set("bad", REG_SZ, "\xFF"), ERROR_INVALID_PARAMETER);
        // The function returns the result of this call and not that of the refused one above, so
        // the transaction ends with 0 and "w" is kept.
        return k.Set("w", REG_DWORD, std::string("\1\0\0\0", 4));
    }),
              0);
    EXPECT_EQ(Utf8(HKEY_CURRENT_USER, "Software\\Old", "w"), std::string("\1\0\0\0", 4));
    // The same steps with a final 0 are kept, which shows that the returned code alone undid them
    // before.
    EXPECT_EQ(RegistryStore::Instance().InOneTransaction(changes(ERROR_SUCCESS)), 0);
    EXPECT_EQ(Utf8(HKEY_CURRENT_USER, "Software\\New\\Deep", "v"), std::string("new\0", 4));
    EXPECT_EQ(Utf8(HKEY_CURRENT_USER, "Software\\Old", "v"), "<missing>");
}

// A store of the earlier format: the same tables, text data in the code page.
TEST_F(RegistryTextTest, AStoreInTheCodePageFormatReadsAndIsUpgradedOnItsFirstChange) {
    // SQLite creates a missing database file but not a missing folder.
    std::filesystem::create_directories(m_tmp.Store().parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_tmp.Store().c_str(), &db), SQLITE_OK);
    // Key 7 lies below key 1, the current user's root. Its values have the types 1, 3 and 4, which
    // are REG_SZ, REG_BINARY and REG_DWORD. The byte C4 appears both inside the text and as the
    // binary value, so the test can tell converting texts from converting everything.
    const char* legacy = R"sql(
        CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,
                          name TEXT NOT NULL, folded TEXT NOT NULL, UNIQUE(parent, folded));
        CREATE TABLE vals(key INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,
                          type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, folded));
        INSERT INTO keys(id, parent, name, folded) VALUES
            (1, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),
            (2, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),
            (3, 0, 'HKEY_USERS', 'hkey_users'),
            (5, 0, 'HKEY_CURRENT_CONFIG', 'hkey_current_config'),
            (6, 0, 'HKEY_DYN_DATA', 'hkey_dyn_data'),
            (7, 1, 'Alt', 'alt');
        INSERT INTO vals VALUES (7, 'Path', 'path', 1, X'2F73727620C46E64657200'),
                                (7, 'Bin', 'bin', 3, X'C4'),
                                (7, 'Num', 'num', 4, X'2C010000');
        PRAGMA user_version = 1;
    )sql";
    ASSERT_EQ(sqlite3_exec(db, legacy, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    // Nothing has been written through the store yet. The 11 bytes in the file come back as 12,
    // because the single byte C4 becomes the two bytes C3 84.
    EXPECT_EQ(Utf8(HKEY_CURRENT_USER, "Alt", "Path"), std::string("/srv Änder\0", 12));
    EXPECT_EQ(Ansi(HKEY_CURRENT_USER, "alt", "Path").sData, std::string("/srv \xC4nder\0", 11));
    EXPECT_EQ(Utf8(HKEY_CURRENT_USER, "Alt", "Bin"), "\xC4");
    {
        Key k;
        ASSERT_EQ(Key::Create(HKEY_CURRENT_USER, "Alt", KEY_ALL_ACCESS, k), 0);
        // This is the first change. The new text has no form in the code page, so the old format
        // could not hold it.
        ASSERT_EQ(k.Set("Added", REG_SZ, std::string("日本\0", 7)), 0);
    }
    RegistryStore::Instance().Reset();
    ASSERT_EQ(sqlite3_open(m_tmp.Store().c_str(), &db), SQLITE_OK);
    std::vector<std::pair<std::string, std::string>> rows;
    sqlite3_stmt* st = nullptr;
    // hex() lets the raw bytes be compared as text, and the order by rowid is the order of
    // insertion: the three old values, then the added one.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, hex(data) FROM vals ORDER BY rowid", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // SQLite's text pointers last until the next step, so the pair copies them into strings at
        // once.
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The store was created with version 1, so 2 shows that the upgrade was recorded along with
    // the converted texts.
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(db);
    const std::vector<std::pair<std::string, std::string>> upgraded{
        {"Path", "2F73727620C3846E64657200"}, // the text now in UTF-8
        {"Bin", "C4"},                        // bytes stay bytes
        {"Num", "2C010000"},
        {"Added", "E697A5E69CAC00"},
    };
    EXPECT_EQ(rows, upgraded);
    // The read after the upgrade gives the same text as the one before it, so the converted bytes
    // are not converted a second time.
    EXPECT_EQ(Utf8(HKEY_CURRENT_USER, "Alt", "Path"), std::string("/srv Änder\0", 12));
}
