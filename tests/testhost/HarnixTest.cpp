// Harnix end to end, as a user runs it: the program started in a folder of its own with a
// script on standard input, on the Qt backend (offscreen, real input events) and on the
// headless one, which must answer alike.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/addon/LayoutFile.h"
#include "tests/testhost/Harnix.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;

namespace {

// What the dump action prints for the list as designed: one line per column with index, key,
// caption, width and position, separated by tabs and closed by "end". The key "_Cloumn1" is spelt
// this way in the form, so the tests must repeat it exactly.
const std::string kDesigned = "1\t_Cloumn1\tColumn1\t1440\t1\n"
                              "2\tColumn2\tColumn2\t1440\t2\n"
                              "3\tColumn3\tColumn3\t1440\t3\n"
                              "end\n";

// Through the field chooser: Column2 hidden, Column3 moved in front of Column1.
const std::string kHideAndReorder = "header-rightclick Column1\n"
                                    "menu \"Field Chooser...\"\n"
                                    "untick lvColumns Column2\n"
                                    "select lvColumns Column3\n"
                                    "click btUp\n"
                                    "click btUp\n"
                                    "click btOk\n";
// The dump after kHideAndReorder. Column3 goes up twice, from third place to first, and Column1
// ends last. In the header the hidden Column2 keeps a place too, at the front with width 0, so the
// shown columns stand at 2 and 3 and not at 1 and 2.
const std::string kHiddenAndReordered = "1\t_Cloumn1\tColumn1\t1440\t3\n"
                                        "2\tColumn2\tColumn2\t0\t1\n"
                                        "3\tColumn3\tColumn3\t1440\t2\n"
                                        "end\n";

// Status and both output streams as one text for a failure message, so that a failed check shows
// what the program said without running it again.
std::string Describe(const HarnixResult& p_r) {
    return "status " + std::to_string(p_r.nStatus) + "\nstdout:\n" + p_r.sOut + "stderr:\n" + p_r.sErr;
}

// Runs each test once per backend with the same expected text, which is how the two are held to
// answering alike. GoogleTest builds a new fixture for each test and parameter, so each starts
// with an empty working folder. Tests that loop over cases make a Harnix of their own per case,
// because a layout file left by one case would change the next.
class HarnixScripts : public ::testing::TestWithParam<EBackend> {
protected:
    // Several calls within one test share the working folder, so a layout file or stored form
    // written by one run is what the next one meets. The program's standard input is the script,
    // passed by Harnix::Run as "--script -".
    HarnixResult Run(const std::string& p_sScript, std::vector<std::string> p_aArgs = {}) const {
        return m_oHarnix.Run(GetParam(), std::move(p_aArgs), p_sScript);
    }
    // Returns a copy of the path; the folder itself belongs to m_oHarnix and lasts as long as the
    // fixture.
    std::filesystem::path Dir() const { return m_oHarnix.Dir(); }
    // Designs a copy of the built-in form, Designed.kxform, with the script (closing the form
    // stores it), then runs the stored form with the second script.
    std::pair<HarnixResult, HarnixResult> DesignThenRun(const std::string& p_sDesign,
                                                        const std::string& p_sRun) const {
        // copy_file without options throws when the target exists, so this helper can be called
        // once per working folder.
        const std::filesystem::path form = Dir() / "Designed.kxform";
        std::filesystem::copy_file(Harnix::BuiltInForm(), form);
        HarnixResult design = Run(p_sDesign, {"--design", "--form", form.string()});
        // Runs even if the design run failed, so callers check the status of both results, the
        // design's first.
        HarnixResult run = Run(p_sRun, {"--form", form.string()});
        return {design, run};
    }

    // Owns the working folder and the folder for the program's own data; const methods can still
    // run the program, since Harnix::Run is const.
    Harnix m_oHarnix;
};

} // namespace

// Two runs in one folder. The first changes the columns and leaves them to be saved as the form
// closes; the second makes no change, so the layout it prints can come from nowhere but the file.
TEST_P(HarnixScripts, TheFirstRunLeavesTheLayoutFileAndTheSecondRestoresIt) {
    // A layout file already here would replace the designed columns and make the first dump
    // meaningless.
    ASSERT_TRUE(std::filesystem::is_empty(Dir()));
    HarnixResult first = Run("dump\ndump-model\n" + kHideAndReorder + "dump\n");
    ASSERT_EQ(first.nStatus, 0) << Describe(first);
    // dump-model prints another order of fields than dump: key, caption, index, width, shown (-1)
    // or hidden (0), and position. The last block is the list after the field chooser's OK.
    EXPECT_EQ(first.sOut, kDesigned +
                              "_Cloumn1\tColumn1\t1\t1440\t-1\t1\n"
                              "Column2\tColumn2\t2\t1440\t-1\t2\n"
                              "Column3\tColumn3\t3\t1440\t-1\t3\n"
                              "end\n" +
                              kHiddenAndReordered);

    // Record 1 is the directory: one key, key 1, in record 2; two 5308-byte records.
    const auto bytes = kxtest::ReadBytes((Dir() / "TestFile.dat").string());
    // 10616 is 2 times 5308: the directory and one layout. In the directory the count of layouts
    // is at offset 0, the record numbers start at offset 4 and the keys at 5104, which leaves 204
    // bytes, or 51 four-byte keys, up to the record's end.
    ASSERT_EQ(bytes.size(), 10616u);
    EXPECT_EQ(kxtest::LongAt(bytes, 0), 1);
    EXPECT_EQ(kxtest::LongAt(bytes, 5104), 1);
    EXPECT_EQ(kxtest::LongAt(bytes, 4), 2);

    HarnixResult second = Run("dump\ndump-model\n");
    ASSERT_EQ(second.nStatus, 0) << Describe(second);
    // The list and the model tell the same layout differently. The model keeps Column2's width of
    // 1440 beside its hidden flag, where the list shows 0. It also numbers the shown columns from
    // 1 and gives the hidden one position 1 as well: Column3 is 1 and Column1 is 2 here, but 2 and
    // 3 in the list.
    EXPECT_EQ(second.sOut, kHiddenAndReordered + "_Cloumn1\tColumn1\t1\t1440\t-1\t2\n"
                                                 "Column2\tColumn2\t2\t1440\t0\t1\n"
                                                 "Column3\tColumn3\t3\t1440\t-1\t1\n"
                                                 "end\n");
}

