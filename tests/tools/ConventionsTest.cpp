// Every program by the same command-line conventions: a mistake in the call is named on one
// "PROG: error: ..." line with status 2, a failed operation with status 1, and no parser's
// own text reaches the user.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunTool.h"
#include "tests/support/TempRegistry.h"

namespace {

// Cuts at the first newline and leaves it out. Without a newline, find gives npos and substr
// returns the whole text, so an empty standard error yields an empty string and a failed
// comparison, not an exception.
std::string FirstLine(const std::string& p_s) {
    return p_s.substr(0, p_s.find('\n'));
}

// GoogleTest builds a new fixture object for each test, so the key that the export test adds
// belongs to that test's own TempRegistry and cannot influence the table of mistakes.
class ToolConventions : public ::testing::Test {
protected:
    // Takes the bare file name of a program and joins it to KX_BIN_DIR. The registry's directory
    // is passed twice, as RunTool's directory argument and as the first member of the place, and
    // File builds its paths in that same directory.
    kxtest::ToolResult Run(const std::string& p_sProgram, const std::vector<std::string>& p_aArgs,
                           const std::string& p_sInput = "") {
        return kxtest::RunTool(std::string(KX_BIN_DIR) + "/" + p_sProgram, p_aArgs, m_registry.Dir(), p_sInput,
                               {m_registry.Dir(), {}});
    }
    std::string File(const std::string& p_sName) const { return (m_registry.Dir() / p_sName).string(); }

