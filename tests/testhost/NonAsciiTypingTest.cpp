// Text beyond ASCII typed into a text box or the file dialog's name box, on both backends:
// it arrives as typed, where Qt's scripted user once stopped the program on the first such
// character.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/testhost/Harnix.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;

namespace {

class NonAsciiTyping : public ::testing::TestWithParam<EBackend> {};

std::string StoredIniFile(const std::filesystem::path& p_oForm) {
    nlohmann::json stored = nlohmann::json::parse(std::ifstream(p_oForm));
    return stored.at("controls").at(1).at("properties").at("IniFile");
}

} // namespace

TEST_P(NonAsciiTyping, TypedAndPickedNamesArriveWhole) {
    struct Case {
        std::string sAnswer;  // the script's lines on the General page
        std::string sIniFile; // stored after OK, below the working folder when it starts with "/"
    };
    const Case cases[] = {
        {"type txtIniFile é.dat", "é.dat"},
        {"type txtIniFile Größe日本😀.dat", "Größe日本😀.dat"},
        {"click Command1\nfile dé/Pick.dat", "/dé/Pick.dat"},
    };
    for (const Case& c : cases) {
        Harnix harnix;
        const std::filesystem::path form = harnix.Dir() / "Designed.kxform";
        std::filesystem::copy_file(Harnix::BuiltInForm(), form);
        std::filesystem::create_directory(harnix.Dir() / "dé");
        std::ofstream(harnix.Dir() / "dé" / "Pick.dat").flush();
        HarnixResult r = harnix.Run(GetParam(), {"--design", "--form", form.string()},
                                    "properties\n" + c.sAnswer + "\nclick OK\nclose\n");
        ASSERT_EQ(r.nStatus, 0) << c.sAnswer << "\n" << r.sOut << r.sErr;
        const std::string expected =
            c.sIniFile.front() == '/' ? harnix.Dir().string() + c.sIniFile : c.sIniFile;
        EXPECT_EQ(StoredIniFile(form), expected) << c.sAnswer;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, NonAsciiTyping, ::testing::Values(EBackend::ebQt, EBackend::ebHeadless),
                         [](const auto& p_info) { return std::string(kxtest::BackendName(p_info.param)); });