// Starts from the order Column2 (hidden), Column3, Column1. Dropping Column1 on position 1 puts it
// behind the hidden column, at 2, and pushes Column3 to 3. A hidden column must stay at width 0
// and in front through drags and resizes alike.
TEST_P(HarnixScripts, DraggingAndResizingKeepHiddenColumnsClosed) {
    HarnixResult r = Run(kHideAndReorder +
                         // Over the hidden column at 1: in front of the first one shown.
                         "header-drag Column1 1\n"
                         "dump\n"
                         // The hidden column's divider, then a shown one's (to whole pixels).
                         "header-resize Column2 3000\n"
                         "header-resize Column3 2000\n"
                         "dump\n"
                         // Let go over its own left half or its right neighbour's: it stays.
                         "header-drag Column1 2\n"
                         "header-drag Column1 3\n"
                         "header-leftdown Column3\n"
                         "dump-model\n");
    ASSERT_EQ(r.nStatus, 0) << Describe(r);
    // The resize of Column2 to 3000 leaves its width at 0. Column3 asked for 2000 and got 1995,
    // which is 133 times 15: widths land on multiples of 15. The two later drags move nothing, so
    // the model at the end has Column1 at 1 and Column3 at 2, the list's 2 and 3 less the hidden
    // column.
    EXPECT_EQ(r.sOut, "1\t_Cloumn1\tColumn1\t1440\t2\n"
                      "2\tColumn2\tColumn2\t0\t1\n"
                      "3\tColumn3\tColumn3\t1440\t3\n"
                      "end\n"
                      "1\t_Cloumn1\tColumn1\t1440\t2\n"
                      "2\tColumn2\tColumn2\t0\t1\n"
                      "3\tColumn3\tColumn3\t1995\t3\n"
                      "end\n"
                      "_Cloumn1\tColumn1\t1\t1440\t-1\t1\n"
                      "Column2\tColumn2\t2\t1440\t0\t1\n"
                      "Column3\tColumn3\t3\t1995\t-1\t2\n"
                      "end\n");
}

// Each script asks for one thing that is impossible at that point. The run must stop with status 1
// and name the line of the script at fault, so the messages here are part of what script writers
// rely on.
TEST_P(HarnixScripts, WhatAUserCannotDoEndsTheScriptWithItsLine) {
    struct Case {
        std::string sScript;
        std::string sMessage;
    };
    const std::string hide = "header-rightclick Column1\nmenu \"Field Chooser...\"\n"
                             "untick lvColumns Column2\nclick btOk\n";
    const Case cases[] = {
        {hide + "header-rightclick Column2\n", "line 5: the header \"Column2\" has width 0"},
        {hide + "header-leftdown Column2\n", "line 5: the header \"Column2\" has width 0"},
        {hide + "header-drag Column2 3\n", "line 5: the header \"Column2\" has width 0"},
        {"# a comment\n\nmenu \"Field Chooser...\"\n", "line 3: no popup menu is open"},
        {"menu-dismiss\n", "line 1: no popup menu is open"},
        {"header-rightclick Column1\nmenu Columns\n",
         "line 2: the popup menu has no item \"Columns\"; it holds \"Column1\", \"Column2\", \"Column3\", "
         "\"Field Chooser...\", \"Reset Columns\""},
        {"header-rightclick Column1\n", "line 1: the script ended with the popup menu open"},
        {"header-rightclick Column1\nmenu \"Field Chooser...\"\ntick lvColumns Column1\n",
         "line 3: \"Column1\" in lvColumns is already ticked"},
        {"header-rightclick Column1\nmenu 'Field Chooser...'\nselect lvColumns Column2\n",
         "line 3: the script ended with the dialog frmFieldChooser (\"Field Chooser\") open"},
        {"header-rightclick Column1\nmenu-dismiss\nclick btOk\n",
         "line 3: there is no control btOk on frmTestHost"},
        {"header-drag Column1 4\n", "line 1: position 4 is not 1 to 3"},
        {"header-leftdown Column9\n", "line 1: ListView1 has no header \"Column9\""},
        {"properties\n", "line 1: properties works in design mode only"},
        {"close\ndump\n", "line 1: the main form was closed: nothing is left for the next action"},
        {"dump\nfrobnicate now\n", "line 2: unknown action \"frobnicate\""},
        {"header-resize Column1 wide\n", "line 1: header-resize needs a whole number of 0 or more (the width)"},
        {"header-resize Column1 99999999999\n",
         "line 1: the width 99999999999 is too large for header-resize (at most 2147483647)"},
        {"header-drag Column1 -1\n", "line 1: header-drag needs a whole number of 0 or more (the position)"},
        {"menu \"Field Chooser...\n", "line 1: the quote \" is not closed"},
    };
    for (const Case& c : cases) {
        // A new folder for each case: the first three hide Column2, and a saved layout would carry
        // that into the cases after them.
        Harnix fresh;
        HarnixResult r = fresh.Run(GetParam(), {}, c.sScript);
        EXPECT_EQ(r.nStatus, 1) << c.sScript << Describe(r);
        // Looks for the message within stderr and does not compare the whole, so further lines
        // there do not fail the test; the line number and the wording must match exactly.
        EXPECT_NE(r.sErr.find("harnix: error: script " + c.sMessage), std::string::npos) << c.sScript << Describe(r);
    }
}

// Cancel, Escape (key code 27) in the list and closing the dialog must each drop the tick taken
// away before them. The dump that follows also proves that the main form is the window acted on
// again, since the run ends with status 0.
TEST_P(HarnixScripts, TheDialogLeftWithoutOkChangesNothing) {
    for (const char* leave : {"click btCancel", "key lvColumns 27", "close"}) {
        Harnix fresh;
        HarnixResult r = fresh.Run(GetParam(), {},
                                   "header-rightclick Column3\nmenu \"Field Chooser...\"\n"
                                   "untick lvColumns Column1\n" +
                                       std::string(leave) + "\ndump\n");
        ASSERT_EQ(r.nStatus, 0) << leave << Describe(r);
        EXPECT_EQ(r.sOut, kDesigned) << leave;
    }
}