    kxtest::TempRegistry m_registry;
};

// Each row is one run, and the first line of standard error is compared whole, so a change of
// wording in a tool has to be made here as well.
TEST_F(ToolConventions, MistakesAndFailuresAreNamedOnOneLineWithTheirStatus) {
    // Nothing creates this file. The rows that name it are expected to fail before a layout is
    // written, which the last check of the test confirms.
    const std::string layouts = File("layouts.dat");
    const std::string missing = File("missing.reg");
    const std::string location = "HKEY_CURRENT_USER\\Software\\KolvexTest\\Nowhere\\Path";
    // import has to meet a path that exists but is no file, because the message then ends in "Is a
    // directory" where missing.reg gives "No such file or directory".
    std::filesystem::create_directory(File("folder"));
    // A heading line and one row, separated by tabs, as load prints them without --json. save must
    // recognise this form and name it, not merely call it bad JSON.
    const std::string table = "Key\tText\tTag\tIndex\tWidth\tVisible\tPosition\na\t\t\t0\t0\t-1\t0\n";
    // The ending that three of save's refusals share. The refusal of null has its own wording,
    // since null is valid JSON that load --json itself prints.
    const std::string json = "save reads a JSON array of column objects, as 'load --json' prints it";
    struct Case {
        const char* sProgram;
        std::vector<std::string> aArgs;
        std::string sInput;
        int nStatus;
        std::string sFirstLine; // of standard error
    };
    std::vector<Case> cases{
        {"kolvex-layout", {"--bogus"}, "", 2, "kolvex-layout: error: unknown option --bogus"},
        {"kolvex-layout", {"show", "--bogus", layouts}, "", 2, "kolvex-layout: error: unknown option --bogus"},
        {"kolvex-layout", {"load", layouts, "1", "--jsn=1"}, "", 2, "kolvex-layout: error: unknown option --jsn"},
        {"kolvex-layout", {"load", layouts, "1", "extra"}, "", 2, "kolvex-layout: error: unexpected argument \"extra\""},
        {"kolvex-layout", {}, "", 2, "kolvex-layout: error: missing command (the commands are show, load, save and reset)"},
        {"kolvex-layout", {"frobnicate"}, "", 2,
         "kolvex-layout: error: unknown command \"frobnicate\" (the commands are show, load, save and reset)"},
        {"kolvex-layout", {"save", layouts, "1"}, table, 1,
         "kolvex-layout: error: invalid columns on standard input: this is what 'load' prints without --json; " +
             json},
        {"kolvex-layout", {"save", layouts, "1"}, "[\n  {\"Key\": a}]", 1,
         "kolvex-layout: error: invalid columns on standard input: not JSON (it goes wrong at line 2, column 11); " +
             json},
        {"kolvex-layout", {"save", layouts, "1"}, "", 1,
         "kolvex-layout: error: invalid columns on standard input: there is nothing; " + json},
        {"kolvex-layout", {"save", layouts, "1"}, "null\n", 1,
         "kolvex-layout: error: invalid columns on standard input: null, what 'load --json' prints where no "
         "layout is stored; save needs an array of column objects"},
        {"kolvex-layout", {"show", "--from-registry", location}, "", 1,
         "kolvex-layout: error: the registry location \"" + location + "\" holds no path"},
        {"kolvex-layout", {"show", File("missing.dat")}, "", 1,
         "kolvex-layout: error: File not found: '" + File("missing.dat") + "' (No such file or directory) (error 53)"},
        {"kolvex-reg", {"--bogus"}, "", 2, "kolvex-reg: error: unknown option --bogus"},
        {"kolvex-reg", {"query", "HKCU\\Software", "--bogus"}, "", 2, "kolvex-reg: error: query: unknown option --bogus"},
        {"kolvex-reg", {"import", "-x"}, "", 2, "kolvex-reg: error: import: unknown option -x"},
        {"kolvex-reg", {}, "", 2,
         "kolvex-reg: error: missing command (the commands are add, query, delete, import, export and resolve)"},
        {"kolvex-reg", {"import", missing}, "", 1,
         "kolvex-reg: error: cannot read " + missing + ": No such file or directory (nothing imported)"},
        {"kolvex-reg", {"import", File("folder")}, "", 1,
         "kolvex-reg: error: cannot read " + File("folder") + ": Is a directory (nothing imported)"},
        {"kolvex-reg", {"export", "HKEY_CURRENT_USER", File("no/such/folder.reg")}, "", 1,
         "kolvex-reg: error: cannot write " + File("no/such/folder.reg") + ": No such file or directory"},
        {"kolvex-regsvr", {"--bogus"}, "", 2, "kolvex-regsvr: error: unknown option --bogus"},
        {"kolvex-regsvr", {"typelib", "--all", "lib.so"}, "", 2, "kolvex-regsvr: error: unknown option --all"},
        {"kolvex-regsvr", {"register", File("missing.so")}, "", 1,
         "kolvex-regsvr: error: File not found: " + File("missing.so") + " (error 53)"},
#ifdef KX_HAVE_HARNIX
        {"harnix", {"--bogus"}, "", 2, "harnix: error: unknown option --bogus"},
        {"harnix", {"--headless", "extra"}, "", 2, "harnix: error: unexpected argument \"extra\""},
        {"harnix", {"--headless", "--script", "-"}, "header-resize Column1 99999999999\n", 1,
         "harnix: error: script line 1: the width 99999999999 is too large for header-resize (at most 2147483647)"},
        {"harnix", {"--headless", "--script", "-"}, "header-resize Column1 wide\n", 1,
         "harnix: error: script line 1: header-resize needs a whole number of 0 or more (the width), not \"wide\""},
#endif
    };
    for (const Case& c : cases) {
        std::string shown = c.sProgram;
        for (const std::string& a : c.aArgs) {
            shown += " " + a;
        }
        // All rows are checked by the same statements, so this trace is what tells which command
        // line a failure belongs to. It ends with the iteration.
        SCOPED_TRACE(shown);
        kxtest::ToolResult r = Run(c.sProgram, c.aArgs, c.sInput);
        EXPECT_EQ(r.nStatus, c.nStatus) << r.sErr;
        EXPECT_EQ(FirstLine(r.sErr), c.sFirstLine);
        // A mistake in the call also has to point to --help, below the first line or on it. Failed
        // operations are not held to that.
        if (c.nStatus == 2) {
            EXPECT_NE(r.sErr.find("--help' for more information."), std::string::npos) << r.sErr;
        }
    }
    // Checked after all rows, so it covers the refused saves as well as the rejected calls to show
    // and load.
    EXPECT_FALSE(std::filesystem::exists(layouts));
}

// What the help promises of the files the tools write.
TEST_F(ToolConventions, ExportsHelpSaysHowItWritesTheFile) {
    kxtest::ToolResult help = Run("kolvex-reg", {"export", "--help"});
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_NE(help.sOut.find("UTF-16LE with a byte-order mark"), std::string::npos) << help.sOut;
    // The export needs a key with a value in it, so a failure here or in the export ends the test
    // before a missing file is read.
    ASSERT_EQ(Run("kolvex-reg", {"add", "HKCU\\Software\\K", "/v", "n", "/d", "x"}).nStatus, 0);
    ASSERT_EQ(Run("kolvex-reg", {"export", "HKCU\\Software\\K", File("k.reg")}).nStatus, 0);
    std::ifstream in(File("k.reg"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length 4 is needed because the text holds a zero byte: without it the string would end
    // after the W and have three bytes. W and 0 are the letter in UTF-16LE, low byte first.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFEW\0", 4)); // the mark, then "Windows ..."
}

} // namespace
