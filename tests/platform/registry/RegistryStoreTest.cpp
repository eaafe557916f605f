/*
 * Checks the registry calls against a temporary store, from the first write that creates it to a
 * file that is no store at all. Most tests write with Put and read back with Get, which open and
 * close a key of their own, so what comes back has passed through the store and not through a
 * handle kept open. Tests about handles, rights and listings use Key directly, and several then
 * count the open handles. The store's place comes from the environment, which some tests change
 * between two calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempRegistry.h"
#include "tests/support/TestSupport.h"
#include <kolvex/registry/RegApi.h>
#include <kolvex/registry/RegKey.h>
#include <kolvex/registry/RegistryStore.h>

using namespace kx::registry;

namespace {

constexpr uint32_t kAccess = 0x2001F;

class RegistryStoreTest : public ::testing::Test {
protected:
    kxtest::TempRegistry m_tmp;

    // The data size is that of the std::string, so a terminating zero is stored just when the
    // caller puts one into the string. Missing keys along the path are created on the way.
    static void Put(HKEY p_hRoot, const char* p_sPath, const char* p_sName, uint32_t p_nType,
                    const std::string& p_sData) {
        Key k;
        ASSERT_EQ(RegCreateKeyEx(p_hRoot, p_sPath, 0, nullptr, 0, kAccess, nullptr, k.Receive(), nullptr), 0);
        ASSERT_EQ(RegSetValueEx(k.Get(), p_sName, 0, p_nType,
                                reinterpret_cast<const uint8_t*>(p_sData.data()),
                                static_cast<uint32_t>(p_sData.size())),
                  0);
    }

    // The result code, type and bytes of a read through the single-byte calls.
    struct Read {
        // The start value -1 is none of the codes the tests expect, so a result that was never
        // filled in cannot pass for success.
        int32_t nResult = -1;
        uint32_t nType = 0;
        std::string sData;
    };
    // A failed open returns early with type 0 and no data, so nResult may come from the open or
    // from the query. Both report a missing item as ERROR_FILE_NOT_FOUND.
    static Read Get(HKEY p_hRoot, const char* p_sPath, const char* p_sName, uint32_t p_nSam = kAccess) {
        Read r;
        Key k;
        r.nResult = RegOpenKeyEx(p_hRoot, p_sPath, 0, p_nSam, k.Receive());
        if (r.nResult != 0) {
            return r;
        }
        uint8_t buf[8192];
        uint32_t size = sizeof(buf);
        r.nResult = RegQueryValueEx(k.Get(), p_sName, nullptr, &r.nType, buf, &size);
        if (r.nResult == 0) {
            r.sData.assign(reinterpret_cast<char*>(buf), size);
        }
        return r;
    }
};

} // namespace

TEST_F(RegistryStoreTest, ReadOfMissingStoreFindsNothingAndCreatesNothing) {
    HKEY h = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Demo", 0, kAccess, &h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "", "LayoutFile").nResult, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "TypeLib", "").nResult, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software"), ERROR_FILE_NOT_FOUND);
    // This has to be checked before the Put below, which creates the folder and the file. Reads
    // and a failed delete must not even make the folder.
    EXPECT_FALSE(std::filesystem::exists(m_tmp.Store().parent_path()));

    Put(HKEY_CURRENT_USER, "Software\\Demo", "LayoutFile", REG_SZ, "x");
    EXPECT_TRUE(std::filesystem::exists(m_tmp.Store()));
}

TEST_F(RegistryStoreTest, ValuesKeepTheirTypeAndEveryByte) {
    struct Case {
        const char* sName;
        uint32_t nType;
        std::string sData;
    };
    // Strings with zeros inside are built with an explicit length, since a plain literal would end
    // at the first zero. "number" holds the bytes 2C 01 00 00, which is 0x012C = 300 in
    // little-endian order. An unterminated text gets no zero added, and a type the API does not
    // define is kept as given.
    const std::vector<Case> cases{
        {"text", REG_SZ, std::string("abc\0", 4)},
        {"unterminated", REG_SZ, "abc"},
        {"expand", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9)},
        {"raw", REG_BINARY, std::string("\0\xFF\0\x01", 4)},
        {"number", REG_DWORD, std::string("\x2C\x01\0\0", 4)},
        {"multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
        {"odd type", 0x12345, "kept"},
        {"empty", REG_BINARY, ""},
        {"", REG_SZ, std::string("default\0", 8)},
    };
    // All cases are written before the first is read, so a value that overwrote another one would
    // show.
    for (const auto& c : cases) {
        Put(HKEY_LOCAL_MACHINE, "Software\\Types", c.sName, c.nType, c.sData);
    }
    for (const auto& c : cases) {
        Read r = Get(HKEY_LOCAL_MACHINE, "Software\\Types", c.sName);
        EXPECT_EQ(r.nResult, 0) << c.sName;
        EXPECT_EQ(r.nType, c.nType) << c.sName;
        EXPECT_EQ(r.sData, c.sData) << c.sName;
    }
}

TEST_F(RegistryStoreTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    Put(HKEY_CURRENT_USER, "Software\\MyApp", "LayoutFile", REG_SZ, "one");
    // This reaches the same key and value as the line before: the data is replaced, while the
    // spelling of both names stays that of the first write.
    Put(HKEY_CURRENT_USER, "SOFTWARE\\myapp", "LAYOUTFILE", REG_SZ, "two");
    // Names in the ANSI code page (1252): \xC4 is A with diaeresis, \xE4 its small letter.
    Put(HKEY_CURRENT_USER, "Software\\\xC4rger",
        "Gr\xD6\xDF"
        "e",
        REG_SZ, "three");

    EXPECT_EQ(Get(HKEY_CURRENT_USER, "software\\MYAPP", "layoutfile").sData, "two");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\\xE4RGER",
                  "gr\xF6\xDF"
                  "E")
                  .sData,
              "three");

    Key k;
    ASSERT_EQ(Key::Open(HKEY_CURRENT_USER, "Software", KEY_READ, k), 0);
    std::vector<std::string> subKeys;
    ASSERT_EQ(k.SubKeyNames(subKeys), 0);
    // In UTF-8 the folded "ärger" starts with byte C3, which sorts after the 6D of "myapp".
    EXPECT_EQ(subKeys, (std::vector<std::string>{"MyApp", "Ärger"})); // UTF-8, in folded byte order
    Key app;
    ASSERT_EQ(Key::Open(k.Get(), "MyApp", KEY_READ, app), 0);
    std::vector<RegValue> values;
    ASSERT_EQ(app.Values(values), 0);
    ASSERT_EQ(values.size(), 1U);
    EXPECT_EQ(values[0].sName, "LayoutFile");
}

TEST_F(RegistryStoreTest, NamesWithSqlAndQuotesAreStoredLiterally) {
    const std::vector<std::string> names{
        "it's",
        "say \"hi\"",
        "a; DROP TABLE keys; --",
        "x' OR '1'='1",
        "Robert'); DELETE FROM vals; --",
        "C:\\dir\\file.dat", // a value name may hold backslashes
        "100%_*?",
        "SELECT * FROM keys",
    };
    for (size_t i = 0; i < names.size(); ++i) {
        // The key's name carries quotes and a comment mark too, and it is read back below in
        // another case, so folding and literal storage are tested together.
        Put(HKEY_CURRENT_USER, "Software\\It's; \"odd\" -- DROP", names[i].c_str(), REG_SZ,
            "v" + std::to_string(i));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\IT'S; \"ODD\" -- drop", names[i].c_str()).sData,
                  "v" + std::to_string(i))
            << names[i];
    }
    // No value is called "x". A name pasted into SQL or used as a pattern could match one of the
    // stored names here.
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\It's; \"odd\" -- DROP", "x").nResult, ERROR_FILE_NOT_FOUND);
    Key k;
    ASSERT_EQ(Key::Open(HKEY_CURRENT_USER, "Software\\It's; \"odd\" -- DROP", KEY_READ, k), 0);
    std::vector<RegValue> values;
    ASSERT_EQ(k.Values(values), 0);
    ASSERT_EQ(values.size(), names.size());
    // Values come back in the order they were written, which for these names is not alphabetical.
    // Subkey names, in contrast, are listed in folded order.
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(values[i].sName, names[i]);
    }
}

TEST_F(RegistryStoreTest, QueryReportsSizeAndRefusesASmallBuffer) {
    Put(HKEY_CURRENT_USER, "Software\\Q", "v", REG_BINARY, "0123456789");
    Key k;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Q", 0, kAccess, k.Receive()), 0);
    uint32_t type = 0;
    uint32_t size = 0;
    // Without a buffer the call succeeds even though size is 0, and it reports the size and the
    // type.
    EXPECT_EQ(RegQueryValueEx(k.Get(), "v", nullptr, &type, nullptr, &size), 0); // size only
    EXPECT_EQ(size, 10U);
    EXPECT_EQ(type, static_cast<uint32_t>(REG_BINARY));

    uint8_t buf[16];
    std::memset(buf, 'z', sizeof(buf));
    // One byte too few for the ten stored. The call must fail as a whole, leave the buffer alone
    // and put the needed size into size, so that the caller can try again.
    size = 9;
    EXPECT_EQ(RegQueryValueEx(k.Get(), "v", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 10U);
    EXPECT_EQ(buf[0], 'z'); // nothing written

    size = 10;
    EXPECT_EQ(RegQueryValueEx(k.Get(), "v", nullptr, &type, buf, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), "0123456789");
    // A buffer without a size is refused, as the call could not know how much fits.
    EXPECT_EQ(RegQueryValueEx(k.Get(), "v", nullptr, &type, buf, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(k.Get(), "missing", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryStoreTest, SixPredefinedRootsExistAndOthersAreNoKeys) {
    for (const auto& root : kPredefinedRoots) {
        Key k;
        // An empty path opens the root itself, and this works before anything has been written to
        // the store.
        EXPECT_EQ(RegOpenKeyEx(root.hKey, "", 0, kAccess, k.Receive()), 0) << root.sName;
        EXPECT_EQ(RegSetValueEx(root.hKey, "Top", 0, REG_SZ, reinterpret_cast<const uint8_t*>("t"), 1), 0)
            << root.sName;
        EXPECT_EQ(Get(root.hKey, "", "Top").sData, "t") << root.sName;
    }
    HKEY h = 0;
    EXPECT_EQ(RegOpenKeyEx(0, "Software", 0, kAccess, &h), ERROR_INVALID_HANDLE);
    // The path is empty here, so the root number alone decides. A number that is not in
    // kPredefinedRoots is an invalid handle, not a missing key.
    EXPECT_EQ(RegOpenKeyEx(static_cast<HKEY>(0x80000004u), "", 0, kAccess, &h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(12345), ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds, and callers may treat it like an opened key; a number
    // that was never handed out, as above, fails.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), 0);
}

TEST_F(RegistryStoreTest, ClassesRootReadsTheUsersClassesThenTheMachines) {
    const char* typeLib = "TypeLib\\{831FDD16-0C5C-11D2-A9FC-0000F8754DA1}\\2.0";
    const std::string machineKey = std::string("SOFTWARE\\Classes\\") + typeLib;
    // The text has 21 characters and its terminating zero makes 22.
    Put(HKEY_LOCAL_MACHINE, machineKey.c_str(), "", REG_SZ, std::string("Common Controls (SP4)\0", 22));
    Put(HKEY_LOCAL_MACHINE, machineKey.c_str(), "MachineOnly", REG_SZ, "m");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, typeLib, "").sData, std::string("Common Controls (SP4)\0", 22));

    const std::string userKey = std::string("Software\\Classes\\") + typeLib;
    Put(HKEY_CURRENT_USER, userKey.c_str(), "", REG_SZ, "user's");
    // The two sides are merged value by value, not key by key: the user's default value hides the
    // machine's, while MachineOnly still shows through from the same path.
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, typeLib, "").sData, "user's");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, typeLib, "MachineOnly").sData, "m");

    // A write through the view lands in the user's classes.
    Put(HKEY_CLASSES_ROOT, "Kolvex.QzListAddon\\CLSID", "", REG_SZ, "{id}");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Classes\\Kolvex.QzListAddon\\CLSID", "").sData, "{id}");
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "Software\\Classes\\Kolvex.QzListAddon", "").nResult,
              ERROR_FILE_NOT_FOUND);
    // The value exists just on the machine's side so far. Changing it through the view makes a
    // copy in the user's classes, which then hides the machine's untouched one.
    Put(HKEY_CLASSES_ROOT, typeLib, "MachineOnly", REG_SZ, "changed");
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, machineKey.c_str(), "MachineOnly").sData, "m");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, typeLib, "MachineOnly").sData, "changed");

    Key k;
    ASSERT_EQ(Key::Open(HKEY_CLASSES_ROOT, "", KEY_READ, k), 0);
    std::vector<std::string> names;
    ASSERT_EQ(k.SubKeyNames(names), 0);
    // TypeLib exists on both sides but is listed once.
    EXPECT_EQ(names, (std::vector<std::string>{"Kolvex.QzListAddon", "TypeLib"}));
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "NoSuchClass", "").nResult, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryStoreTest, DeleteKeyTakesLeavesOnlyAndOpenHandlesSeeTheDeletion) {
    Put(HKEY_CURRENT_USER, "Software\\Tree\\Leaf", "v", REG_SZ, "x");
    Key open;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tree\\Leaf", 0, kAccess, open.Receive()), 0);

    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_ACCESS_DENIED); // has a subkey
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "software\\tree\\LEAF"), 0);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Tree\\Leaf", "v").nResult, ERROR_FILE_NOT_FOUND);
    uint32_t size = 0;
    // The handle outlives its key. Calls on it report the deletion, which differs from the
    // ERROR_FILE_NOT_FOUND that a fresh open by path gives.
    EXPECT_EQ(RegQueryValueEx(open.Get(), "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueEx(open.Get(), "v", 0, REG_SZ, nullptr, 0), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree\\Leaf"), ERROR_FILE_NOT_FOUND);
    // An empty path names the root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);

    // Tree is still there, since just its leaf was deleted; it now gets two levels, which
    // RegDeleteKey would refuse and RegDeleteTree removes together.
    Put(HKEY_CURRENT_USER, "Software\\Tree\\A\\B", "v", REG_SZ, "x");
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Tree"), 0);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Tree", "").nResult, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software", "").nResult,
              ERROR_FILE_NOT_FOUND); // the key stays, no value
    Key software;
    // Opening without a query settles what Get cannot: whether the key is missing or just its
    // default value.
    EXPECT_EQ(Key::Open(HKEY_CURRENT_USER, "Software", KEY_READ, software), 0);
}

TEST_F(RegistryStoreTest, AKeyAllowsOnlyWhatItWasOpenedFor) {
    Put(HKEY_CURRENT_USER, "Software\\R", "v", REG_SZ, "x");
    Key reader;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\R", 0, KEY_READ, reader.Receive()), 0);
    EXPECT_EQ(RegSetValueEx(reader.Get(), "v", 0, REG_SZ, reinterpret_cast<const uint8_t*>("y"), 1),
              ERROR_ACCESS_DENIED);
    HKEY sub = 0;
    // The rights asked for the new key do not help; the handle it would be created under was
    // opened for reading.
    EXPECT_EQ(RegCreateKeyEx(reader.Get(), "Sub", 0, nullptr, 0, kAccess, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    Key writer;
    // The reverse case: a handle opened just for setting values may not read them.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\R", 0, KEY_SET_VALUE, writer.Receive()), 0);
    uint32_t size = 0;
    EXPECT_EQ(RegQueryValueEx(writer.Get(), "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\R", "v").sData, "x");
}

TEST_F(RegistryStoreTest, KeysCloseThemselves) {
    HKEY h = 0;
    {
        Key k;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\C", 0, nullptr, 0, kAccess, nullptr,
                                 k.Receive(), nullptr),
                  0);
        h = k.Get();
        EXPECT_GT(h, 0);
        EXPECT_EQ(RegistryStore::Instance().OpenHandles(), 1U);
        // After the move there are two Key objects but one handle. Both are destroyed at the end
        // of the block, and the handle must be closed once.
        Key moved = std::move(k);
        EXPECT_EQ(moved.Get(), h);
    }
    EXPECT_EQ(RegistryStore::Instance().OpenHandles(), 0U);
    // The Key has already closed this number, so closing it by hand fails.
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryStoreTest, TheStoreFollowsTheSettingBetweenCalls) {
    Put(HKEY_CURRENT_USER, "Software\\S", "where", REG_SZ, "first");
    std::string first = m_tmp.Store().string();
    std::string second = (m_tmp.Dir() / "other.db").string();
    // Nothing is reset between the calls, so the change of path has to be noticed by the next call
    // itself.
    setenv("KOLVEX_REGISTRY", second.c_str(), 1);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\S", "where").nResult, ERROR_FILE_NOT_FOUND);
    Put(HKEY_CURRENT_USER, "Software\\S", "where", REG_SZ, "second");
    setenv("KOLVEX_REGISTRY", first.c_str(), 1);
    // The first store must still hold its own value, untouched by the write to the second.
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\S", "where").sData, "first");
}

TEST_F(RegistryStoreTest, DefaultPathIsUnderTheConfigFolder) {
    std::string xdg = (m_tmp.Dir() / "xdg").string();
    std::string home = (m_tmp.Dir() / "home").string();
    // The setting that names a store directly has to be out of the way, or the two folders below
    // would not be used.
    kxtest::ScopedEnv noStore("KOLVEX_REGISTRY", nullptr);
    kxtest::ScopedEnv config("XDG_CONFIG_HOME", xdg.c_str());
    kxtest::ScopedEnv homeDir("HOME", home.c_str());
    EXPECT_EQ(RegistryStore::CurrentPath(), xdg + "/kolvex/registry.db");
    Put(HKEY_CURRENT_USER, "Software\\D", "v", REG_SZ, "x");
    EXPECT_TRUE(std::filesystem::exists(xdg + "/kolvex/registry.db"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryStore::CurrentPath(), home + "/.config/kolvex/registry.db");
    // The XDG rules call for absolute paths, so a relative one counts as not set and the path
    // under HOME is used.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(RegistryStore::CurrentPath(), home + "/.config/kolvex/registry.db");
}

TEST_F(RegistryStoreTest, AFileThatIsNoStoreFailsWithoutHarm) {
    std::filesystem::create_directories(m_tmp.Store().parent_path());
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the store reads it.
    std::ofstream(m_tmp.Store()) << "this is not a database, just some text long enough to be read";
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software", "v").nResult, ERROR_BADDB);
    HKEY h = 0;
    // Creating a key must fail in the same way as reading, and not put a new store in the file's
    // place.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, kAccess, nullptr, &h, nullptr),
              ERROR_BADDB);
    EXPECT_EQ(RegistryStore::Instance().OpenHandles(), 0U);
}