// The misspelt action is on the last line, yet the three good ones before it must have no effect.
// The script is therefore checked as a whole before the form is loaded; a form that had loaded and
// closed would have left TestFile.dat behind.
TEST_P(HarnixScripts, AScriptThatCannotBeReadRunsNothing) {
    HarnixResult r = Run("header-rightclick Column1\nmenu \"Field Chooser...\"\nclick btOk\nclik btOk\n");
    EXPECT_EQ(r.nStatus, 1) << Describe(r);
    EXPECT_EQ(r.sOut, "");
    EXPECT_FALSE(std::filesystem::exists(Dir() / "TestFile.dat")); // the form never loaded
}

// A save that fails is reported once, whichever save it was: on stderr on both backends,
// in a message box as well on Qt; the run fails. The form's end, saving again for the same
// cause, adds no second report.
TEST_P(HarnixScripts, AFailingSaveIsReportedOnceOnStderrAndFailsTheRun) {
    // sWhere is the start of the message and tells which save failed first: the form closing, the
    // field chooser's OK, or design mode storing the form, with or without an edit in the property
    // sheet.
    struct Case {
        std::vector<std::string> aArgs;
        std::string sScript;
        std::string sWhere;
    };
    const Case cases[] = {
        {{}, "dump\n", "closing QzListAddon1 on frmTestHost"},
        {{}, kHideAndReorder + "dump\n", "WindowProc of window "},
        {{"--design"}, "dump\n", "storing QzListAddon1 on frmTestHost"},
        {{"--design"}, "properties\ntab Columns\nuntick lvColumns Column2\nclick OK\n",
         "storing QzListAddon1 on frmTestHost"},
    };
    // A folder standing where the layout file belongs makes opening it for writing fail, whoever
    // runs the test; taking away write permission would not stop root.
    const std::string what = "Path/File access error: 'TestFile.dat' (Is a directory) (error 75)";
    for (const Case& c : cases) {
        Harnix fresh;
        std::filesystem::create_directory(fresh.Dir() / "TestFile.dat");
        std::vector<std::string> args = c.aArgs;
        // The cases with arguments are the design ones. Design mode writes to the form it is
        // given, so it gets a copy and the built-in form that all tests share stays as it is.
        if (!args.empty()) {
            std::filesystem::copy_file(Harnix::BuiltInForm(), fresh.Dir() / "Designed.kxform");
            args.insert(args.end(), {"--form", (fresh.Dir() / "Designed.kxform").string()});
        }
        HarnixResult r = fresh.Run(GetParam(), args, c.sScript);
        const std::string at = c.sScript + Describe(r);
        EXPECT_EQ(r.nStatus, 1) << at;
        // The second case tries to save twice, at the chooser's OK and at the form's end. The
        // count of 1 is what checks that the second failure with the same cause stays quiet.
        EXPECT_EQ(kxtest::Count(r.sErr, what), 1) << at;
        EXPECT_NE(r.sErr.find("harnix: error: " + c.sWhere), std::string::npos) << at;
        // On Qt a message box appears in stdout as a "msgbox" line with the title and the text, so
        // the same report is counted there as well. The headless backend must print no such line.
        EXPECT_EQ(kxtest::Count(r.sOut, "msgbox\tHarnix\t" + c.sWhere), GetParam() == EBackend::ebQt ? 1 : 0)
            << at;
        // Status 1 would also follow from a failed action, so this rules that out and leaves the
        // save as the reason.
        EXPECT_EQ(kxtest::Count(r.sErr, "script line"), 0) << at; // no action failed
    }
}

// A layout file that cannot be read is reported as the form loads, before the script's
// first action: the script still runs (on Qt the message box is answered), on the list's
// own columns.
TEST_P(HarnixScripts, ALayoutThatCannotBeReadAtTheStartIsShownAndTheScriptGoesOn) {
    // One whole record of zeros, so that the size is valid and the count alone is wrong. The
    // number is little-endian, so setting byte 0 to 52 makes the count 52, one more than the 51 a
    // directory can hold.
    std::string directory(5308, '\0');
    directory[0] = 52; // a damaged count of layouts
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before the program starts.
    std::ofstream(Dir() / "TestFile.dat", std::ios::binary) << directory;
    HarnixResult r = Run("dump\n");
    EXPECT_EQ(r.nStatus, 1) << Describe(r);
    // Searches instead of comparing, because on Qt the message box's line stands in stdout beside
    // the dump.
    EXPECT_NE(r.sOut.find(kDesigned), std::string::npos) << Describe(r);
    const std::string what = "QzListAddon1 on frmTestHost: The column layout saved in TestFile.dat under key 1 "
                             "could not be used (Subscript out of range: 'TestFile.dat': the directory counts "
                             "52 layouts, a damaged count (a layout file holds 0 to 51 layouts)). The list shows "
                             "its designed columns; the file keeps that layout until the columns are changed. "
                             "(error 9)";
    // Here the report is looked for where the backend shows it: in the message box on Qt, on
    // stderr when headless. Status 1 above applies to both, although the script itself ran to its
    // end.
    if (GetParam() == EBackend::ebQt) {
        EXPECT_NE(r.sOut.find("msgbox\tHarnix\t" + what), std::string::npos) << Describe(r);
    } else {
        EXPECT_NE(r.sErr.find("harnix: error: " + what), std::string::npos) << Describe(r);
    }
}

// Harnix's three columns as a stored layout: Column2 at width W, first; Column3 hidden.
std::vector<kxtest::LayoutEntry> HarnixLayout(int32_t p_nWidth2) {
    // The fields follow the order of dump-model: key, caption, index, width, shown flag, position.
    // The hidden Column3 shares position 1 with the first shown column, as the program itself
    // saves it. The width is a parameter so that layouts under different keys differ, or so that
    // one can hold a width the list refuses.
    return {{"_Cloumn1", "Column1", 1, 2000, -1, 2, ""},
            {"Column2", "Column2", 2, p_nWidth2, -1, 1, ""},
            {"Column3", "Column3", 3, 1440, 0, 1, ""}};
}

// Takes the bytes by range, so zero bytes are kept and two files can be compared in full with ==.
std::string FileText(const std::filesystem::path& p_oPath) {
    const auto bytes = kxtest::ReadBytes(p_oPath.string());
    return {bytes.begin(), bytes.end()};
}

