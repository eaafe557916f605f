// Registry locations of the layout file (PathFromReg) that are malformed, far too long, or
// name a value of any type: each gives the path or nothing, never a crash or an open key,
// and a location that gives nothing is an empty file name, so no file is touched.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/GetPathFromReg.h"
#include "model/IniBrowser.h"
#include <kolvex/registry/RegKey.h>
#include <kolvex/registry/RegistryStore.h>

#include "tests/addon/StoredAddonFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ReportedErrors.h"

namespace reg = kx::registry;
using kxtest::LayoutBytes;

namespace {

constexpr int32_t kUser = reg::HKEY_CURRENT_USER;

void Raw(const std::string& p_sKey, const std::string& p_sName, uint32_t p_nType,
         const std::string& p_sData) {
    reg::Key k;
    ASSERT_EQ(reg::Key::Create(kUser, p_sKey, reg::KEY_ALL_ACCESS, k), 0) << p_sKey.size();
    ASSERT_EQ(k.Set(p_sName, p_nType, p_sData), 0);
}

std::string Le32(uint32_t p_n) {
    std::string b(4, '\0');
    for (size_t i = 0; i < 4; ++i) {
        b[i] = static_cast<char>((p_n >> (8 * i)) & 0xFF);
    }
    return b;
}

class BadRegistryLocation : public kxtest::StoredAddonTest {
protected:
    void TearDown() override { EXPECT_EQ(reg::RegistryStore::Instance().OpenHandles(), 0U); }
};

TEST_F(BadRegistryLocation, EveryLocationGivesThePathOrNothing) {
    const std::string path = LayoutPath().string();
    const std::string longName(10000, 'n');
    std::string longPath;
    for (int i = 0; i < 1000; ++i) {
        longPath += "Key" + std::to_string(i % 10) + "\\";
    }
    longPath += "Value"; // 10,000 characters and more, in a thousand levels
    Raw("Demo", "Path", reg::REG_SZ, path);
    Raw("Demo", "", reg::REG_SZ, path + std::string(1, '\0'));
    Raw("Demo", longName, reg::REG_SZ, path);
    Raw(longPath.substr(0, longPath.rfind('\\')), "Value", reg::REG_SZ, path);
    // A value of every type the registry knows, and odd sizes of the two that are read.
    struct Typed {
        const char* sName;
        uint32_t nType;
        std::string sData;
        std::string sExpected;
    };
    const std::vector<Typed> typed{
        {"None", 0, path, ""},
        {"Sz", 1, path, path},
        {"SzEmpty", 1, "", ""},
        {"Sz1024", 1, std::string(1024, 'a'), std::string(1024, 'a')},
        {"Sz1025", 1, std::string(1025, 'a'), ""},
        {"ExpandSz", 2, path, ""},
        {"Binary", 3, path, ""},
        {"Dword", 4, Le32(300), "300"},
        {"DwordMinusOne", 4, Le32(0xFFFFFFFFu), "-1"},
        {"DwordShort", 4, std::string("\x05", 1), "5"},
        {"DwordLong", 4, Le32(7) + Le32(9), "7"},
        {"DwordEmpty", 4, "", "0"},
        {"DwordBigEndian", 5, Le32(300), ""},
        {"Link", 6, path, ""},
        {"MultiSz", 7, path + std::string(2, '\0'), ""},
        {"ResourceList", 8, path, ""},
        {"Qword", 11, Le32(300) + Le32(0), ""},
        {"Odd", 0x7FFFFFFF, path, ""},
    };
    for (const Typed& t : typed) {
        Raw("Demo\\Typed", t.sName, t.nType, t.sData);
    }

    struct Case {
        std::string sLocation;
        std::string sExpected;
    };
    std::vector<Case> cases{
        {"no backslash", ""},
        {"HKEY_CURRENT_USER", ""},
        {"HKEY_NOWHERE\\Demo\\Path", ""},
        {"HKEY_CURRENT_USERS\\Demo\\Path", ""},
        {"\\Demo\\Path", ""},
        {"HKEY_CURRENT_USER\\Demo\\Path", path},
        {"HKEY_CURRENT_USER\\Demo\\", path},   // the default value, its zero byte dropped
        {"HKEY_CURRENT_USER\\Demo\\\\", path}, // key path "Demo\\" is the key Demo
        {"HKEY_CURRENT_USER\\\\", ""},
        {"HKEY_CURRENT_USER\\Demo\\" + longName, path},
        {"HKEY_CURRENT_USER\\" + longPath, path},
        {"HKEY_CURRENT_USER\\" + std::string(10000, '\\'), ""},
        {"HKEY_CURRENT_USER\\Demo\\" + std::string(10000, 'x'), ""},
        {std::string(10000, 'H') + "\\Demo\\Path", ""},
    };
    for (const Typed& t : typed) {
        cases.push_back({std::string("HKEY_CURRENT_USER\\Demo\\Typed\\") + t.sName, t.sExpected});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sLocation.substr(0, 60) + " (" + std::to_string(c.sLocation.size()) + " characters)");
        EXPECT_EQ(kolvex::GetPathFromReg(c.sLocation), c.sExpected);
        if (!c.sExpected.empty() && c.sExpected != path) {
            continue; // a number or a text that is no file of this test
        }
        // Through the layout file: nothing found is an empty name, and no file is touched.
        std::filesystem::remove(LayoutPath());
        kolvex::IniBrowser browser;
        int32_t key = 0;
        EXPECT_EQ(browser.SaveInfo(c.sLocation, key, std::make_shared<kolvex::LColumns>(), true),
                  c.sExpected.empty() ? 0 : 1);
        EXPECT_EQ(key, c.sExpected.empty() ? 0 : 1);
        EXPECT_EQ(std::filesystem::exists(LayoutPath()), !c.sExpected.empty());
        EXPECT_EQ(browser.LoadInfo(c.sLocation, 1, true) != nullptr, !c.sExpected.empty());
    }
}

