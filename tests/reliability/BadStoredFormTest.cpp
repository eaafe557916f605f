// Stored forms that are not what they should be: each is one clear error naming the file
// and the place, nothing of the form comes to life, and no input, however deep, exhausts
// the stack.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <kolvex/container/StoredForm.h>

#include "tests/addon/StoredAddonFixture.h"
#include "tests/support/ErrorOf.h"

namespace {

using kx::container::EFormMode;
using kx::container::StoredForm;

class BadStoredForm : public kxtest::StoredAddonTest {
protected:
    // The error number of loading the text as a form, its description in p_sDescription.
    int32_t LoadText(const std::string& p_sText, std::string& p_sDescription) {
        std::ofstream(FormPath(), std::ios::binary | std::ios::trunc) << p_sText;
        return kxtest::ErrorOf([&] { m_oStored = StoredForm::Load(FormPath(), EFormMode::fmRun, m_oLoader); },
                               &p_sDescription);
    }
};

std::string Form(const std::string& p_sControls) {
    return R"({"format": "kolvex-form/1", "class": "Form", "name": "frmStored", "controls": [)" +
           p_sControls + "]}";
}

const std::string kList = R"({"class": "ListView", "name": "ListView1", "columnHeaders": [{"Text": "A"}]})";

std::string Addon(const std::string& p_sProperties) {
    return R"({"class": "Kolvex.QzListAddon", "name": "QzListAddon1", "properties": )" + p_sProperties + "}";
}

// Frames inside frames, p_nDepth of them, the innermost holding a label.
std::string NestedFrames(int p_nDepth) {
    std::string text;
    for (int i = 0; i < p_nDepth; ++i) {
        text += R"({"class": "Frame", "name": "f)" + std::to_string(i) + R"(", "controls": [)";
    }
    text += R"({"class": "Label", "name": "l"})";
    for (int i = 0; i < p_nDepth; ++i) {
        text += "]}";
    }
    return Form(text);
}

TEST_F(BadStoredForm, EachIsOneClearErrorAndNothingComesToLife) {
    const std::string fileKeyAbc = nlohmann::json{
        {"ListName", "ListView1"},
        {"IniFile", LayoutPath().string()},
        {"FileKey", "abc"}}.dump();
    const std::string deepArrays = std::string(100000, '[') + std::string(100000, ']');
    const struct Case {
        const char* sCase;
        std::string sText;
        int32_t nError;
        std::string sPlace; // in the description, after the file's name
        std::string sProblem;
    } cases[] = {
        {"empty file", "", 321, "line 1, column 1", "syntax error"},
        {"not JSON", "form frmStored { ListView1 }", 321, "line 1, column", "syntax error"},
        {"bytes", std::string("\x00\xff\xfe{", 4), 321, "line 1, column 1", "syntax error"},
        {"cut short", Form(kList).substr(0, 60), 321, "line 1, column", "syntax error"},
        {"a number beyond a double", "{\n  \"format\": 5527e7777\n}", 321, "line 2, column 13",
         "the number 5527e7777 is too large"},
        {"a list, not an object", "[1, 2]", 321, "at /", "expected an object"},
        {"arrays 100,000 deep", deepArrays, 321, "at /", "expected an object"},
        {"form without a class", R"({"format": "kolvex-form/1", "name": "frmStored"})", 321, "at /",
         "\"class\" is missing"},
        {"control without a class", Form(R"({"name": "x"})"), 321, "at /controls/0", "\"class\" is missing"},
        {"unknown class", Form(R"({"class": "Kolvex.Nowhere", "name": "x"})"), 321, "at /controls/0/class",
         "Kolvex.Nowhere"},
        {"class of no library", Form(R"({"class": "Nowhere.Thing", "name": "x"})"), 321,
         "at /controls/0/class", "Nowhere.Thing"},
        {"same name twice", Form(kList + "," + R"({"class": "Label", "name": "ListView1"})"), 321,
         "at /controls/1/name", "\"ListView1\" is on the form already"},
        {"same name inside a frame",
         Form(kList + "," +
              R"({"class": "Frame", "name": "fr", "controls": [{"class": "Label", "name": "ListView1"}]})"),
         321, "at /controls/1/controls/0/name", "\"ListView1\""},
        // The add-on's own ReadProperties refuses it, with the error it raises; the form's end
        // that follows saves nothing.
        {"FileKey as text", Form(kList + "," + Addon(fileKeyAbc)), kx::rteTypeMismatch,
         "at /controls/1: the ReadProperties of QzListAddon1 failed", "Type mismatch"},
        {"frames 65 deep", NestedFrames(65), 321, "at /controls/0", "frames nest more than 64 deep"},
        {"frames 10,000 deep", NestedFrames(10000), 321, "at /controls/0", "frames nest more than 64 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sCase);
        std::string description;
        EXPECT_EQ(LoadText(c.sText, description), c.nError) << description;
        EXPECT_EQ(description.rfind(FormPath().string() + ": ", 0), 0u) << description.substr(0, 300);
        EXPECT_NE(description.find(c.sPlace), std::string::npos) << description.substr(0, 300);
        EXPECT_NE(description.find(c.sProblem), std::string::npos) << description.substr(0, 300);
        EXPECT_FALSE(m_oStored);
        EXPECT_FALSE(std::filesystem::exists(LayoutPath()));
    }
}

// As deep as frames may go still loads, and stores again as it was.
TEST_F(BadStoredForm, FramesAsDeepAsAllowedLoadAndStore) {
    std::ofstream(FormPath(), std::ios::binary | std::ios::trunc) << NestedFrames(64);
    m_oStored = StoredForm::Load(FormPath(), EFormMode::fmDesign, m_oLoader);
    ASSERT_TRUE(m_oStored);
    EXPECT_TRUE(m_oStored->GetForm()->FindControl("l"));
    EXPECT_EQ(nlohmann::json::parse(m_oStored->Document()), nlohmann::json::parse(NestedFrames(64)));
}

} // namespace