// Steps on by one character after each find, so overlapping matches count: "aa" occurs twice in
// "aaa". An empty text would match at every position, so callers pass one that is not empty.
size_t Occurrences(const std::string& p_sIn, const std::string& p_sWhat) {
    size_t n = 0;
    for (size_t at = p_sIn.find(p_sWhat); at != std::string::npos; at = p_sIn.find(p_sWhat, at + 1)) {
        ++n;
    }
    return n;
}

// Layout files a user may find damaged or refused, met as Harnix starts (key 1): each is
// reported once, and the layout stays in the file unless the user changes it.
TEST_P(HarnixScripts, ADamagedOrRefusedLayoutIsReportedOnceAndNotLost) {
    using kxtest::LayoutBytes;
    // A directory of three keys, 1 to 3, in records 2 to 4, followed by those records in the same
    // order. The three widths differ, so a layout read from or written to the wrong record would
    // be noticed.
    const std::string three = LayoutBytes::Directory({{1, 2}, {2, 3}, {3, 4}}) +
                              LayoutBytes::Layout(HarnixLayout(1000)) + LayoutBytes::Layout(HarnixLayout(1100)) +
                              LayoutBytes::Layout(HarnixLayout(1200));
    std::string flipped = three;
    // Offset 8 is the second record number, after the count at 0 and the first number at 4.
    // Flipping the lowest bit turns 3 into 2, so keys 1 and 2 now both claim record 2.
    flipped[8] = static_cast<char>(flipped[8] ^ 0x01); // key 2's record 3 becomes 2, key 1's
    const std::string refused = LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(HarnixLayout(-5));
    std::vector<kxtest::LayoutEntry> seen = HarnixLayout(1440);
    // What the file must hold after the run with the refused width: the same layout, but with
    // 1440, the width the list kept for Column2, in place of -5. Closing the form saves what the
    // list shows.
    const std::string kept = LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(seen);
    // The directory takes 5308 of the 8000 bytes left, so record 2 has 2692 of its own 5308, the
    // figures the report below must give.
    const std::string cut = (LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(HarnixLayout(1000))).substr(0, 8000);
    // HarnixLayout as the list shows it: the hidden Column3 takes place 1 with width 0, which
    // moves Column2 from 1 to 2 and Column1 from 2 to 3. Column2 has the list's own 1440, since -5
    // was refused.
    const std::string applied = "1\t_Cloumn1\tColumn1\t2000\t3\n"
                                "2\tColumn2\tColumn2\t1440\t2\n"
                                "3\tColumn3\tColumn3\t0\t1\n"
                                "end\n";
    struct Case {
        const char* sCase;
        std::string sFile;
        std::string sScript;
        std::string sReport; // "" for none
        std::string sDump;   // what the first dump shows
        std::string sAfter;  // the file after the run
    };
    // In the first case the chooser's OK tries to save, and the file must still come out byte for
    // byte the same: writing record 2 for key 1 would also overwrite what key 2 names. In the
    // second the file is expected to change, since most of the layout was used. In the third
    // nothing was changed by the user, so the cut file stays cut.
    const Case cases[] = {
        {"two keys naming one record, the field chooser's OK too", flipped, "dump\n" + kHideAndReorder,
         "QzListAddon1 on frmTestHost: The column layout saved in TestFile.dat under key 1 could not be used "
         "(Bad record number: 'TestFile.dat': directory entries 0 (key 1) and 1 (key 2) both name record 2, "
         "which holds one layout). The list shows its designed columns; the file keeps that layout until the "
         "columns are changed. (error 63)",
         kDesigned, flipped},
        {"a width the list refuses", refused, "dump\n",
         "QzListAddon1 on frmTestHost: The column layout saved in TestFile.dat under key 1 could be used only "
         "in part (the list refused the width -5 of column 2 (\"Column2\", key \"Column2\")). The list shows "
         "the rest of it, with its own values for those; closing the form saves the layout as shown. "
         "(error 380)",
         applied, kept},
        {"a layout cut short by the file's end", cut, "dump\n",
         "QzListAddon1 on frmTestHost: The column layout saved in TestFile.dat under key 1 could not be used "
         "(Input past end of file: 'TestFile.dat': record 2 (key 1) is cut short by the file's end: the file "
         "holds 2692 of its 5308 bytes). The list shows its designed columns; the file keeps that layout until "
         "the columns are changed. (error 62)",
         kDesigned, cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sCase);
        Harnix fresh;
        std::ofstream(fresh.Dir() / "TestFile.dat", std::ios::binary) << c.sFile;
        HarnixResult r = fresh.Run(GetParam(), {}, c.sScript);
        EXPECT_EQ(r.nStatus, 1) << Describe(r);
        // With the first case the script goes on to change the columns, but its dump comes before
        // that, so what is checked is the list as it loaded.
        EXPECT_NE(r.sOut.find(c.sDump), std::string::npos) << Describe(r);
        if (GetParam() == EBackend::ebQt) {
            EXPECT_EQ(Occurrences(r.sOut, "msgbox\tHarnix\t" + c.sReport), 1u) << Describe(r);
        } else {
            EXPECT_EQ(Occurrences(r.sErr, "harnix: error: " + c.sReport), 1u) << Describe(r);
        }
        // Read after the program has ended, so the save at the form's end is included.
        EXPECT_EQ(FileText(fresh.Dir() / "TestFile.dat"), c.sAfter);
    }
}

// The broken form in the working folder has the built-in form's name. If the program looked there
// first, loading would fail and the status would not be 0.
TEST_P(HarnixScripts, TheBuiltInFormComesFromBesideTheProgramNeverFromTheCurrentFolder) {
    std::ofstream(Dir() / "frmTestHost.kxform") << "{ not a form";
    HarnixResult r = Run("dump\n");
    ASSERT_EQ(r.nStatus, 0) << Describe(r);
    EXPECT_EQ(r.sOut, kDesigned);
}

