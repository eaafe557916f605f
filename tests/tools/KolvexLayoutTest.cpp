#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
constexpr size_t kRecord = 5308;

using Result = kxtest::ToolResult;
using kxtest::ReadText;

class KolvexLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KOLVEX_REGISTRY", m_oDir.File("registry.db").c_str(), 1); }

    // Runs the tool with the given standard input.
    Result Run(const std::vector<std::string>& p_aArgs, const std::string& p_sInput = "") {
        return kxtest::RunTool(std::string(KX_BIN_DIR) + "/kolvex-layout", p_aArgs, m_oDir.Path(), p_sInput);
    }

    kxtest::TempDir m_oDir;
    std::string m_sFile = m_oDir.File("layout.dat");
};

const char* kThreeColumns = R"([
  {"Key": "Name", "Text": "Customer name", "Tag": "", "Index": 2, "Width": 1440, "Visible": -1, "Position": 1},
  {"Key": "City", "Text": "City", "Tag": "t", "Index": 1, "Width": 900, "Visible": 0, "Position": 3},
  {"Key": "Zip", "Index": 3}
])";

} // namespace

TEST_F(KolvexLayoutTest, SaveWritesWhatTheLibraryWrites) {
    Result r = Run({"save", m_sFile, "0"}, kThreeColumns);
    ASSERT_EQ(r.nStatus, 0) << r.sErr;
    EXPECT_EQ(r.sOut, "1\n");
    std::vector<unsigned char> tool = kxtest::ReadBytes(m_sFile);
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
    int32_t key = 0;
    kolvex::IniBrowser().SaveInfo(m_oDir.File("library.dat"), key, cols);
    EXPECT_EQ(tool, kxtest::ReadBytes(m_oDir.File("library.dat")));
}

TEST_F(KolvexLayoutTest, LoadPrintsAllSevenMembersInModelOrder) {
    ASSERT_EQ(Run({"save", m_sFile, "-4"}, kThreeColumns).sOut, "-4\n");
    ASSERT_EQ(Run({"save", m_sFile, "7"}, kThreeColumns).sOut, "7\n");
    Result r = Run({"load", m_sFile, "7", "--json"});
    ASSERT_EQ(r.nStatus, 0) << r.sErr;
    Json expected = Json::parse(kThreeColumns);
    Json zip = {{"Key", "Zip"}, {"Text", ""},   {"Tag", ""},    {"Index", 3},
                {"Width", 0},   {"Visible", 0}, {"Position", 0}};
    expected[2] = zip;
    EXPECT_EQ(Json::parse(r.sOut), expected);
    EXPECT_EQ(Json::parse(r.sOut)[2].dump(), zip.dump()); // member order too

    Result negative = Run({"load", m_sFile, "-4", "--json"}); // stored, but loads refuse keys below 1
    EXPECT_EQ(negative.nStatus, 0);
    EXPECT_EQ(negative.sOut, "null\n");
}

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

TEST_F(KolvexLayoutTest, EmptyNameSavesNothing) {
    Result r = Run({"save", "", "0"});
    EXPECT_EQ(r.nStatus, 0) << r.sErr;
    EXPECT_EQ(r.sOut, "0\n");
    Result reg =
        Run({"save", "HKEY_CURRENT_USER\\Software\\KolvexTest\\Missing\\Path", "0", "--from-registry"},
            kThreeColumns);
    EXPECT_EQ(reg.nStatus, 0) << reg.sErr;
    EXPECT_EQ(reg.sOut, "0\n");
}

TEST_F(KolvexLayoutTest, ZeroBytesOfAStoredTextComeOutEscaped) {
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
    EXPECT_NE(r.sOut.find("\"Key\": \"" + zeros + "\""), std::string::npos) << r.sOut;
    EXPECT_EQ(Json::parse(r.sOut)[0]["Text"].get<std::string>(), std::string(30, '\0'));
}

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
    EXPECT_EQ(shown["layouts"][1]["columns"][0]["Text"], "Größe");

    Result text = Run({"show", m_sFile});
    EXPECT_EQ(text.nStatus, 0);
    EXPECT_NE(text.sOut.find("key 9, record 3: 1 column"), std::string::npos) << text.sOut;
    EXPECT_NE(text.sOut.find("Customer name"), std::string::npos);
}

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
    Result help = Run({"--help"});
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_NE(help.sOut.find("Usage"), std::string::npos);
}

TEST_F(KolvexLayoutTest, BadColumnsAreRefusedAndNothingIsWritten) {
    ASSERT_EQ(Run({"save", m_sFile, "0"}, kThreeColumns).nStatus, 0);
    std::vector<unsigned char> before = kxtest::ReadBytes(m_sFile);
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
        for (const char* key : {"0", "1", "5"}) {
            Result r = Run({"save", m_sFile, key}, input);
            EXPECT_EQ(r.nStatus, 1) << input;
            EXPECT_NE(r.sErr.find("error"), std::string::npos) << input;
            EXPECT_EQ(r.sOut, "") << input;
        }
    }
    EXPECT_EQ(kxtest::ReadBytes(m_sFile), before);
}

TEST_F(KolvexLayoutTest, OperationErrorsExitOneWithTheirNumber) {
    Result missingFolder = Run({"save", m_oDir.File("no/such/layout.dat"), "0"}, kThreeColumns);
    EXPECT_EQ(missingFolder.nStatus, 1);
    EXPECT_EQ(missingFolder.sErr.rfind("error 76: Path not found: '" + m_oDir.File("no/such/layout.dat"), 0),
              0u)
        << missingFolder.sErr;

    Json many = Json::array();
    for (int i = 0; i < 52; ++i) {
        many.push_back({{"Key", "k" + std::to_string(i)}});
    }
    Result tooMany = Run({"save", m_sFile, "0"}, many.dump());
    EXPECT_EQ(tooMany.nStatus, 1);
    EXPECT_EQ(tooMany.sErr, "error 9: Subscript out of range\n");

    Result show = Run({"show", m_oDir.File("missing.dat")});
    EXPECT_EQ(show.nStatus, 1);
    EXPECT_EQ(show.sErr.rfind("error 53: File not found", 0), 0u) << show.sErr;
}
