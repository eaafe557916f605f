/*
 * Runs the registry accessor and GetPathFromReg against a temporary store and compares what they
 * return with what is really stored. A test usually plants a value with Raw, which goes around the
 * accessor, calls the accessor, and then reads type and bytes back with RegistryData. Failures
 * come back as false, an empty text or the caller's default; only an array that cannot be sent
 * raises an error, number 9. The store is a single shared instance, and each test must leave it
 * without open handles.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "model/GetPathFromReg.h"
#include "model/Registry.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/InChild.h"
#include "tests/support/RegistryData.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/registry/RegKey.h>

using kolvex::Registry;
using kolvex::SafeArray;
using kxtest::ErrorOf;
namespace reg = kx::registry;

namespace {

// The root that location texts call HKEY_CURRENT_USER. The value has its top bit set, so it is
// written unsigned and cast to the signed type the accessor takes.
constexpr int32_t kUser = static_cast<int32_t>(0x80000001u);
constexpr int32_t kMachine = static_cast<int32_t>(0x80000002u);

class RegistryTest : public ::testing::Test {
protected:
    // Runs when the locals of the test body are already destroyed but m_tmp is not, so a handle
    // counted here has outlived the call or scope that opened it.
    void TearDown() override {
        // Every operation closes what it opened, on every path.
        EXPECT_EQ(reg::RegistryStore::Instance().OpenHandles(), 0U);
    }

    // A value written as raw bytes (UTF-8 names), bypassing the accessor.
    static void Raw(int32_t p_nRoot, const std::string& p_sKey, const std::string& p_sName, uint32_t p_nType,
                    const std::string& p_sData) {
        // A failed ASSERT leaves only this helper: the test is marked as failed but carries on
        // without the value.
        reg::Key k;
        ASSERT_EQ(reg::Key::Create(p_nRoot, p_sKey, reg::KEY_ALL_ACCESS, k), 0);
        ASSERT_EQ(k.Set(p_sName, p_nType, p_sData), 0);
    }
    // The four bytes of a number, lowest first: 300 gives 2C 01 00 00. The cast to unsigned makes
    // the shifts work on the plain bits of negative numbers, so -1 gives four FF bytes.
    static std::string Number(int32_t p_n) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(p_n) >> (8 * i)) & 0xFF);
        }
        return bytes;
    }

    // Declared before m_reg, so the temporary store is in place before the accessor is built and
    // goes away after it.
    kxtest::TempRegistry m_tmp;
    Registry m_reg;
};

} // namespace

TEST_F(RegistryTest, GetKeyValueReadsStringsAndNumbersAsText) {
    struct Case {
        uint32_t nType;
        std::string sData;
        std::string sText;
    };
    // Lengths are given wherever a zero byte must be part of the data: "/srv/a.dat" has 10
    // characters, so 11 includes the zero. Of the two zeros after "ab" one is dropped, leaving 3
    // bytes. Numbers are read as signed, so four FF bytes give "-1".
    const std::vector<Case> cases{
        {reg::REG_SZ, std::string("/srv/a.dat\0", 11), "/srv/a.dat"},    // with its zero byte
        {reg::REG_SZ, "/srv/a.dat", "/srv/a.dat"},                       // and without
        {reg::REG_SZ, std::string("ab\0\0", 4), std::string("ab\0", 3)}, // only one is dropped
        {reg::REG_SZ, "", ""},
        {reg::REG_SZ, "Größe", "Größe"}, // through the ANSI code page
        {reg::REG_DWORD, Number(5), "5"},
        {reg::REG_DWORD, Number(300), "300"},
        {reg::REG_DWORD, Number(65536), "65536"},
        {reg::REG_DWORD, Number(-1), "-1"},
        {reg::REG_DWORD, Number(0x00800000), "8388608"}, // a last byte of zero is part of the number
        {reg::REG_DWORD, Number(0), "0"},
        {reg::REG_DWORD, Number(INT32_MIN), "-2147483648"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Raw(kUser, "Software\\Get", "v" + std::to_string(i), cases[i].nType, cases[i].sData);
        // Starts out non-empty, so the row with empty data shows that the call really sets the
        // text.
        std::string text = "before";
        EXPECT_TRUE(m_reg.GetKeyValue(kUser, "Software\\Get", "v" + std::to_string(i), text)) << i;
        EXPECT_EQ(text, cases[i].sText) << i;
    }
}

TEST_F(RegistryTest, GetKeyValueLeavesOtherTypesAndFailsOnTheRest) {
    // Three outcomes are kept apart here: a readable value sets the text, a value of another type
    // returns true and leaves the text alone, and a failure returns false and empties it.
    Raw(kUser, "Software\\Get", "expand", reg::REG_EXPAND_SZ, std::string("%HOME%\0", 7));
    Raw(kUser, "Software\\Get", "raw", reg::REG_BINARY, "xyz");
    // 1024 bytes is the longest text that can be read; one byte more makes the read fail instead
    // of cutting the text short.
    Raw(kUser, "Software\\Get", "fits", reg::REG_SZ, std::string(1024, 'f'));
    Raw(kUser, "Software\\Get", "long", reg::REG_SZ, std::string(1025, 'l'));
    std::string text = "as passed";
    EXPECT_TRUE(m_reg.GetKeyValue(kUser, "Software\\Get", "expand", text));
    EXPECT_EQ(text, "as passed");
    EXPECT_TRUE(m_reg.GetKeyValue(kUser, "Software\\Get", "raw", text));
    EXPECT_EQ(text, "as passed");
    EXPECT_TRUE(m_reg.GetKeyValue(kUser, "Software\\Get", "fits", text));
    EXPECT_EQ(text, std::string(1024, 'f'));

    // A value too long, a missing value and a missing key look the same to the caller.
    for (const auto& [key, name] : std::vector<std::pair<std::string, std::string>>{
             {"Software\\Get", "long"}, {"Software\\Get", "missing"}, {"Software\\Missing", "v"}}) {
        text = "as passed";
        EXPECT_FALSE(m_reg.GetKeyValue(kUser, key, name, text)) << name;
        EXPECT_EQ(text, "") << name;
    }
    text = "as passed";
    // 0 is not a root, so even the name of an existing value fails.
    EXPECT_FALSE(m_reg.GetKeyValue(0, "Software\\Get", "fits", text));
    EXPECT_EQ(text, "");
}

TEST_F(RegistryTest, UpdateKeyStoresTheTextWithoutAZeroByte) {
    // The keys on the way to Deep do not exist yet; UpdateKey creates them.
    EXPECT_TRUE(m_reg.UpdateKey(kUser, "Software\\New\\Deep", "Größe", "Gräte & Ölfaß"));
    uint32_t type = 0;
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\New\\Deep", "Größe", &type), "Gräte & Ölfaß"); // kept whole
    EXPECT_EQ(type, static_cast<uint32_t>(reg::REG_SZ));
    // Value names ignore case by full folding, so "GRÖSSE" finds what was stored as "Größe".
    std::string text;
    EXPECT_TRUE(m_reg.GetKeyValue(kUser, "Software\\New\\Deep", "GRÖSSE", text));
    EXPECT_EQ(text, "Gräte & Ölfaß");
    // The empty name is the key's default value, and an empty text is a valid thing to store
    // there.
    EXPECT_TRUE(m_reg.UpdateKey(kUser, "Software\\New\\Deep", "", ""));
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\New\\Deep", ""), "");
    EXPECT_FALSE(m_reg.UpdateKey(0, "Software", "v", "x"));
}

TEST_F(RegistryTest, LoadStringWritesTheDefaultOnlyWhenThereIsNoText) {
    // Nothing is stored yet, so the default is returned and also written, as the next line checks.
    // The second call, after Raw has put another path there, must return that path and leave it in
    // place.
    EXPECT_EQ(m_reg.LoadString(kUser, "Software\\Load", "Path", "/srv/default.dat"), "/srv/default.dat");
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\Load", "Path"), "/srv/default.dat");
    Raw(kUser, "Software\\Load", "Path", reg::REG_SZ, "/srv/stored.dat");
    EXPECT_EQ(m_reg.LoadString(kUser, "Software\\Load", "Path", "/srv/default.dat"), "/srv/stored.dat");
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\Load", "Path"), "/srv/stored.dat");
    // A value of another type reads as no text and is replaced.
    Raw(kUser, "Software\\Load", "Raw", reg::REG_BINARY, "xy");
    // GetKeyValue returns true for this type without giving a text, so LoadString has to go by the
    // text and not by the result alone.
    EXPECT_EQ(m_reg.LoadString(kUser, "Software\\Load", "Raw", "d"), "d");
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\Load", "Raw"), "d");
}

// Whatever makes the read give no text (nothing there, an empty text, a value too long or
// of another type) is replaced by the default; any text, a number's included, is kept.
TEST_F(RegistryTest, LoadStringReplacesWhatReadsAsNoTextAndKeepsTheRest) {
    struct Case {
        const char* sName;
        uint32_t nType;
        std::string sData;
        std::string sResult; // returned, and then stored as type 1
        uint32_t nStoredType;
    };
    // A lone zero byte is dropped and leaves an empty text, so "Zero" is replaced. The number 0
    // reads as "0", which is a text, so it stays and keeps its number type.
    const std::vector<Case> cases{
        {"Empty", reg::REG_SZ, "", "d", reg::REG_SZ},
        {"Zero", reg::REG_SZ, std::string(1, '\0'), "d", reg::REG_SZ},
        {"TooLong", reg::REG_SZ, std::string(1025, 'l'), "d", reg::REG_SZ},
        {"Expand", reg::REG_EXPAND_SZ, "/srv/x", "d", reg::REG_SZ},
        {"Text", reg::REG_SZ, std::string("/srv/t.dat\0", 11), "/srv/t.dat", reg::REG_SZ},
        {"Number", reg::REG_DWORD, Number(0), "0", reg::REG_DWORD},
    };
    for (const Case& c : cases) {
        Raw(kUser, "Software\\Load", c.sName, c.nType, c.sData);
        EXPECT_EQ(m_reg.LoadString(kUser, "Software\\Load", c.sName, "d"), c.sResult) << c.sName;
        uint32_t type = 0;
        std::string stored = kxtest::RegistryData(kUser, "Software\\Load", c.sName, &type);
        EXPECT_EQ(type, c.nStoredType) << c.sName;
        // The result tells what must be stored: "d" means the default has replaced the value,
        // anything else means the original bytes are still there, trailing zero included.
        EXPECT_EQ(stored, c.sResult == "d" ? "d" : c.sData) << c.sName; // written without a zero byte
    }
}

TEST_F(RegistryTest, ArraysGoOutAsFourBytesAnElementAndComeBack) {
    // The braces give the elements, the lower bound and the number of dimensions.
    SafeArray<int32_t> out{{1, -2, 0x01020304}, 0, 1};
    EXPECT_TRUE(m_reg.UpdateKeyBin(kUser, "Software\\Bin", "ints", out));
    uint32_t type = 0;
    // Each element goes out lowest byte first: -2 becomes FE FF FF FF and 0x01020304 becomes 04 03
    // 02 01, together 3 * 4 = 12 bytes.
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\Bin", "ints", &type),
              std::string("\x01\0\0\0\xFE\xFF\xFF\xFF\x04\x03\x02\x01", 12));
    EXPECT_EQ(type, static_cast<uint32_t>(reg::REG_BINARY));
    // Deliberately starts with another size, bound and dimension: a successful read replaces them
    // all and gives one dimension from 0.
    SafeArray<int32_t> in{{7}, 5, 2};
    EXPECT_TRUE(m_reg.GetKeyValueBin(kUser, "Software\\Bin", "ints", in));
    EXPECT_EQ(in.aItems, out.aItems);
    EXPECT_EQ(in.nLowerBound, 0);
    EXPECT_EQ(in.nDimensions, 1);

    SafeArray<float> singles{{1.5F, -0.25F}, 0, 1};
    EXPECT_TRUE(m_reg.UpdateKeyBinS(kUser, "Software\\Bin", "singles", singles));
    SafeArray<float> back;
    EXPECT_TRUE(m_reg.GetKeyValueBinS(kUser, "Software\\Bin", "singles", back));
    EXPECT_EQ(back.aItems, singles.aItems);

    // An array from -1 sends its elements from index 0 on.
    EXPECT_TRUE(m_reg.UpdateKeyBin(kUser, "Software\\Bin", "from-1", SafeArray<int32_t>{{9, 1, 2}, -1, 1}));
    // The 9 sits at index -1 and is not sent; 1 and 2, at indexes 0 and 1, make up the 8 bytes.
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\Bin", "from-1"), std::string("\x01\0\0\0\x02\0\0\0", 8));
}

TEST_F(RegistryTest, ArrayReadsOfOddSizesEmptyAndOversizedValues) {
    // Six bytes need two elements. The second gets 05 06 and two zero bytes, which is 0x0605.
    Raw(kUser, "Software\\Bin", "six", reg::REG_BINARY, "\x01\x02\x03\x04\x05\x06");
    SafeArray<int32_t> a;
    EXPECT_TRUE(m_reg.GetKeyValueBin(kUser, "Software\\Bin", "six", a));
    EXPECT_EQ(a.aItems, (std::vector<int32_t>{0x04030201, 0x0605})); // the rest zero-padded

    Raw(kUser, "Software\\Bin", "empty", reg::REG_BINARY, "");
    // An empty value counts as a successful read but leaves the caller's array alone, down to its
    // lower bound of 3. A true result therefore does not prove that the array was filled.
    SafeArray<int32_t> kept{{42}, 3, 1};
    EXPECT_TRUE(m_reg.GetKeyValueBin(kUser, "Software\\Bin", "empty", kept));
    EXPECT_EQ(kept.aItems, std::vector<int32_t>{42});
    EXPECT_EQ(kept.nLowerBound, 3);

    // The limit for arrays is 4000 bytes, that is 1000 elements; 4004 bytes fail as a whole
    // instead of giving the first 1000.
    Raw(kUser, "Software\\Bin", "4000", reg::REG_BINARY, std::string(4000, '\x01'));
    Raw(kUser, "Software\\Bin", "4004", reg::REG_BINARY, std::string(4004, '\x01'));
    EXPECT_TRUE(m_reg.GetKeyValueBin(kUser, "Software\\Bin", "4000", a));
    EXPECT_EQ(a.aItems.size(), 1000U);
    EXPECT_FALSE(m_reg.GetKeyValueBin(kUser, "Software\\Bin", "4004", a));
    EXPECT_FALSE(m_reg.GetKeyValueBin(kUser, "Software\\Bin", "missing", a));
    SafeArray<float> singles;
    EXPECT_FALSE(m_reg.GetKeyValueBinS(kUser, "Software\\Missing", "v", singles));
}

TEST_F(RegistryTest, ArrayWritersRaiseNineForAnArrayWithoutIndexZeroOrOfTwoDimensions) {
    // The range has to include index 0: 1 to 2 starts after it and -5 to -4 ends before it. The
    // array of two dimensions starts at 0 and is refused for its shape.
    const std::vector<SafeArray<int32_t>> bad{
        {{1, 2}, 1, 1}, // 1 to 2
        {{1, 2, 3, 4}, 0, 2},
        {{}, 0, 0},      // never dimensioned
        {{1, 2}, -5, 1}, // -5 to -4
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        std::string key = "Software\\Bad" + std::to_string(i);
        EXPECT_EQ(ErrorOf([&] { m_reg.UpdateKeyBin(kUser, key, "v", bad[i]); }), 9) << i;
        // The error strikes between creating the key and writing the value, so it leaves a new key
        // without the value. A caller who catches it must expect that key.
        EXPECT_EQ(kxtest::RegistryData(kUser, key, "v"), "<missing>") << i;
        reg::Key k;
        EXPECT_EQ(reg::Key::Open(kUser, key, reg::KEY_READ, k), 0) << "the key was created first";
    }
    EXPECT_EQ(ErrorOf([&] {
                  m_reg.UpdateKeyBinS(kUser, "Software\\BadS", "v", SafeArray<float>{{1.0F}, 1, 1});
              }),
              9);
    // A registry failure comes first and is a result, not an error.
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(m_reg.UpdateKeyBin(0, "Software", "v", bad[0])); }), 0);
}

TEST_F(RegistryTest, DeleteKeyReportsWhetherTheKeyWent) {
    EXPECT_TRUE(m_reg.UpdateKey(kMachine, "Software\\Del\\Leaf", "v", "x"));
    // A key with a subkey stays, so a tree has to be deleted from its leaves upward. The parent
    // goes once the leaf is gone, and deleting the leaf a second time reports false.
    EXPECT_FALSE(m_reg.DeleteKey(kMachine, "Software\\Del")); // it has a subkey
    EXPECT_TRUE(m_reg.DeleteKey(kMachine, "Software\\Del\\Leaf"));
    EXPECT_FALSE(m_reg.DeleteKey(kMachine, "Software\\Del\\Leaf"));
    EXPECT_TRUE(m_reg.DeleteKey(kMachine, "Software\\Del"));
}

// Every key is opened with write rights as well, so a process that may read the store but
// not change it reads nothing through the accessor (a child as an unprivileged user).
TEST_F(RegistryTest, AStoreThatCannotBeWrittenGivesNothingToRead) {
    Raw(kUser, "Software\\Demo", "Path", reg::REG_SZ, "/srv/app/layout.dat");
    Raw(kUser, "Software\\Demo", "Bin", reg::REG_BINARY, Number(7));
    reg::RegistryStore::Instance().Reset();
    // The values were written while the store could still be changed. Now other users may enter
    // the directories and write in the one that holds the store, but the store file is read-only,
    // so its own mode is what has to stop them.
    chmod(m_tmp.Dir().c_str(), 0755);
    chmod(m_tmp.Store().parent_path().c_str(), 0777);
    chmod(m_tmp.Store().c_str(), 0444);
    // The child reports through its return value: 0 when all holds, otherwise the number of the
    // first check that failed, which the parent prints.
    int status = kxtest::InChild(
        [] {
            Registry r;
            std::string text = "as passed";
            // The text has to be emptied too, as with any other failed read.
            if (r.GetKeyValue(kUser, "Software\\Demo", "Path", text) || !text.empty()) {
                return 1;
            }
            if (!kolvex::GetPathFromReg("HKEY_CURRENT_USER\\Software\\Demo\\Path").empty()) {
                return 2;
            }
            // The default is returned even though it cannot be stored; the last line of the test
            // confirms that the stored path did not change.
            if (r.LoadString(kUser, "Software\\Demo", "Path", "/srv/default.dat") != "/srv/default.dat") {
                return 3;
            }
            // Unlike a text, an array keeps its old contents when the read fails.
            SafeArray<int32_t> a{{42}, 0, 1};
            if (r.GetKeyValueBin(kUser, "Software\\Demo", "Bin", a) || a.aItems != std::vector<int32_t>{42}) {
                return 4;
            }
            if (r.UpdateKey(kUser, "Software\\Demo", "Path", "x") ||
                r.UpdateKeyBin(kUser, "Software\\Demo", "Bin", a) || r.DeleteKey(kUser, "Software\\Demo")) {
                return 5;
            }
            // The same value is there for a key opened only to read.
            reg::Key k;
            uint32_t type = 0;
            std::string data;
            if (reg::Key::Open(kUser, "Software\\Demo", reg::KEY_READ, k) != 0 ||
                k.Query("Path", type, data) != 0 || data != "/srv/app/layout.dat") {
                return 6;
            }
            // Closed by hand because the return statement counts the open handles before k would
            // be destroyed.
            k.Close();
            return reg::RegistryStore::Instance().OpenHandles() == 0 ? 0 : 7;
        },
        true);
    // Comes before the skip, which leaves the test at once; otherwise the store would stay
    // read-only on that path.
    chmod(m_tmp.Store().c_str(), 0644);
    if (status == kxtest::kCannotDropRoot) {
        GTEST_SKIP() << "cannot switch to an unprivileged user here";
    }
    EXPECT_EQ(status, 0) << "check " << status << " failed";
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\Demo", "Path"), "/srv/app/layout.dat");
}

TEST_F(RegistryTest, GetPathFromRegResolvesRegistryLocations) {
    Raw(kUser, "A\\B", "C", reg::REG_SZ, "/srv/c.dat");
    // The empty name makes this the default value of the key, reached below by a location that
    // ends in a backslash. The length 17 includes the zero byte.
    Raw(kUser, "A\\B", "", reg::REG_SZ, std::string("/srv/default.dat\0", 17));
    // An empty key path puts the value directly under the root.
    Raw(kUser, "", "Top", reg::REG_SZ, "/srv/top.dat");
    Raw(kUser, "A\\B", "Expand", reg::REG_EXPAND_SZ, std::string("/srv/x\0", 7));
    Raw(kUser, "A\\B", "Number", reg::REG_DWORD, Number(300));
    // Stored under the machine root in SOFTWARE\Classes and read below as HKEY_CLASSES_ROOT, which
    // shows that this root leads there.
    Raw(kMachine, "SOFTWARE\\Classes\\TypeLib\\{831FDD16-0C5C-11D2-A9FC-0000F8754DA1}\\2.0", "", reg::REG_SZ,
        "Microsoft Windows Common Controls 6.0 (SP6)");
    Raw(kUser, "A\\B", "C:\\odd", reg::REG_SZ, "never"); // a value name the notation cannot reach

    // The root is the part before the first backslash, and the value name the part after the last
    // one. So "C:\odd" is taken as value "odd" in a key "A\B\C:", which does not exist. Roots must
    // be spelled out but may be in any case, and whatever cannot be read gives an empty text
    // instead of an error.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"hkey_current_user\\A\\B\\C", "/srv/c.dat"},
        {"HKEY_CURRENT_USER\\a\\b\\c", "/srv/c.dat"},
        {"HKEY_CURRENT_USER\\A\\B\\", "/srv/default.dat"},
        {"HKEY_CURRENT_USER\\Top", "/srv/top.dat"},
        {"HKEY_CURRENT_USER\\A\\B\\Number", "300"},
        {"HKEY_CLASSES_ROOT\\TypeLib\\{831FDD16-0C5C-11D2-A9FC-0000F8754DA1}\\2.0\\",
         "Microsoft Windows Common Controls 6.0 (SP6)"},
        {"HKEY_CURRENT_USER\\A\\B\\Expand", ""},
        {"HKEY_CURRENT_USER\\A\\B\\Missing", ""},
        {"HKEY_CURRENT_USER\\A\\Missing\\C", ""},
        {"HKCU\\A\\B\\C", ""}, // abbreviations are not root names here
        {"HKEY_NOWHERE\\A\\B\\C", ""},
        {"no backslash at all", ""},
        {"", ""},
        {"HKEY_CURRENT_USER\\A\\B\\C:\\odd", ""},
    };
    for (const auto& [location, expected] : cases) {
        EXPECT_EQ(kolvex::GetPathFromReg(location), expected) << location;
    }
}

// The single-byte calls end a name at a zero byte; a name with one inside names nothing
// rather than the name before it.
TEST_F(RegistryTest, NamesWithAZeroByteInsideNameNothing) {
    Raw(kUser, "A\\B", "C", reg::REG_SZ, "/srv/c.dat");
    // The explicit lengths keep the zero byte and the x behind it. Cut at the zero, these names
    // would be the existing key A\B and the existing value C, so a call that shortens them would
    // hit real data.
    const std::string cutKey("A\\B\0x", 5);
    const std::string cutName("C\0x", 3);
    std::string text = "as passed";
    EXPECT_FALSE(m_reg.GetKeyValue(kUser, cutKey, "C", text));
    EXPECT_EQ(text, "");
    text = "as passed";
    EXPECT_FALSE(m_reg.GetKeyValue(kUser, "A\\B", cutName, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(kolvex::GetPathFromReg("HKEY_CURRENT_USER\\" + cutKey + "\\C"), "");
    EXPECT_EQ(kolvex::GetPathFromReg("HKEY_CURRENT_USER\\A\\B\\" + cutName), "");

    // Four writes with such names: the first three report false, and LoadString returns its
    // default without storing it. The original text in C proves that none of them reached the
    // shortened name.
    EXPECT_FALSE(m_reg.UpdateKey(kUser, "A\\B", cutName, "/srv/other.dat"));
    EXPECT_FALSE(m_reg.UpdateKey(kUser, cutKey, "C", "/srv/other.dat"));
    EXPECT_FALSE(m_reg.UpdateKeyBin(kUser, "A\\B", cutName, SafeArray<int32_t>{{1}, 0, 1}));
    EXPECT_EQ(m_reg.LoadString(kUser, "A\\B", cutName, "/srv/default.dat"), "/srv/default.dat");
    EXPECT_EQ(kxtest::RegistryData(kUser, "A\\B", "C"), "/srv/c.dat");
    SafeArray<int32_t> a{{42}, 0, 1};
    EXPECT_FALSE(m_reg.GetKeyValueBin(kUser, "A\\B", cutName, a));
    EXPECT_FALSE(m_reg.DeleteKey(kUser, cutKey));
    reg::Key k;
    // A\B is still there, so the DeleteKey above did not act on the shortened key.
    EXPECT_EQ(reg::Key::Open(kUser, "A\\B", reg::KEY_READ, k), 0);
    // A zero byte in the data is no name: it is stored as given.
    EXPECT_TRUE(m_reg.UpdateKey(kUser, "A\\B", "D", std::string("x\0y", 3)));
    EXPECT_EQ(kxtest::RegistryData(kUser, "A\\B", "D"), std::string("x\0y", 3));
}

// The store keeps every text whole; what the code page cannot carry fails the operation
// instead of reading or writing '?' in its place.
TEST_F(RegistryTest, TextsTheCodePageCannotCarryFailInsteadOfNamingSomethingElse) {
    Raw(kUser, "Software\\Cp", "Path", reg::REG_SZ, "/srv/日本語.dat");
    Raw(kUser, "Software\\Cp", "???", reg::REG_SZ, "/srv/other.dat"); // what '?'s would name
    Raw(kUser, "Software\\???", "Path", reg::REG_SZ, "/srv/other.dat");
    std::string text = "as passed";
    // The key and value names are fine here; it is the stored text that cannot be converted, and
    // that fails like a missing value.
    EXPECT_FALSE(m_reg.GetKeyValue(kUser, "Software\\Cp", "Path", text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(kolvex::GetPathFromReg("HKEY_CURRENT_USER\\Software\\Cp\\Path"), "");
    // Here the value name, and in the next line the key, cannot be converted. Both give an empty
    // text instead of the decoy's path.
    EXPECT_EQ(kolvex::GetPathFromReg("HKEY_CURRENT_USER\\Software\\Cp\\日本語"), "");
    EXPECT_EQ(kolvex::GetPathFromReg("HKEY_CURRENT_USER\\Software\\日本語\\Path"), "");
    // Names and data the code page carries read as before; the limit of 1024 bytes is one of
    // bytes in the code page (2000 bytes of UTF-8 here).
    std::string wide;
    // Each "ä" takes two bytes in UTF-8, so the stored data is well over 1024 bytes and still
    // reads whole.
    for (int i = 0; i < 1000; ++i) {
        wide += "ä";
    }
    Raw(kUser, "Software\\Cp", "wide", reg::REG_SZ, wide);
    EXPECT_TRUE(m_reg.GetKeyValue(kUser, "Software\\Cp", "wide", text));
    EXPECT_EQ(text, wide);
    Raw(kUser, "Software\\Größe", "Maß", reg::REG_SZ, std::string("/srv/Größe.dat\0", 16));
    EXPECT_EQ(kolvex::GetPathFromReg("HKEY_CURRENT_USER\\Software\\GRÖSSE\\maß"), "/srv/Größe.dat");

    // Nothing is written for a text, value name or key that the code page cannot carry.
    EXPECT_FALSE(m_reg.UpdateKey(kUser, "Software\\Cp", "Path", "/srv/ру.dat"));
    EXPECT_FALSE(m_reg.UpdateKey(kUser, "Software\\Cp", "名", "/srv/a.dat"));
    EXPECT_FALSE(m_reg.UpdateKey(kUser, "Software\\Новый", "Path", "/srv/a.dat"));
    // Both the original and the decoy are unchanged, so the refused writes went neither to the
    // real name nor to the one made of question marks.
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\Cp", "Path"), "/srv/日本語.dat");
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\Cp", "???"), "/srv/other.dat");
    reg::Key none;
    // The key was not even created, so the names and the text are checked before the store is
    // touched. The array writers differ: they create the key before they raise 9.
    EXPECT_EQ(reg::Key::Open(kUser, "Software\\Новый", reg::KEY_READ, none), reg::ERROR_FILE_NOT_FOUND);
    // LoadString hands back its default and leaves the stored text alone.
    EXPECT_EQ(m_reg.LoadString(kUser, "Software\\Cp", "Path", "/srv/default.dat"), "/srv/default.dat");
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\Cp", "Path"), "/srv/日本語.dat");
    // Deleting under a converted name would have removed the decoy key, whose value is read once
    // more to show that it is still there.
    EXPECT_FALSE(m_reg.DeleteKey(kUser, "Software\\日本語"));
    EXPECT_EQ(kxtest::RegistryData(kUser, "Software\\???", "Path"), "/srv/other.dat");
}