// Follows two edits made in one sheet to their two places: the file name goes into the stored
// form, the hidden column into the layout file. That file must be the newly named one, so the old
// name must not appear in the folder at all.
TEST_P(HarnixScripts, DesignModeSheetEditsReachTheStoredFormAndTheLayoutFile) {
    const std::filesystem::path form = Dir() / "Designed.kxform";
    std::filesystem::copy_file(Harnix::BuiltInForm(), form);
    HarnixResult design = Run("dump-model\n"
                              "properties\n"
                              "type txtIniFile Layout2.dat\n"
                              "tab Columns\n"
                              "untick lvColumns Column3\n"
                              "click OK\n"
                              "close\n",
                              {"--design", "--form", form.string()});
    ASSERT_EQ(design.nStatus, 0) << Describe(design);
    // Printed before the sheet opens, so it still shows the designed columns.
    EXPECT_EQ(design.sOut, "_Cloumn1\tColumn1\t1\t1440\t-1\t1\n"
                           "Column2\tColumn2\t2\t1440\t-1\t2\n"
                           "Column3\tColumn3\t3\t1440\t-1\t3\n"
                           "end\n");

    nlohmann::json stored = nlohmann::json::parse(std::ifstream(form));
    // The add-on is the second control of the form, after the list. at() throws when a name is
    // missing, so a form stored without one fails the test instead of giving an empty value.
    const nlohmann::json& props = stored.at("controls").at(1).at("properties");
    EXPECT_EQ(props.at("IniFile"), "Layout2.dat");
    EXPECT_EQ(props.at("ListName"), "ListView1");
    EXPECT_EQ(props.at("FileKey"), 1);
    EXPECT_EQ(stored.at("settings").at("Caption"), "Harnix");
    EXPECT_EQ(std::filesystem::file_size(Dir() / "Layout2.dat"), 10616u);
    EXPECT_FALSE(std::filesystem::exists(Dir() / "TestFile.dat"));

    // The stored form runs in the layout designed.
    HarnixResult run = Run("dump\n", {"--form", form.string()});
    ASSERT_EQ(run.nStatus, 0) << Describe(run);
    // Column3 was unticked in the sheet, so it comes back with width 0 at position 1 and the two
    // others move up to 2 and 3. The run finds this through Layout2.dat, the name it reads from
    // the stored form.
    EXPECT_EQ(run.sOut, "1\t_Cloumn1\tColumn1\t1440\t2\n"
                        "2\tColumn2\tColumn2\t1440\t3\n"
                        "3\tColumn3\tColumn3\t0\t1\n"
                        "end\n");
}

// btIndexUp steps from Column1 to Column2, which gets 2000, then to Column3, where "abc" is typed.
// Stepping down again leaves that box, and the text is dropped without an error: the script goes
// on and Column3 stays at 1440.
TEST_P(HarnixScripts, ColumnsPageWidthsTypedReachTheModelAndTheNextRun) {
    auto [design, run] = DesignThenRun("properties\n"
                                       "tab Columns\n"
                                       "click btIndexUp\n"
                                       "type txtWidth 2000\n"
                                       "click btIndexUp\n"
                                       "type txtWidth abc\n" // no number: Column3 keeps its width
                                       "click btIndexDown\n"
                                       "click OK\n"
                                       "dump-model\n"
                                       "close\n",
                                       "dump\n");
    ASSERT_EQ(design.nStatus, 0) << Describe(design);
    ASSERT_EQ(run.nStatus, 0) << Describe(run);
    // The model after the sheet's OK, then the list of the next run.
    EXPECT_EQ(design.sOut + run.sOut, "_Cloumn1\tColumn1\t1\t1440\t-1\t1\n"
                                      "Column2\tColumn2\t2\t2000\t-1\t2\n"
                                      "Column3\tColumn3\t3\t1440\t-1\t3\n"
                                      "end\n"
                                      "1\t_Cloumn1\tColumn1\t1440\t1\n"
                                      "2\tColumn2\tColumn2\t2000\t2\n"
                                      "3\tColumn3\tColumn3\t1440\t3\n"
                                      "end\n");
}

// The width typed and the tick removed must both be forgotten, in the model still open in design
// mode and in what is stored. The second run uses the same folder, so a change that had reached
// the form or the layout file would show in its dump.
TEST_P(HarnixScripts, ColumnsPageWidthsTypedAndLeftWithoutOkGoBack) {
    for (const char* leave : {"click Cancel", "close", "key txtWidth 27"}) {
        Harnix fresh;
        const std::filesystem::path form = fresh.Dir() / "Designed.kxform";
        std::filesystem::copy_file(Harnix::BuiltInForm(), form);
        HarnixResult design = fresh.Run(GetParam(), {"--design", "--form", form.string()},
                                        "properties\n"
                                        "tab Columns\n"
                                        "type txtWidth 700\n"
                                        "untick lvColumns Column3\n" +
                                            std::string(leave) +
                                            "\n"
                                            "dump-model\n"
                                            "close\n");
        ASSERT_EQ(design.nStatus, 0) << leave << Describe(design);
        HarnixResult run = fresh.Run(GetParam(), {"--form", form.string()}, "dump\n");
        ASSERT_EQ(run.nStatus, 0) << leave << Describe(run);
        EXPECT_EQ(design.sOut + run.sOut, "_Cloumn1\tColumn1\t1\t1440\t-1\t1\n"
                                          "Column2\tColumn2\t2\t1440\t-1\t2\n"
                                          "Column3\tColumn3\t3\t1440\t-1\t3\n"
                                          "end\n" +
                                              kDesigned)
            << leave;
    }
}

// The sheet opens, is the window acted on and works each time, however it was left.
TEST_P(HarnixScripts, ThePropertySheetOpensAgainAndAgain) {
    // Each of the 8 rounds opens the sheet four times and leaves it by OK, Cancel, closing and
    // Escape, 32 openings in one process. The edits before Cancel and before closing must leave no
    // trace; the one confirmed by OK is the width.
    std::string script;
    std::string expected;
    for (int round = 1; round <= 8; ++round) {
        // A different width each round, 1001 to 1008, so a sheet that still worked on the round
        // before would give a wrong line. The run afterwards must show the last one, 1008.
        const std::string width = std::to_string(1000 + round);
        script += "properties\ntab Columns\ntype txtWidth " + width + "\nclick OK\n"
                  "properties\ntab Columns\ntype txtWidth 5\nclick Cancel\n"
                  "properties\ntype txtIniFile Other.dat\nclose\n"
                  "properties\nclick Apply\nkey txtIniFile 27\n"
                  "dump-model\n";
        expected += "_Cloumn1\tColumn1\t1\t" + width + "\t-1\t1\n"
                    "Column2\tColumn2\t2\t1440\t-1\t2\n"
                    "Column3\tColumn3\t3\t1440\t-1\t3\n"
                    "end\n";
    }
    auto [design, run] = DesignThenRun(script + "close\n", "dump\n");
    ASSERT_EQ(design.nStatus, 0) << Describe(design);
    EXPECT_EQ(design.sOut, expected);
    ASSERT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_EQ(run.sOut, "1\t_Cloumn1\tColumn1\t1008\t1\n"
                        "2\tColumn2\tColumn2\t1440\t2\n"
                        "3\tColumn3\tColumn3\t1440\t3\n"
                        "end\n");
}

