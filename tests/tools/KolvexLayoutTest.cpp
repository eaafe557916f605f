/*
 * Runs kolvex-layout as a separate program on a layout file in a temporary directory and checks
 * its exit status, both output streams and the bytes it leaves on disk. Healthy files mostly come
 * from the tool's own save; damaged ones are built byte by byte with LayoutFile or made by
 * changing a saved file. A save under key 0 picks a free key and prints it, and later steps of a
 * test rely on that number. The tests share no files, because the fixture makes a new directory
 * for each one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "model/IniBrowser.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace {

using Json = nlohmann::ordered_json;
// Bytes in one record. Record n starts at (n - 1) * 5308, with the directory as record 1 and
// layouts in records 2 to 52. The directory holds its count at byte 0, record numbers from byte 4
// and keys from byte 5104: 51 keys of 4 bytes end exactly at 5308.
constexpr size_t kRecord = 5308;

using Result = kxtest::ToolResult;
using kxtest::ReadText;

// Gives each test a directory of its own and the path of a layout file in it. The file itself does
// not exist until a test saves or writes it.
class KolvexLayoutTest : public ::testing::Test {
protected:
    // The last argument makes setenv overwrite, so a path left by an earlier test in the same
    // process is replaced by one in this test's directory.
    void SetUp() override { ::setenv("KOLVEX_REGISTRY", m_oDir.File("registry.db").c_str(), 1); }

    // Runs the tool with the given standard input.
    Result Run(const std::vector<std::string>& p_aArgs, const std::string& p_sInput = "") {
        return kxtest::RunTool(std::string(KX_BIN_DIR) + "/kolvex-layout", p_aArgs, m_oDir.Path(), p_sInput);
    }

    // Has to stay declared before m_sFile, whose initializer calls it: members are initialized in
    // the order of their declaration.
    kxtest::TempDir m_oDir;
    std::string m_sFile = m_oDir.File("layout.dat");
};

using Bytes = std::vector<unsigned char>;

// Writes the value low byte first. The cast to uint32_t makes the shift work on the plain bit
// pattern of a negative number, so -2 becomes FE FF FF FF. at() throws if the four bytes do not
// fit in the buffer.
void PutLe32(Bytes& p_a, size_t p_nAt, int32_t p_nValue) {
    for (size_t k = 0; k < 4; ++k) {
        p_a.at(p_nAt + k) = static_cast<unsigned char>(static_cast<uint32_t>(p_nValue) >> (8 * k));
    }
}

// A layout file of N records: a directory of (key, record) entries with the given count, and
// in record 2 one layout of p_nColumns columns, each counted but with empty fields.
Bytes LayoutFile(size_t p_nRecords, const std::vector<std::pair<int32_t, int32_t>>& p_aEntries,
                 std::optional<int32_t> p_nCount = std::nullopt, int32_t p_nColumns = 1) {
    // Starting from zeros means that whatever is not set below reads as an empty field, and that
    // records from the third on count 0 columns.
    Bytes file(p_nRecords * kRecord, 0);
    // p_nCount replaces the true number of entries, which lets a case claim 60 layouts, or -3, in
    // a directory that has one entry.
    PutLe32(file, 0, p_nCount.value_or(static_cast<int32_t>(p_aEntries.size())));
    for (size_t i = 0; i < p_aEntries.size(); ++i) {
        // An entry is split over two arrays. For the entry {2, 3} at i = 1, key 2 goes to byte
        // 5108 and record 3 to byte 8.
        PutLe32(file, 5104 + 4 * i, p_aEntries[i].first);
        PutLe32(file, 4 + 4 * i, p_aEntries[i].second);
    }
    // A file of one record has no room for a layout, and PutLe32 would throw on the offset 5308.
    if (p_nRecords >= 2) {
        PutLe32(file, kRecord, p_nColumns);
    }
    return file;
}

// The Index values do not follow the order of the array, so a test notices if columns are sorted
// on the way. Zip leaves out five members to show which defaults a save fills in.
const char* kThreeColumns = R"([
  {"Key": "Name", "Text": "Customer name", "Tag": "", "Index": 2, "Width": 1440, "Visible": -1, "Position": 1},
  {"Key": "City", "Text": "City", "Tag": "t", "Index": 1, "Width": 900, "Visible": 0, "Position": 3},
  {"Key": "Zip", "Index": 3}
])";

} // namespace

// Compares the file the tool writes with the known places of the format, then with a file that the
// library writes from the same columns.
TEST_F(KolvexLayoutTest, SaveWritesWhatTheLibraryWrites) {
    Result r = Run({"save", m_sFile, "0"}, kThreeColumns);
    ASSERT_EQ(r.nStatus, 0) << r.sErr;
    EXPECT_EQ(r.sOut, "1\n");
    std::vector<unsigned char> tool = kxtest::ReadBytes(m_sFile);
    // One record for the directory and one for the layout. The checks below read single bytes,
    // which is enough because the numbers are small and their low byte comes first.
    ASSERT_EQ(tool.size(), 2 * kRecord);
    EXPECT_EQ(tool[0], 1);    // one directory entry
    EXPECT_EQ(tool[4], 2);    // in record 2
    EXPECT_EQ(tool[5104], 1); // under key 1
    EXPECT_EQ(tool[kRecord], 3);

    // The same columns saved through the library give the same bytes.
    auto cols = std::make_shared<kolvex::LColumns>();
    struct C {
        const char *k, *t, *g;
        int32_t i, w;
        int16_t v;
        int32_t p;
    };
    // These are the values of kThreeColumns, with Zip's missing members written out as empty text
    // and 0. The two lists have to be changed together, or the files differ.
    for (C c : {C{"Name", "Customer name", "", 2, 1440, -1, 1}, C{"City", "City", "t", 1, 900, 0, 3},
                C{"Zip", "", "", 3, 0, 0, 0}}) {
        auto col = std::make_shared<kolvex::LColumn>();
        col->SetKey(c.k);
        col->SetText(c.t);
        col->SetTag(c.g);
        col->SetIndex(c.i);
        col->SetWidth(c.w);
        col->SetVisible(c.v);
        col->SetPosition(c.p);
        cols->Add(col);
    }
    // Key 0 matches the "0" given to the tool, so both saves have to choose a key for themselves
    // and arrive at the same directory.
    int32_t key = 0;
    kolvex::IniBrowser().SaveInfo(m_oDir.File("library.dat"), key, cols);
    EXPECT_EQ(tool, kxtest::ReadBytes(m_oDir.File("library.dat")));
}

// A save under a key that the file lacks keeps that key, here 7, and prints it. The load then has
// to return all members, including those the input left out.
TEST_F(KolvexLayoutTest, LoadPrintsAllSevenMembersInModelOrder) {
    ASSERT_EQ(Run({"save", m_sFile, "7"}, kThreeColumns).sOut, "7\n");
    Result r = Run({"load", m_sFile, "7", "--json"});
    ASSERT_EQ(r.nStatus, 0) << r.sErr;
    Json expected = Json::parse(kThreeColumns);
    Json zip = {{"Key", "Zip"}, {"Text", ""},   {"Tag", ""},    {"Index", 3},
                {"Width", 0},   {"Visible", 0}, {"Position", 0}};
    // The first two columns name all seven members and can be compared as given. Only Zip has to
    // be replaced by its form with the defaults filled in.
    expected[2] = zip;
    EXPECT_EQ(Json::parse(r.sOut), expected);
    // This works because Json is ordered_json, which keeps members in the order read. The plain
    // json type would sort them by name on both sides and hide a wrong order.
    EXPECT_EQ(Json::parse(r.sOut)[2].dump(), zip.dump()); // member order too

    Result negative = Run({"load", m_sFile, "-4", "--json"}); // loads refuse keys below 1
    EXPECT_EQ(negative.nStatus, 0);
    EXPECT_EQ(negative.sOut, "null\n");
}

// Five ways to have no layout: a key the file lacks, key 0, an empty file name, a missing file and
// a registry location without a path. Key 0 asks for a new key in a save, but in a load it finds
// nothing.
TEST_F(KolvexLayoutTest, NoLayoutIsNull) {
    ASSERT_EQ(Run({"save", m_sFile, "0"}, kThreeColumns).nStatus, 0);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"load", m_sFile, "2", "--json"},
             {"load", m_sFile, "0", "--json"},
             {"load", "", "1", "--json"},
             {"load", m_oDir.File("missing.dat"), "1", "--json"},
             {"load", "HKEY_CURRENT_USER\\Software\\KolvexTest\\Missing\\Path", "1", "--json",
              "--from-registry"}}) {
        Result r = Run(args);
        EXPECT_EQ(r.nStatus, 0) << args[1] << " " << args[2] << r.sErr;
        EXPECT_EQ(r.sOut, "null\n") << args[1] << " " << args[2];
    }
}

// A load that finds no file still answers null with status 0, as the add-on sees it, but a
// mistyped name or location is told on standard error; a file without the key says nothing.
TEST_F(KolvexLayoutTest, LoadWithoutAFileSaysWhyOnStandardError) {
    // The file has to exist and hold key 1, so that the first case is about an absent key alone,
    // the one case that must stay silent.
    ASSERT_EQ(Run({"save", m_sFile, "0"}, kThreeColumns).nStatus, 0);
    const std::string missing = m_oDir.File("missing.dat");
    const std::string location = "HKEY_CURRENT_USER\\Software\\KolvexTest\\Missing\\Path";
    struct Case {
        std::vector<std::string> aArgs;
        std::string sErr;
    };
    for (const Case& c :
         std::vector<Case>{{{"load", m_sFile, "2"}, ""},
                           {{"load", missing, "1"},
                            "kolvex-layout: note: " + missing + " does not exist, so there is no layout\n"},
                           {{"load", "", "1", "--json"},
                            "kolvex-layout: note: the file name is empty, so there is no layout\n"},
                           {{"load", location, "1", "--from-registry"},
                            "kolvex-layout: note: the registry location \"" + location +
                                "\" holds no path, so there is no layout\n"}}) {
        Result r = Run(c.aArgs);
        EXPECT_EQ(r.nStatus, 0) << c.aArgs[1];
        EXPECT_EQ(r.sErr, c.sErr) << c.aArgs[1];
        // Asking for a layout must not create the file it was asked from.
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
}

// Zero bytes are not trimmed as spaces are: a text field that was never filled loads as 30 zero
// characters, which JSON can carry only in escaped form.
TEST_F(KolvexLayoutTest, ZeroBytesOfAStoredTextComeOutEscaped) {
    // Built by hand as a directory with one entry, key 1 in record 2, and a column count of 1. The
    // columns themselves stay all zero.
    std::vector<unsigned char> file(2 * kRecord, 0);
    file[0] = 1;
    file[4] = 2;
    file[5104] = 1;
    file[kRecord] = 1; // one column whose texts were never filled
    kxtest::WriteBytes(m_sFile, file);
    Result r = Run({"load", m_sFile, "1", "--json"});
    ASSERT_EQ(r.nStatus, 0) << r.sErr;
    std::string zeros;
    for (int i = 0; i < 30; ++i) {
        zeros += "\\u0000";
    }
    // The first check looks at the printed characters, six for each zero byte. The second parses
    // them, to see that the value is again 30 characters long and not cut at the first zero.
    EXPECT_NE(r.sOut.find("\"Key\": \"" + zeros + "\""), std::string::npos) << r.sOut;
    EXPECT_EQ(Json::parse(r.sOut)[0]["Text"].get<std::string>(), std::string(30, '\0'));
}

// The first save gets key 1 and record 2. The second names key 9 and gets record 3, which shows
// that records are handed out in turn whatever the key is.
TEST_F(KolvexLayoutTest, ShowListsTheDirectoryAndEveryLayout) {
    Run({"save", m_sFile, "0"}, kThreeColumns);
    Run({"save", m_sFile, "9"}, R"([{"Key": "Only", "Text": "Größe"}])");
    Result r = Run({"show", m_sFile, "--json"});
    ASSERT_EQ(r.nStatus, 0) << r.sErr;
    Json shown = Json::parse(r.sOut);
    EXPECT_EQ(shown["count"], 2);
    ASSERT_EQ(shown["layouts"].size(), 2u);
    EXPECT_EQ(shown["layouts"][0]["key"], 1);
    EXPECT_EQ(shown["layouts"][0]["record"], 2);
    EXPECT_EQ(shown["layouts"][0]["columns"].size(), 3u);
    EXPECT_EQ(shown["layouts"][1]["key"], 9);
    EXPECT_EQ(shown["layouts"][1]["record"], 3);
    // The text comes back as the same UTF-8 that went in, although the file stores it in a code
    // page with one byte for each of these letters.
    EXPECT_EQ(shown["layouts"][1]["columns"][0]["Text"], "Größe");

    Result text = Run({"show", m_sFile});
    EXPECT_EQ(text.nStatus, 0);
    EXPECT_NE(text.sOut.find("key 9, record 3: 1 column"), std::string::npos) << text.sOut;
    EXPECT_NE(text.sOut.find("Customer name"), std::string::npos);
}

// save's help says what a column is, with an example that saves as shown.
TEST_F(KolvexLayoutTest, SaveHelpDescribesAColumnWithAWorkingExample) {
    // Takes the example out of the help text and really runs it, so the help cannot drift away
    // from what save accepts.
    Result help = Run({"save", "--help"});
    ASSERT_EQ(help.nStatus, 0) << help.sErr;
    EXPECT_NE(help.sOut.find("Visible (-1 shown, 0 hidden)"), std::string::npos) << help.sOut;
    EXPECT_NE(help.sOut.find("Exit status:"), std::string::npos) << help.sOut;
    const std::string lead = "echo '";
    const size_t from = help.sOut.find(lead);
    ASSERT_NE(from, std::string::npos) << help.sOut;
    const size_t to = help.sOut.find('\'', from + lead.size());
    ASSERT_NE(to, std::string::npos) << help.sOut;
    // The example lies between the quote that ends lead and the next one, so it must not contain a
    // single quote itself. With lead's 6 characters at 100 and the closing quote at 150, this
    // takes 44 characters from 106.
    Result saved = Run({"save", m_sFile, "0"}, help.sOut.substr(from + lead.size(), to - from - lead.size()));
    ASSERT_EQ(saved.nStatus, 0) << saved.sErr;
    // save prints the key followed by a newline, which has to be cut off before the key can serve
    // as an argument.
    Result loaded = Run({"load", m_sFile, saved.sOut.substr(0, saved.sOut.size() - 1), "--json"});
    EXPECT_EQ(Json::parse(loaded.sOut)[0]["Width"], 1440) << loaded.sOut;
}

// Covers mistakes that can be seen in the arguments alone: missing or unknown commands, a missing
// or extra argument, a KEY that is no whole number or does not fit, and options the command does
// not have.
TEST_F(KolvexLayoutTest, UsageErrorsExitTwo) {
    const std::vector<std::vector<std::string>> cases{
        {},
        {"frobnicate"},
        {"load", m_sFile},
        {"load", m_sFile, "abc"},
        {"load", m_sFile, "1.5"},
        {"load", m_sFile, "99999999999"},
        {"load", m_sFile, ""},
        {"load", m_sFile, "1", "extra"},
        {"save", m_sFile, "1", "--json"},
        {"show", m_sFile, "--bogus"},
    };
    for (const auto& args : cases) {
        // The input is a set of valid columns, so a refusal can only come from the arguments. This
        // matters for the save with --json, which would otherwise succeed.
        Result r = Run(args, kThreeColumns);
        std::string shown;
        for (const auto& a : args) {
            shown += a + " ";
        }
        EXPECT_EQ(r.nStatus, 2) << shown;
        EXPECT_FALSE(r.sErr.empty()) << shown;
        EXPECT_EQ(r.sOut, "") << shown;
    }
    EXPECT_FALSE(std::filesystem::exists(m_sFile));
    Result unknown = Run({"frobnicate"});
    // rfind with position 0 tries a match at the very start and nowhere else, so a result of 0
    // means that the text begins with these words.
    EXPECT_EQ(unknown.sErr.rfind("kolvex-layout: error: unknown command \"frobnicate\"", 0), 0u) << unknown.sErr;
    Result help = Run({"--help"});
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_NE(help.sOut.find("Usage: kolvex-layout [OPTIONS] SUBCOMMAND"), std::string::npos) << help.sOut;
    EXPECT_NE(help.sOut.find("Exit status: 0 done;"), std::string::npos) << help.sOut;
    Result version = Run({"--version"});
    EXPECT_EQ(version.nStatus, 0);
    EXPECT_EQ(version.sOut.rfind("kolvex-layout ", 0), 0u) << version.sOut;
}

// Works on a file that already holds a layout, so that a save which wrote part of its work before
// refusing would show as changed bytes.
TEST_F(KolvexLayoutTest, BadColumnsAreRefusedAndNothingIsWritten) {
    ASSERT_EQ(Run({"save", m_sFile, "0"}, kThreeColumns).nStatus, 0);
    std::vector<unsigned char> before = kxtest::ReadBytes(m_sFile);
    // Some inputs are no array of objects, others have an unknown member, a wrong type or a number
    // out of range: 40000 exceeds the 16-bit limit of 32767, and 2147483648 is one above the
    // 32-bit limit. The last repeats a key in another case.
    const std::vector<std::string> inputs{
        "",
        "not json",
        R"({"Key": "a"})",
        R"([1])",
        R"([{"Key": "a", "Caption": "x"}])",
        R"([{"Key": 5}])",
        R"([{"Width": "10"}])",
        R"([{"Width": 1.5}])",
        R"([{"Visible": true}])",
        R"([{"Visible": 40000}])",
        R"([{"Index": 2147483648}])",
        R"([{"Key": "a"}, {"Key": "A"}])",
    };
    for (const std::string& input : inputs) {
        // The keys stand for three kinds of save: 0 picks a new key, 1 replaces the layout that
        // exists, and 5 names a key that is not there yet.
        for (const char* key : {"0", "1", "5"}) {
            Result r = Run({"save", m_sFile, key}, input);
            EXPECT_EQ(r.nStatus, 1) << input;
            EXPECT_NE(r.sErr.find("error"), std::string::npos) << input;
            EXPECT_EQ(r.sOut, "") << input;
        }
    }
    // One comparison after all 36 runs is enough, since a single changed byte from any of them
    // would still be a failure here.
    EXPECT_EQ(kxtest::ReadBytes(m_sFile), before);
}

TEST_F(KolvexLayoutTest, OperationErrorsExitOneWithTheirNumber) {
    Result missingFolder = Run({"save", m_oDir.File("no/such/layout.dat"), "0"}, kThreeColumns);
    EXPECT_EQ(missingFolder.nStatus, 1);
    EXPECT_EQ(missingFolder.sErr.rfind("kolvex-layout: error: Path not found: '" + m_oDir.File("no/such/layout.dat"), 0),
              0u)
        << missingFolder.sErr;

    // One column more than a layout can hold. The keys k0 to k51 all differ, so the count is the
    // only ground for refusal.
    Json many = Json::array();
    for (int i = 0; i < 52; ++i) {
        many.push_back({{"Key", "k" + std::to_string(i)}});
    }
    Result tooMany = Run({"save", m_sFile, "0"}, many.dump());
    EXPECT_EQ(tooMany.nStatus, 1);
    EXPECT_EQ(tooMany.sErr, "kolvex-layout: error: Subscript out of range: a layout holds at most 51 columns, not 52 (error 9)\n");
    EXPECT_FALSE(std::filesystem::exists(m_sFile)); // refused before the file was made

    // show treats a missing file as an error, while load answers null with status 0 and a note.
    Result show = Run({"show", m_oDir.File("missing.dat")});
    EXPECT_EQ(show.nStatus, 1);
    EXPECT_EQ(show.sErr.rfind("kolvex-layout: error: File not found", 0), 0u) << show.sErr;
}

// Each case runs the tool on a layout file built byte by byte and checks its status, a part
// of its standard error, and that the file is exactly as it was.
TEST_F(KolvexLayoutTest, DamageAndRefusalsAreReportedAndTheFileStaysAsItWas) {
    // Key i in record i + 1 for 1 to 51 fills the directory and uses records 2 to 52, so a save
    // that needs a new key finds no room.
    std::vector<std::pair<int32_t, int32_t>> full;
    for (int32_t i = 1; i <= 51; ++i) {
        full.emplace_back(i, i + 1);
    }
    // Builds an array of 52 columns, k1 to k52, again one above the limit, with a comma before
    // every object but the first.
    std::string many = "[";
    for (int i = 1; i <= 52; ++i) {
        many += (i > 1 ? ",{\"Key\":\"k" : "{\"Key\":\"k") + std::to_string(i) + "\"}";
    }
    many += "]";
    // As long as the part of a text that is stored. Two keys made of it and one more character
    // differ only in what gets cut off.
    const std::string thirty(30, 'x');
    const std::string kFile = "FILE"; // stands for the layout file in the arguments
    struct Case {
        const char* sWhat;
        Bytes aFile;
        std::vector<std::string> aArgs;
        std::string sInput;
        int nStatus;
        std::string sErr; // a part of standard error; FILE stands for the file's name
    };
    // A healthy file, for the cases where the arguments or the columns are at fault and not the
    // file.
    const Bytes good = LayoutFile(2, {{1, 2}});
    const std::string one = R"([{"Key": "a"}])";
    // Three layouts, one bit of the directory flipped: key 2's record 3 reads as 2, key 1's.
    Bytes flipped = LayoutFile(4, {{1, 2}, {2, 3}, {3, 4}});
    // Byte 8 is the low byte of the record number of entry 1, and 3 with its lowest bit flipped is
    // 2.
    flipped[8] ^= 0x01;
    const std::string sharedRecord =
        "directory entries 0 (key 1) and 1 (key 2) both name record 2, which holds one layout";
    Bytes cutLayout = LayoutFile(3, {{1, 2}, {2, 3}});
    // Leaves 10 bytes of record 3, which key 2 names, so the layout begins inside the file but
    // does not end there.
    cutLayout.resize(2 * kRecord + 10);
    Bytes cutDirectory = LayoutFile(1, {{1, 2}});
    // Entry 0's record number at byte 4 is still there, but the keys from byte 5104 on are gone,
    // so the directory cannot be used.
    cutDirectory.resize(40);
    // The same damage is often put to show, load and save in turn: show describes it as damage to
    // the file, the others as an error with a number. A save is refused even where the damage lies
    // in a layout it would not write, as with key 0 on the file cut short.
    const std::vector<Case> cases{
        {"two entries naming one record", flipped, {"show", kFile}, "", 1,
         "kolvex-layout: error: FILE: damaged: " + sharedRecord + "\n"},
        {"two entries naming one record", flipped, {"show", kFile, "--json"}, "", 1, "damaged: " + sharedRecord},
        {"two entries naming one record", flipped, {"load", kFile, "1"}, "", 1,
         "kolvex-layout: error: Bad record number: 'FILE': " + sharedRecord + " (error 63)\n"},
        {"two entries naming one record", flipped, {"save", kFile, "2"}, one, 1,
         "kolvex-layout: error: Bad record number: 'FILE': " + sharedRecord + " (error 63)\n"},
        {"a layout cut short", cutLayout, {"show", kFile}, "", 1,
         "kolvex-layout: error: FILE: damaged: record 3 (key 2) is cut short by the file's end: the file holds 10 of "
         "its 5308 bytes\n"},
        {"a layout cut short", cutLayout, {"load", kFile, "2"}, "", 1,
         "kolvex-layout: error: Input past end of file: 'FILE': record 3 (key 2) is cut short by the file's end"},
        {"a layout cut short", cutLayout, {"save", kFile, "0"}, one, 1,
         "kolvex-layout: error: Input past end of file: 'FILE': record 3 (key 2) is cut short"},
        {"a directory cut short", cutDirectory, {"show", kFile}, "", 1,
         "damaged: the directory (record 1) is cut short by the file's end: the file holds 40 of its 5308 "
         "bytes\n"},
        {"entry naming the directory", LayoutFile(2, {{1, 1}}), {"show", kFile}, "", 1,
         "kolvex-layout: error: FILE: damaged: directory entry 0 (key 1) names record 1, the directory itself\n"},
        {"entry naming the directory", LayoutFile(2, {{1, 1}}), {"show", kFile, "--json"}, "", 1,
         "damaged: directory entry 0 (key 1) names record 1"},
        {"entry naming the directory", LayoutFile(2, {{1, 1}}), {"save", kFile, "1"}, one, 1,
         "kolvex-layout: error: Bad record number: 'FILE': directory entry 0 (key 1) names record 1, the directory itself (error 63)\n"},
        {"entry naming the directory", LayoutFile(2, {{1, 1}}), {"load", kFile, "1"}, "", 1,
         "kolvex-layout: error: Bad record number: 'FILE'"},
        {"record above 52", LayoutFile(2, {{1, 2}, {2, 2000000000}}), {"save", kFile, "0"}, one, 1,
         "kolvex-layout: error: Bad record number: 'FILE': directory entry 1 (key 2) names record 2000000000, but layouts "
         "are in records 2 to 52 (error 63)\n"},
        {"record above 52", LayoutFile(2, {{1, 2}, {2, 53}}), {"show", kFile}, "", 1,
         "damaged: directory entry 1 (key 2) names record 53, but layouts are in records 2 to 52\n"},
        {"negative record", LayoutFile(2, {{1, -2}}), {"show", kFile}, "", 1, "names record -2"},
        {"negative directory count", LayoutFile(2, {{1, 2}}, -1543601139), {"show", kFile}, "", 1,
         "kolvex-layout: error: FILE: not a layout file: its directory counts -1543601139 layouts, and a layout file "
         "holds 0 to 51\n"},
        {"negative directory count", LayoutFile(2, {{1, 2}}, -3), {"save", kFile, "4"}, one, 1,
         "kolvex-layout: error: Subscript out of range: 'FILE': the directory counts -3 layouts, a damaged count"},
        {"directory count 60", LayoutFile(2, {{1, 2}}, 60), {"show", kFile}, "", 1,
         "not a layout file: its directory counts 60 layouts"},
        {"negative column count", LayoutFile(2, {{1, 2}}, std::nullopt, -7), {"show", kFile}, "", 1,
         "damaged: record 2 (key 1) counts -7 columns, a damaged count (a layout holds 0 to 51 columns)\n"},
        {"negative column count", LayoutFile(2, {{1, 2}}, std::nullopt, -7), {"load", kFile, "1"}, "", 1,
         "kolvex-layout: error: Subscript out of range: 'FILE': record 2 (key 1) counts -7 columns"},
        {"52nd layout", LayoutFile(52, full), {"save", kFile, "0"}, one, 1,
         "kolvex-layout: error: Subscript out of range: 'FILE': the file holds 51 layouts, the most a layout file holds (error 9)\n"},
        {"52 columns", good, {"save", kFile, "0"}, many, 1,
         "kolvex-layout: error: Subscript out of range: a layout holds at most 51 columns, not 52 (error 9)\n"},
        {"52 columns", good, {"save", kFile, "1"}, many, 1, "at most 51 columns"},
        {"entry naming record 0", LayoutFile(2, {{4, 0}}), {"save", kFile, "4"}, one, 1,
         "kolvex-layout: error: nothing saved: the directory entry of key 4 names record 0, which holds no layout\n"},
        {"key below 1", good, {"save", kFile, "-4"}, one, 1,
         "kolvex-layout: error: nothing saved: key -4 is below 1, and no load returns a layout saved under such a key"},
        {"empty file name", good, {"save", "", "0"}, one, 1, "kolvex-layout: error: nothing saved: the file name is empty\n"},
        {"registry location without a path", good,
         {"save", "HKEY_CURRENT_USER\\Software\\KolvexTest\\Missing\\Path", "0", "--from-registry"}, one, 1,
         "kolvex-layout: error: nothing saved: the registry location \"HKEY_CURRENT_USER\\Software\\KolvexTest\\Missing\\Path\" "
         "holds no path\n"},
        {"keys alike in their first 30 bytes", good, {"save", kFile, "0"},
         R"([{"Key": ")" + thirty + R"(1"}, {"Key": ")" + thirty + R"(2"}])", 1,
         "kolvex-layout: error: invalid columns on standard input: column 2: key \"" + thirty + "2\" is stored as \"" + thirty +
             "\", which column 1's key also loads as; a load would keep only column 1\n"},
        {"keys alike in the code page", good, {"save", kFile, "1"}, R"([{"Key": "日本"}, {"Key": "中国"}])", 1,
         "column 2: key \"中国\" is stored as \"??\", which column 1's key also loads as"},
        {"keys alike once trimmed, in another case", good, {"save", kFile, "1"},
         R"([{"Key": "a"}, {"Key": "b"}, {"Key": " A "}])", 1,
         "column 3: key \" A \" is stored as \"A\", which column 1's key also loads as"},
        {"unknown command", good, {"frobnicate", kFile}, "", 2, "kolvex-layout: error: unknown command \"frobnicate\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.aArgs;
        std::string shown;
        for (std::string& a : args) {
            // An argument is replaced only if it is FILE as a whole. The path is put in before
            // shown is extended, so the trace gives the command as it was run.
            a = a == kFile ? m_sFile : a;
            shown += a + " ";
        }
        SCOPED_TRACE(std::string(c.sWhat) + ": " + shown);
        // Written anew for each case, so a tool that changed the file in one case cannot mislead
        // the next. The digest is taken after this.
        kxtest::WriteBytes(m_sFile, c.aFile);
        const std::string before = kxtest::FileDigest(m_sFile);
        Result r = Run(args, c.sInput);
        EXPECT_EQ(r.nStatus, c.nStatus) << r.sErr;
        // The table cannot hold the path inside its texts, so FILE is replaced in a copy: 'FILE':
        // record 3 becomes the quoted path followed by the same words.
        std::string expected = c.sErr;
        for (size_t at = expected.find(kFile); at != std::string::npos; at = expected.find(kFile, at + 1)) {
            expected.replace(at, kFile.size(), m_sFile);
        }
        EXPECT_NE(r.sErr.find(expected), std::string::npos) << r.sErr;
        EXPECT_EQ(kxtest::FileDigest(m_sFile), before);
        // A successful save prints its key. After a refusal there must be none, or a script could
        // take it for a stored layout.
        if (args[0] == "save") {
            EXPECT_EQ(r.sOut, "");
        }
    }
}

// One flipped bit (byte 8, bit 0) in a file of three layouts saved by the tool: show flags
// both keys of the shared record, lists the third, and exits 1.
TEST_F(KolvexLayoutTest, ShowFlagsBothKeysOfASharedRecordAndListsTheOthers) {
    // Three saves under key 0 give keys 1, 2 and 3 in records 2, 3 and 4. The number is placed
    // between two raw strings, which makes the columns k1, k2 and k3.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(Run({"save", m_sFile, "0"}, R"([{"Key": "k)" + std::to_string(i) + R"("}])").nStatus, 0);
    }
    Bytes file = kxtest::ReadBytes(m_sFile);
    file[8] ^= 0x01;
    kxtest::WriteBytes(m_sFile, file);
    Result r = Run({"show", m_sFile});
    EXPECT_EQ(r.nStatus, 1);
    // Only the beginning of the output is fixed here. Key 2 is listed with record 2, the number
    // the damaged entry now holds, and not with its true record 3.
    EXPECT_EQ(r.sOut.rfind(m_sFile + ": 3 layouts\n"
                                      "key 1, record 2: damaged\n"
                                      "key 2, record 2: damaged\n"
                                      "key 3, record 4: 1 column\n",
                           0),
              0u)
        << r.sOut;
    EXPECT_EQ(r.sErr, "kolvex-layout: error: " + m_sFile +
                          ": damaged: directory entries 0 (key 1) and 1 (key 2) both name record 2, which holds "
                          "one layout\n");
    // A healthy layout has no damaged member at all, so the third is tested for its absence. The
    // pair of entries counts as one piece of damage, though it marks two layouts.
    Json json = Json::parse(Run({"show", m_sFile, "--json"}).sOut);
    EXPECT_EQ(json["layouts"][0]["damaged"], true);
    EXPECT_EQ(json["layouts"][1]["damaged"], true);
    EXPECT_FALSE(json["layouts"][2].contains("damaged"));
    EXPECT_EQ(json["damage"].size(), 1u);
}

TEST_F(KolvexLayoutTest, ShowRemarksOnWhatTheFormatTolerates) {
    // Key 4 names record 9 in a file of two records. A record wholly beyond the end is allowed and
    // has no columns, whereas one that is partly there counts as damage.
    Bytes file = LayoutFile(2, {{1, 2}, {4, 9}});
    // Makes the length 2 * 5308 + 7 = 10623 bytes. No entry names record 3, so the seven bytes
    // earn a remark and no error.
    file.resize(file.size() + 7, 0);
    kxtest::WriteBytes(m_sFile, file);
    Result r = Run({"show", m_sFile});
    EXPECT_EQ(r.nStatus, 0) << r.sErr;
    EXPECT_EQ(r.sErr, "kolvex-layout: note: " + m_sFile +
                          ": record 9 (key 4) lies beyond the end of the file; it reads as zero bytes, no "
                          "columns\n"
                          "kolvex-layout: note: " +
                          m_sFile +
                          ": the file's length, 10623 bytes, is not a whole number of 5308-byte records; "
                          "no layout lies in the part record at its end\n");
    EXPECT_NE(r.sOut.find("key 4, record 9: 0 columns"), std::string::npos) << r.sOut;
    Result json = Run({"show", m_sFile, "--json"});
    EXPECT_EQ(json.nStatus, 0);
    // Both notes appear as remarks and damage stays empty, which agrees with the exit status of 0.
    EXPECT_EQ(Json::parse(json.sOut)["remarks"].size(), 2u);
    EXPECT_EQ(Json::parse(json.sOut)["damage"].size(), 0u);
}

// A save that stores what it was given in a changed form says so, one line per column and field.
TEST_F(KolvexLayoutTest, SaveWarnsAboutEveryTextItCutsOrReplaces) {
    const std::string forty(40, 't');
    // The third column is there to stay silent: its letters exist in the code page, so its key is
    // stored unchanged and must cause no warning.
    Result r = Run({"save", m_sFile, "0"},
                   R"([{"Key": "a", "Text": ")" + forty + R"("}, {"Key": "b", "Tag": "日本 ok"}, {"Key": "Größe"}])");
    ASSERT_EQ(r.nStatus, 0) << r.sErr;
    EXPECT_EQ(r.sOut, "1\n");
    EXPECT_EQ(r.sErr, "kolvex-layout: warning: column 1: Text \"" + forty +
                          "\" is cut to its first 30 characters\n"
                          "kolvex-layout: warning: column 2: Tag \"日本 ok\" has characters that code page "
                          "CP1252 lacks; they are stored as \"?\"\n");
    Json back = Json::parse(Run({"load", m_sFile, "1", "--json"}).sOut);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0]["Text"], forty.substr(0, 30));
    // One question mark stands for each character that is lacking, not for each of its three UTF-8
    // bytes.
    EXPECT_EQ(back[1]["Tag"], "?? ok");
    EXPECT_EQ(back[2]["Key"], "Größe");
}

// A folder exists but is no file, so load must not treat it like a missing file and answer null.
// Both commands have to give the same message and number.
TEST_F(KolvexLayoutTest, LoadOfAFolderFailsAsShowDoes) {
    const std::string folder = m_oDir.File("folder");
    std::filesystem::create_directory(folder);
    Result load = Run({"load", folder, "1"});
    Result show = Run({"show", folder});
    EXPECT_EQ(load.nStatus, 1);
    EXPECT_EQ(load.sErr, "kolvex-layout: error: Path/File access error: '" + folder + "' (not a regular file) (error 75)\n");
    EXPECT_EQ(show.nStatus, 1);
    EXPECT_EQ(load.sErr, show.sErr);
    EXPECT_EQ(load.sOut, "");
}

// show --headers: what the add-on would apply of a stored layout to a list with those keys.
TEST_F(KolvexLayoutTest, ShowWithHeadersTellsWhatMatchesWhatIsNewAndWhatIsGone) {
    // Among the visible columns the positions give E, A, B, D. C is hidden and shares position 1
    // with E, so it must not disturb that order.
    const char* five = R"([
      {"Key": "A", "Text": "A", "Index": 1, "Width": 1100, "Visible": -1, "Position": 2},
      {"Key": "B", "Text": "B", "Index": 2, "Width": 1200, "Visible": -1, "Position": 3},
      {"Key": "C", "Text": "C", "Index": 3, "Width": 1300, "Visible": 0, "Position": 1},
      {"Key": "D", "Text": "D", "Index": 4, "Width": 1400, "Visible": -1, "Position": 4},
      {"Key": "E", "Text": "E", "Index": 5, "Width": 1500, "Visible": -1, "Position": 1}])";
    ASSERT_EQ(Run({"save", m_sFile, "1"}, five).nStatus, 0);
    const std::vector<unsigned char> before = kxtest::ReadBytes(m_sFile);

    // The lower-case c still matches C. B has no header and X has no stored column, so B is gone
    // and X is new. X goes after A, its neighbour on the left in the list, and with B out of the
    // way the order becomes E A X D.
    Result text = Run({"show", m_sFile, "1", "--headers", "A,X,c,D,E"});
    ASSERT_EQ(text.nStatus, 0) << text.sErr;
    EXPECT_EQ(text.sOut, "key 1 on a list of 5 headers: the layout follows the list by key\n"
                         "shown: E A X D; hidden: C\n"
                         "Key\tText\tTag\tIndex\tWidth\tVisible\tPosition\tMatch\n"
                         "A\tA\t\t1\t1100\t-1\t2\tkept\n"
                         "B\tB\t\t0\t1200\t-1\t3\tgone (was index 2), kept for its return\n"
                         "C\tC\t\t3\t1300\t0\t1\tkept\n"
                         "D\tD\t\t4\t1400\t-1\t4\tkept\n"
                         "E\tE\t\t5\t1500\t-1\t1\tkept\n"
                         "X\t(list's)\t\t2\t(list's)\t-1\t3\tnew, shown after A\n");

    // Header 2 has no key and header 4 repeats A, so it is reported as a repeated header. A is
    // found at header 3 instead of 1 and E at header 1 instead of 5, which makes both moved.
    // Neither extra header adds a column: the five rows are the stored ones.
    Result json = Run({"show", m_sFile, "1", "--headers", "E,,A,A", "--json"});
    ASSERT_EQ(json.nStatus, 0) << json.sErr;
    Json shown = Json::parse(json.sOut);
    EXPECT_EQ(shown["byKey"], true);
    EXPECT_EQ(shown["repeatedHeaders"], Json::array({4}));
    ASSERT_EQ(shown["columns"].size(), 5u);
    EXPECT_EQ(shown["columns"][0]["match"], "moved");
    EXPECT_EQ(shown["columns"][0]["Index"], 3);
    EXPECT_EQ(shown["columns"][4]["match"], "moved");
    EXPECT_EQ(shown["columns"][4]["Index"], 1);
    EXPECT_EQ(shown["columns"][4]["storedIndex"], 5);
    EXPECT_EQ(shown["columns"][1]["match"], "gone");

    // Two commas make three headers, all without a key, so there is nothing to match by although
    // the layout has keys.
    Result keyless = Run({"show", m_sFile, "1", "--headers", ",,", "--json"});
    EXPECT_EQ(Json::parse(keyless.sOut)["byKey"], false);
    Result none = Run({"show", m_sFile, "4", "--headers", "A"});
    EXPECT_EQ(none.nStatus, 0);
    EXPECT_EQ(none.sOut, "no layout under key 4: on a list of 1 header the add-on builds the model from the "
                         "list's headers\n");
    EXPECT_EQ(kxtest::ReadBytes(m_sFile), before); // show writes nothing

    // KEY and --headers need each other: one without the other, --headers without a value, and a
    // KEY that is no number are all mistakes in the call.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"show", m_sFile, "1"}, {"show", m_sFile, "--headers", "A"}, {"show", m_sFile, "1", "--headers"},
             {"show", m_sFile, "one", "--headers", "A"}}) {
        Result bad = Run(args);
        EXPECT_EQ(bad.nStatus, 2) << args.back();
        EXPECT_EQ(bad.sOut, "") << args.back();
        EXPECT_FALSE(bad.sErr.empty()) << args.back();
    }
}

TEST_F(KolvexLayoutTest, ResetEmptiesOneLayoutAndRefusesWhatItCannotReset) {
    ASSERT_EQ(Run({"save", m_sFile, "1"}, kThreeColumns).nStatus, 0);
    ASSERT_EQ(Run({"save", m_sFile, "2"}, kThreeColumns).nStatus, 0);
    // Kept as printed before the reset, to show afterwards that the neighbouring layout came
    // through unchanged.
    const std::string two = Run({"load", m_sFile, "2", "--json"}).sOut;
    Result r = Run({"reset", m_sFile, "1"});
    EXPECT_EQ(r.nStatus, 0) << r.sErr;
    // An empty array, not null: reset keeps the key in the file with a layout of no columns.
    EXPECT_EQ(Run({"load", m_sFile, "1", "--json"}).sOut, "[]\n");
    EXPECT_EQ(Run({"load", m_sFile, "2", "--json"}).sOut, two);
    struct Case {
        std::vector<std::string> aArgs;
        int nStatus;
        const char* sErr;
    };
    // A key or file that is not there is a failed operation with status 1, while a missing KEY, or
    // one that is no number, is a mistake in the call with status 2.
    const Case cases[] = {
        {{"reset", m_sFile, "9"}, 1, "holds no layout under key 9"},
        {{"reset", m_oDir.File("none.dat"), "1"}, 1, "does not exist"},
        {{"reset", m_sFile, "x"}, 2, "KEY must be a whole number"},
        {{"reset", m_sFile}, 2, "KEY"},
    };
    for (const Case& c : cases) {
        Result bad = Run(c.aArgs);
        EXPECT_EQ(bad.nStatus, c.nStatus) << c.aArgs.back() << bad.sErr;
        EXPECT_NE(bad.sErr.find(c.sErr), std::string::npos) << bad.sErr;
    }
    // reset must not create the file it was asked to change.
    EXPECT_FALSE(std::filesystem::exists(m_oDir.File("none.dat")));
    // A damaged file is refused as a save is, and left as it was.
    const Bytes damaged = LayoutFile(2, {{1, 2}, {2, 2}});
    kxtest::WriteBytes(m_sFile, damaged);
    // Keys 1 and 2 both name record 2 here, so emptying the layout of key 1 would empty that of
    // key 2 as well.
    Result refused = Run({"reset", m_sFile, "1"});
    EXPECT_EQ(refused.nStatus, 1);
    EXPECT_NE(refused.sErr.find("both name record 2"), std::string::npos) << refused.sErr;
    EXPECT_EQ(kxtest::ReadBytes(m_sFile), damaged);
}
