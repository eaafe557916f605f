// What the tools tell a user who did something a little wrong: one line that says what the
// file or library is, the number of the error behind a failure, help where it is looked for.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunTool.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/container/ClassStore.h>

using kx::container::ClassStore;

namespace {

const std::filesystem::path kBin(KX_BIN_DIR);

class InTheUsersWords : public ::testing::Test {
protected:
    kxtest::ToolResult Run(const std::string& p_sProgram, const std::vector<std::string>& p_aArgs) {
        return kxtest::RunTool((kBin / p_sProgram).string(), p_aArgs, m_registry.Dir(), "",
                               {m_registry.Dir(), {}, {}});
    }
    std::string File(const std::string& p_sName) const { return (m_registry.Dir() / p_sName).string(); }

    kxtest::TempRegistry m_registry;
};

int Lines(const std::string& p_s) {
    return static_cast<int>(std::count(p_s.begin(), p_s.end(), '\n'));
}

} // namespace

// Text whose first four bytes read as a count of 1819043176 layouts, and a count of 52.
TEST_F(InTheUsersWords, ShowOfAFileWithAnImpossibleCountSaysItIsNoLayoutFileInOneLine) {
    struct Case {
        std::string sBytes;
        std::string sCount;
    };
    std::string fiftyTwo(5308, '\0');
    fiftyTwo[0] = 52;
    const Case cases[] = {{std::string(6000, 'h').replace(0, 5, "hello"), "1819043176"}, {fiftyTwo, "52"}};
    for (const Case& c : cases) {
        std::ofstream(File("notes.txt"), std::ios::binary) << c.sBytes;
        kxtest::ToolResult r = Run("kolvex-layout", {"show", File("notes.txt")});
        EXPECT_EQ(r.nStatus, 1) << r.sErr;
        EXPECT_EQ(r.sOut, "");
        EXPECT_EQ(r.sErr, "kolvex-layout: error: " + File("notes.txt") +
                              ": not a layout file: its directory counts " + c.sCount +
                              " layouts, and a layout file holds 0 to 51\n");
        EXPECT_EQ(Run("kolvex-layout", {"show", File("notes.txt"), "--json"}).sOut, "");
    }
}

// The unversioned link is what a host finds after the next minor version: it is recorded as
// given, and the versioned file's name still takes it back, being the same library.
TEST_F(InTheUsersWords, RegsvrRecordsTheLinkAsGivenAndSaysWhenNothingIsRegistered) {
    const std::string link = (kBin / "libKolvex.so").string();
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    const std::string file = std::filesystem::canonical(link).string();
    ASSERT_NE(file, link);

    kxtest::ToolResult first = Run("kolvex-regsvr", {"unregister", link});
    EXPECT_EQ(first.nStatus, 0) << first.sErr;
    EXPECT_EQ(first.sErr, "kolvex-regsvr: note: " + link + " is not registered: nothing to unregister\n");
    EXPECT_EQ(first.sOut, "");

    kxtest::ToolResult reg = Run("kolvex-regsvr", {"register", link});
    ASSERT_EQ(reg.nStatus, 0) << reg.sErr;
    EXPECT_EQ(reg.sOut, "registered " + link + "\n");
    ASSERT_TRUE(ClassStore::Find("Kolvex.QzListAddon"));
    EXPECT_EQ(ClassStore::Find("Kolvex.QzListAddon")->sLibraryPath, link);

    kxtest::ToolResult unreg = Run("kolvex-regsvr", {"unregister", file});
    EXPECT_EQ(unreg.nStatus, 0) << unreg.sErr;
    EXPECT_EQ(unreg.sErr, "");
    EXPECT_FALSE(ClassStore::Find("Kolvex.QzListAddon"));
    EXPECT_EQ(Run("kolvex-regsvr", {"unregister", file}).sErr,
              "kolvex-regsvr: note: " + file + " is not registered: nothing to unregister\n");
}

// A failure caused by an error of the run time or the registry ends with its number.
TEST_F(InTheUsersWords, AFailuresCauseCarriesItsErrorNumber) {
    struct Case {
        std::string sProgram;
        std::vector<std::string> aArgs;
        std::string sErr;
    };
    std::filesystem::create_directory(File("folder"));
    const Case cases[] = {
        {"kolvex-regsvr",
         {"register", File("missing.so")},
         "kolvex-regsvr: error: File not found: " + File("missing.so") + " (error 53)\n"},
        {"kolvex-reg",
         {"query", "HKCU\\Software\\NoSuchKey"},
         "kolvex-reg: error: cannot open HKEY_CURRENT_USER\\Software\\NoSuchKey: the registry key or value "
         "was not "
         "found (error 2)\n"},
        {"kolvex-reg",
         {"delete", "HKCU\\Software\\NoSuchKey", "/v", "A", "/f"},
         "kolvex-reg: error: cannot delete the value A of HKEY_CURRENT_USER\\Software\\NoSuchKey: the "
         "registry key or "
         "value was not found (error 2)\n"},
        {"kolvex-layout",
         {"show", File("missing.dat")},
         "kolvex-layout: error: File not found: '" + File("missing.dat") +
             "' (No such file or directory) (error 53)\n"},
    };
    for (const Case& c : cases) {
        kxtest::ToolResult r = Run(c.sProgram, c.aArgs);
        EXPECT_EQ(r.nStatus, 1) << c.sProgram << " " << c.aArgs[0];
        EXPECT_EQ(r.sErr, c.sErr);
        EXPECT_EQ(Lines(r.sErr), 1);
    }
}

TEST_F(InTheUsersWords, HelpIsOnStandardOutputWithStatusZeroInEveryProgram) {
    std::vector<std::string> programs{"kolvex-layout", "kolvex-reg", "kolvex-regsvr"};
#ifdef KX_HAVE_HARNIX
    programs.emplace_back("harnix");
#endif
    for (const std::string& program : programs) {
        for (const char* option : {"--help", "-h"}) {
            kxtest::ToolResult r = Run(program, {option});
            EXPECT_EQ(r.nStatus, 0) << program << " " << option << "\n" << r.sErr;
            EXPECT_NE(r.sOut.find("sage"), std::string::npos) << program << " " << option << "\n" << r.sOut;
            EXPECT_EQ(r.sErr, "") << program << " " << option;
        }
    }
}