// The General page's "..." opens the file dialog: the script picks a file or cancels it,
// and the sheet is the window acted on again afterwards.
TEST_P(HarnixScripts, TheFileDialogIsAnsweredByTheScript) {
    struct Case {
        std::string sAnswer;
        std::string sIniFile; // stored after OK; relative to the folder when it is a file of it
    };
    // The second answer leads to the same file by a detour, and the stored name must be the plain
    // path without "./sub/..". Cancelling must leave the designed name.
    const Case cases[] = {
        {"file Pick.dat", "Pick.dat"},
        {"file ./sub/../Pick.dat", "Pick.dat"},
        {"file-cancel", "TestFile.dat"},
    };
    for (const Case& c : cases) {
        Harnix fresh;
        const std::filesystem::path form = fresh.Dir() / "Designed.kxform";
        std::filesystem::copy_file(Harnix::BuiltInForm(), form);
        // The detour passes through "sub", so the folder has to exist for that path to lead
        // anywhere.
        std::filesystem::create_directory(fresh.Dir() / "sub");
        // The file dialog takes an existing file, so an empty one is made first.
        std::ofstream(fresh.Dir() / "Pick.dat").flush();
        HarnixResult r = fresh.Run(GetParam(), {"--design", "--form", form.string()},
                                   "properties\nclick Command1\n" + c.sAnswer +
                                       "\nclick OK\nproperties\nclick Cancel\nclose\n");
        // Status 0 also covers the sheet: "click OK" after the file dialog has to find it as the
        // active window, and it has to open once more.
        ASSERT_EQ(r.nStatus, 0) << c.sAnswer << Describe(r);
        nlohmann::json stored = nlohmann::json::parse(std::ifstream(form));
        const std::string iniFile = stored.at("controls").at(1).at("properties").at("IniFile");
        // A picked file is stored with its full path, while the untouched name stays relative, as
        // it is in the form.
        const std::filesystem::path expected =
            c.sIniFile == "TestFile.dat" ? std::filesystem::path(c.sIniFile) : fresh.Dir() / c.sIniFile;
        EXPECT_EQ(iniFile, expected.string()) << c.sAnswer;
    }
}

// While the file dialog is open it blocks the sheet and the form beneath it, so even "close" is
// refused. The other way round, its two actions are refused when it is not open, even if the file
// named exists.
TEST_P(HarnixScripts, AFileDialogTheScriptDoesNotAnswerEndsItWithItsLine) {
    struct Case {
        std::string sScript;
        std::string sMessage;
    };
    const std::string open = "properties\nclick Command1\n";
    const Case cases[] = {
        {open, "line 2: the script ended with the file dialog open"},
        {open + "close\n", "line 3: the file dialog is open: only file and file-cancel act on it"},
        {open + "click OK\n", "line 3: the file dialog is open: only file and file-cancel act on it"},
        {open + "file Missing.dat\n", "line 3: there is no file \"Missing.dat\" to pick"},
        {open + "file .\n", "line 3: there is no file \".\" to pick"},
        {"properties\nfile-cancel\n", "line 2: no file dialog is open"},
        {"file Designed.kxform\n", "line 1: no file dialog is open"},
    };
    for (const Case& c : cases) {
        Harnix fresh;
        const std::filesystem::path form = fresh.Dir() / "Designed.kxform";
        std::filesystem::copy_file(Harnix::BuiltInForm(), form);
        HarnixResult r = fresh.Run(GetParam(), {"--design", "--form", form.string()}, c.sScript);
        EXPECT_EQ(r.nStatus, 1) << c.sScript << Describe(r);
        EXPECT_NE(r.sErr.find("harnix: error: script " + c.sMessage), std::string::npos) << c.sScript << Describe(r);
    }
}

// The script must work on a form with a list alone: dump-model answers "none", a resize still acts
// on the list, and no layout file is written because nothing on the form saves one.
TEST_P(HarnixScripts, AnotherStoredFormWithoutTheAddOnHasNoModel) {
    const std::filesystem::path form = Dir() / "Plain.kxform";
    std::ofstream(form) << R"({ "format": "kolvex-form/1", "class": "Form", "name": "frmPlain",
      "controls": [ { "class": "ListView", "name": "lvPlain", "settings": { "Width": 4500, "Height": 2000, "View": "report" },
                      "columnHeaders": [ { "Text": "Name", "Key": "kName", "Width": 2000 } ] } ] })";
    HarnixResult r = Run("dump\ndump-model\nheader-resize Name 1500\ndump\n", {"--form", form.string()});
    ASSERT_EQ(r.nStatus, 0) << Describe(r);
    EXPECT_EQ(r.sOut, "1\tkName\tName\t2000\t1\nend\nnone\nend\n1\tkName\tName\t1500\t1\nend\n");
    EXPECT_FALSE(std::filesystem::exists(Dir() / "TestFile.dat"));

    // The program's own binary is a file that exists but is no form. That gives status 1, whereas
    // a form file that is missing is a usage error with status 2.
    HarnixResult bad = Run("dump\n", {"--form", Harnix::Program().string()});
    EXPECT_EQ(bad.nStatus, 1) << Describe(bad);
    EXPECT_NE(bad.sErr.find("harnix: error: cannot load the form"), std::string::npos) << Describe(bad);
}

// Design mode closed without a change gives the form back byte for byte, its spelling kept.
TEST_P(HarnixScripts, ADesignModeCloseWithoutAChangeLeavesTheFormAsItWas) {
    const std::filesystem::path form = Dir() / "Designed.kxform";
    std::filesystem::copy_file(Harnix::BuiltInForm(), form);
    HarnixResult r = Run("dump\n", {"--design", "--form", form.string()});
    ASSERT_EQ(r.nStatus, 0) << Describe(r);
    // Compares text, not parsed JSON, so a form written anew with other spacing or another order
    // of names would fail.
    EXPECT_EQ(kxtest::ReadText(form.string()), kxtest::ReadText(Harnix::BuiltInForm().string()));
}