// A location holding a name with a zero byte inside names no file: the name is not cut at
// the zero byte to reach another one.
TEST_F(BadRegistryLocation, ANameWithAZeroByteInsideNamesNoFile) {
    const std::string path = LayoutPath().string();
    WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) +
                    LayoutBytes::Layout({{"K1", "Column1", 1, 900, -1, 1, ""}}));
    const std::string before = kxtest::FileDigest(LayoutPath().string());
    Raw("Demo", "Cut", reg::REG_SZ, path + std::string(1, '\0') + ".other");
    const std::string location = "HKEY_CURRENT_USER\\Demo\\Cut";
    kolvex::IniBrowser browser;
    EXPECT_EQ(browser.LoadInfo(location, 1, true), nullptr);
    int32_t key = 1;
    std::string description;
    EXPECT_EQ(
        kxtest::ErrorOf([&] { browser.SaveInfo(location, key, std::make_shared<kolvex::LColumns>(), true); },
                        &description),
        kx::rteBadFileName)
        << description;
    EXPECT_EQ(kxtest::FileDigest(LayoutPath().string()), before);
}

// The add-on with a location that gives nothing: the list's own columns, and its saves store
// nothing; the load and the end's save each say so, and the form keeps its key for the day
// the location gives a file.
TEST_F(BadRegistryLocation, TheAddonWithALocationThatGivesNothingKeepsTheListAndWritesNothing) {
    for (const char* location :
         {"no backslash", "HKEY_NOWHERE\\Demo\\Path", "HKEY_CURRENT_USER\\Demo\\Missing"}) {
        SCOPED_TRACE(location);
        kxtest::ReportedErrors reported;
        Load({{"ListName", "ListView1"}, {"IniFile", location}, {"FileKey", 1}, {"PathFromReg", true}});
        EXPECT_EQ(addon->Columns()->Count(), 5);
        Unload();
        ASSERT_EQ(reported.aReports.size(), 2u);
        EXPECT_NE(reported.aReports[0].sDescription.find("was not loaded"), std::string::npos);
        EXPECT_NE(reported.aReports[1].sDescription.find("was not saved"), std::string::npos);
        EXPECT_EQ(addon->FileKey(), 1);
        EXPECT_FALSE(std::filesystem::exists(LayoutPath()));
    }
}

} // namespace