// Goes to the registry and back to a file within one sheet, with the list taken away and chosen
// again. The first half is applied before the second begins, so the stored form must show that the
// second replaced it entirely. The single quotes of the script keep the backslashes and the path
// as one argument.
TEST_P(HarnixScripts, TheGeneralPageByOptionButtonsComboBoxAndTheEnterKey) {
    const std::filesystem::path form = Dir() / "Designed.kxform";
    std::filesystem::copy_file(Harnix::BuiltInForm(), form);
    HarnixResult r = Run("properties\n"
                         "click optReg\n"
                         "type txtIniFile 'HKEY_CURRENT_USER\\Software\\Harnix\\Layout'\n"
                         "type cmbLists \"<None>\"\n"
                         "type cmbLists ListView1\n"
                         "click Apply\n"
                         "click optDisk\n"
                         "type txtIniFile Disk.dat\n"
                         // Enter in a page's text box goes to the sheet's buttons.
                         "key txtIniFile 13\n"
                         "click Cancel\n"
                         "close\n",
                         {"--design", "--form", form.string()});
    ASSERT_EQ(r.nStatus, 0) << Describe(r);
    nlohmann::json stored = nlohmann::json::parse(std::ifstream(form));
    // Compares the whole set of properties, so one too many fails as well as one missing; the
    // order of names does not matter. "Disk.dat" is stored although Cancel is the last click in
    // the sheet, so the Enter key before it must already have applied the edits.
    EXPECT_EQ(
        stored.at("controls").at(1).at("properties"),
        nlohmann::json(
            {{"FileKey", 1}, {"IniFile", "Disk.dat"}, {"ListName", "ListView1"}, {"PathFromReg", false},
             {"PopupResetItem", true}, {"PopupColumnItems", true}, {"ChooserSearch", true},
             {"PopupSizeItems", true}, {"PopupStaysOpen", true}}));
    EXPECT_EQ(std::filesystem::file_size(Dir() / "Disk.dat"), 10616u);
}

// Gives each TEST_P above a Qt and a headless run, named by backend. GoogleTest needs these names
// to be unique and made of letters, digits or underscores, so a new backend's name has to follow
// that.
INSTANTIATE_TEST_SUITE_P(Backends, HarnixScripts, ::testing::Values(EBackend::ebQt, EBackend::ebHeadless),
                         [](const auto& p_info) { return std::string(kxtest::BackendName(p_info.param)); });

// The active window changes on the way: first the form, then its popup menu, then the dialog
// chosen from it. Each must give a picture of its own, and the headless backend, which has nothing
// to draw, must refuse the action.
TEST(HarnixQt, ScreenshotsArePicturesOfTheActiveWindow) {
    Harnix h;
    HarnixResult r = h.Run(EBackend::ebQt, {},
                           "screenshot form.png\n"
                           "header-rightclick Column1\nscreenshot menu.png\nmenu \"Field Chooser...\"\n"
                           "screenshot chooser.png\nclick btCancel\n");
    ASSERT_EQ(r.nStatus, 0) << Describe(r);
    for (const char* file : {"form.png", "menu.png", "chooser.png"}) {
        auto bytes = kxtest::ReadBytes((h.Dir() / file).string());
        // More than the 8 bytes of the PNG signature; this also makes sure that the bytes read on
        // the next line exist.
        ASSERT_GT(bytes.size(), 8u) << file;
        // A PNG file starts with a byte that is no letter, followed by "PNG", hence the range from
        // 1 up to 4.
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG") << file;
    }
    HarnixResult headless = h.Run(EBackend::ebHeadless, {}, "screenshot form.png\n");
    EXPECT_EQ(headless.nStatus, 1);
    EXPECT_NE(headless.sErr.find("screenshot needs the Qt backend"), std::string::npos) << Describe(headless);
}

// What dump-window printed: each window's frame and the screen's free area, in order.
struct Place {
    std::string sWindow;
    int nLeft, nTop, nWidth, nHeight;
    int nAreaLeft, nAreaTop, nAreaWidth, nAreaHeight;
    // Edges may touch: in an area 800 wide starting at 0, a window at 700 with width 100 is whole,
    // since 800 is not more than 800, but with width 101 it is not.
    bool Whole() const {
        return nLeft >= nAreaLeft && nTop >= nAreaTop && nLeft + nWidth <= nAreaLeft + nAreaWidth &&
               nTop + nHeight <= nAreaTop + nAreaHeight;
    }
};

// Reads word by word and skips what it does not know, so output of other actions may stand in
// between. A "screen" entry belongs to the window before it. Window names are read as one word and
// must hold no spaces.
std::vector<Place> PlacesIn(const std::string& p_sOut) {
    std::vector<Place> places;
    std::istringstream in(p_sOut);
    std::string word;
    while (in >> word) {
        if (word == "window") {
            // The new Place starts with all its numbers at 0. A window whose "screen" entry is
            // missing thus has an empty area, and Whole() is false for it instead of passing by
            // chance.
            places.emplace_back();
            Place& p = places.back();
            in >> p.sWindow >> p.nLeft >> p.nTop >> p.nWidth >> p.nHeight;
        } else if (word == "screen" && !places.empty()) {
            Place& p = places.back();
            in >> p.nAreaLeft >> p.nAreaTop >> p.nAreaWidth >> p.nAreaHeight;
        }
    }
    return places;
}

// With Harnix's window in the screen's top left corner (where it is without a window
// manager), the field chooser and the property sheet, larger than it, open whole on the
// screen at every opening. Also run on a small X display without a window manager, where
// the test's QT_QPA_PLATFORM says so.
TEST(HarnixQt, DialogsOpenWholeOnTheScreenEveryTime) {
    Harnix h;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Spawn sets "offscreen" where the variable is not given, so the platform from the test's own
    // environment has to be passed on explicitly to have an effect.
    const std::map<std::string, std::string> env{{"QT_QPA_PLATFORM", platform != nullptr ? platform : "offscreen"}};
    std::string chooser = "header-rightclick Column1\nmenu \"Field Chooser...\"\ndump-window\nclick btCancel\n";
    // The three openings happen in one process, so a place remembered from the opening before
    // would show in the second and third.
    HarnixResult run = h.Run(EBackend::ebQt, {}, "dump-window\n" + chooser + chooser + chooser, env);
    ASSERT_EQ(run.nStatus, 0) << Describe(run);
    const std::filesystem::path form = h.Dir() / "Designed.kxform";
    std::filesystem::copy_file(Harnix::BuiltInForm(), form);
    HarnixResult design =
        h.Run(EBackend::ebQt, {"--design", "--form", form.string()}, "properties\ndump-window\nclick Cancel\n", env);
    ASSERT_EQ(design.nStatus, 0) << Describe(design);
    std::vector<Place> places = PlacesIn(run.sOut + design.sOut);
    // One for the form, three for the field chooser and one for the property sheet of the design
    // run; the indexes below depend on this order.
    ASSERT_EQ(places.size(), 5u) << run.sOut << design.sOut;
    EXPECT_EQ(places[0].sWindow, "frmTestHost");
    EXPECT_EQ(places[4].sWindow, "PropertySheet");
    for (const Place& p : places) {
        EXPECT_TRUE(p.Whole()) << p.sWindow << " at " << p.nLeft << "," << p.nTop << " " << p.nWidth << "x"
                               << p.nHeight << "\n" << run.sOut << design.sOut;
    }
    // Every opening over Harnix's window, not the screen's centre.
    EXPECT_EQ(places[1].nLeft, places[3].nLeft);
    EXPECT_EQ(places[1].nTop, places[3].nTop);
    // The dialog's left edge lies left of the form's right edge, which a dialog centred on a large
    // screen, away from the form in its corner, would not satisfy.
    EXPECT_LT(places[1].nLeft, places[0].nLeft + places[0].nWidth);
    HarnixResult headless = h.Run(EBackend::ebHeadless, {}, "dump-window\n");
    EXPECT_EQ(headless.nStatus, 1);
    EXPECT_NE(headless.sErr.find("dump-window needs the Qt backend"), std::string::npos) << Describe(headless);
}

// The add-on's face is for design time: once design mode stored the form (with the face's
// size), run mode still shows the list alone, as before.
TEST(HarnixQt, RunModeShowsNoFaceWhateverTheStoredSize) {
    // Takes three pictures of one form: in run mode, in design mode, and in run mode again after
    // the add-on got a stored size. The first and the last must be the same to the byte.
    Harnix h;
    const std::filesystem::path form = h.Dir() / "Designed.kxform";
    std::filesystem::copy_file(Harnix::BuiltInForm(), form);
    HarnixResult before = h.Run(EBackend::ebQt, {"--form", form.string()}, "screenshot before.png\n");
    ASSERT_EQ(before.nStatus, 0) << Describe(before);
    HarnixResult design = h.Run(EBackend::ebQt, {"--design", "--form", form.string()}, "screenshot design.png\n");
    ASSERT_EQ(design.nStatus, 0) << Describe(design);
    // The designer's own sizing is no change: the form keeps its bytes. A stored size, too:
    EXPECT_EQ(kxtest::ReadText(form.string()), kxtest::ReadText(Harnix::BuiltInForm().string()));
    auto stored = nlohmann::json::parse(kxtest::ReadText(form.string()));
    // Writes the size straight into the stored form, into the second control, the add-on. At 550
    // by 550 a face shown in run mode could hardly be missed in the picture.
    stored["controls"][1]["settings"]["Width"] = 550;
    stored["controls"][1]["settings"]["Height"] = 550;
    std::ofstream(form) << stored.dump(2);
    HarnixResult after = h.Run(EBackend::ebQt, {"--form", form.string()}, "screenshot after.png\n");
    ASSERT_EQ(after.nStatus, 0) << Describe(after);
    const auto shot = [&](const char* p_sFile) { return kxtest::ReadBytes((h.Dir() / p_sFile).string()); };
    EXPECT_EQ(shot("after.png"), shot("before.png"));
    // Without this the equality above would prove little: it would also hold if the face were
    // never drawn or the screenshots showed nothing of the form.
    EXPECT_NE(shot("design.png"), shot("before.png")); // the designer does show it
}

// Status 2 stands for a start that was refused, by a wrong option, a missing file or no display,
// as against 1 for a run that failed. The message must name what was wrong or, without a display,
// a way to run all the same.
TEST(HarnixCommandLine, UsageHelpAndNoDisplay) {
    struct Case {
        std::vector<std::string> aArgs;
        std::map<std::string, std::string> mEnv;
        int nStatus;
        std::string sSays; // on stdout for --help, else on stderr
    };
    // An empty value removes the variable from the program's environment. QT_QPA_PLATFORM has to
    // be listed too, since Spawn would otherwise set it to "offscreen" and the program would
    // start.
    const std::map<std::string, std::string> noDisplay{
        {"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    const Case cases[] = {
        {{"--help"}, {}, 0, "--headless"},
        {{"--help"}, {}, 0, "--script FILE  "}, // the argument's plain name, not the parser's type
        {{"--help"}, {}, 0, "--form FILE  "},
        {{"--bogus"}, {}, 2, "--bogus"},
        {{"--form", "missing.kxform"}, {}, 2, "missing.kxform"},
        {{"--script", "missing.txt"}, {}, 2, "--script: File does not exist: missing.txt\n"},
        {{}, noDisplay, 2, "QT_QPA_PLATFORM=offscreen"},
        {{"--design"}, noDisplay, 2, "--headless"},
    };
    for (const Case& c : cases) {
        Harnix h;
        std::vector<std::string> args{Harnix::Program().string()};
        args.insert(args.end(), c.aArgs.begin(), c.aArgs.end());
        // Calls Spawn directly, because Run would add "--script -" to the arguments, and these
        // cases include one with a --script of its own and others with none.
        HarnixResult r = h.Spawn(args, "", c.mEnv);
        EXPECT_EQ(r.nStatus, c.nStatus) << c.sSays << Describe(r);
        const std::string& text = c.nStatus == 0 ? r.sOut : r.sErr;
        EXPECT_NE(text.find(c.sSays), std::string::npos) << Describe(r);
        // The cases with an environment are those without a display; for them the program's
        // message has to be the whole of stderr, a single line.
        if (!c.mEnv.empty()) {
            EXPECT_EQ(std::count(r.sErr.begin(), r.sErr.end(), '\n'), 1) << Describe(r); // one line
        }
    }
}
