// A form the user designed is the user's: design mode stores the shipped form's design in the
// user's own place and says where, Harnix opens it from then on, the shipped form is never
// written, and the build never copies over a form it did not write itself.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/testhost/Harnix.h"
#include "tests/testhost/OnX11.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;
using kxtest::x11::Describe;

namespace {

std::string Text(const std::filesystem::path& p_oPath) {
    std::ifstream in(p_oPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Names the add-on's layout file Layout2.dat on the General page, and stores the form.
const std::string kDesign = "properties\n"
                            "type txtIniFile Layout2.dat\n"
                            "click OK\n"
                            "close\n";

} // namespace

TEST(HarnixDesignedForm, DesignModeStoresInTheUsersPlaceSaysWhereAndHarnixOpensItFromThenOn) {
    const std::string shipped = Text(Harnix::BuiltInForm());
    for (const EBackend backend : {EBackend::ebHeadless, EBackend::ebQt}) {
        const std::string at = kxtest::BackendName(backend);
        kxtest::TempDir data;
        const std::filesystem::path own = data.Path() / "kolvex" / "frmTestHost.kxform";
        Harnix h;
        HarnixResult design =
            h.Run(backend, {"--design"}, kDesign, {{"XDG_DATA_HOME", data.Path().string()}});
        ASSERT_EQ(design.nStatus, 0) << at << Describe(design);
        EXPECT_NE(
            design.sErr.find("harnix: note: the designed form was stored in " + own.string() +
                             "; harnix opens it from now on (remove it to go back to the shipped form)\n"),
            std::string::npos)
            << at << Describe(design);
        ASSERT_TRUE(std::filesystem::exists(own)) << at;
        EXPECT_NE(Text(own).find("Layout2.dat"), std::string::npos) << at;
        EXPECT_EQ(Text(Harnix::BuiltInForm()), shipped) << at;

        // Run mode opens the user's form: its layout goes to the file the design named.
        HarnixResult run =
            h.Run(backend, {}, "header-resize Column1 2000\n", {{"XDG_DATA_HOME", data.Path().string()}});
        EXPECT_EQ(run.nStatus, 0) << at << Describe(run);
        EXPECT_TRUE(std::filesystem::exists(h.Dir() / "Layout2.dat")) << at;
        // Removed, the shipped form is back.
        std::filesystem::remove(own);
        std::filesystem::remove(h.Dir() / "TestFile.dat");
        HarnixResult back =
            h.Run(backend, {}, "header-resize Column1 2000\n", {{"XDG_DATA_HOME", data.Path().string()}});
        EXPECT_EQ(back.nStatus, 0) << at << Describe(back);
        EXPECT_TRUE(std::filesystem::exists(h.Dir() / "TestFile.dat")) << at;
    }
}

// Without XDG_DATA_HOME the place is under the home folder; a place that cannot be made fails
// the run, saying so, and the shipped form stays as it is.
TEST(HarnixDesignedForm, WithoutXdgDataHomeItIsTheHomesAndAPlaceThatCannotBeMadeIsAFailure) {
    const std::string shipped = Text(Harnix::BuiltInForm());
    kxtest::TempDir home;
    Harnix h;
    HarnixResult design = h.Run(EBackend::ebHeadless, {"--design"}, kDesign,
                                {{"XDG_DATA_HOME", ""}, {"HOME", home.Path().string()}});
    EXPECT_EQ(design.nStatus, 0) << Describe(design);
    EXPECT_TRUE(std::filesystem::exists(home.Path() / ".local" / "share" / "kolvex" / "frmTestHost.kxform"));

    std::ofstream(home.Path() / "file") << "not a folder";
    HarnixResult refused = h.Run(EBackend::ebHeadless, {"--design"}, kDesign,
                                 {{"XDG_DATA_HOME", (home.Path() / "file").string()}});
    EXPECT_EQ(refused.nStatus, 1) << Describe(refused);
    EXPECT_NE(refused.sErr.find("harnix: error: storing the form " + (home.Path() / "file").string() +
                                "/kolvex/frmTestHost.kxform: "),
              std::string::npos)
        << Describe(refused);
    EXPECT_EQ(refused.sErr.find("note:"), std::string::npos) << Describe(refused);
    EXPECT_EQ(Text(Harnix::BuiltInForm()), shipped);
}

// The build's copy of the shipped form, step by step as builds come: a fresh copy, a changed
// source copied again, a form someone stored there kept aside, and never lost.
TEST(HarnixDesignedForm, TheBuildNeverCopiesOverAFormItDidNotWrite) {
    kxtest::TempDir dir;
    const std::filesystem::path source = dir.Path() / "source.kxform";
    const std::filesystem::path target = dir.Path() / "frmTestHost.kxform";
    auto build = [&] {
        const std::string command = "cmake -DSOURCE='" + source.string() + "' -DTARGET='" + target.string() +
                                    "' -P '" + std::string(KX_SOURCE_DIR) +
                                    "/cmake/KxShipForm.cmake' 2>/dev/null";
        return std::system(command.c_str());
    };
    struct Step {
        const char* sWhat;
        const char* sSource;   // the source form before the build, when it changes
        const char* sStored;   // what someone stores beside the program before the build
        const char* sTarget;   // beside the program after the build
        const char* sDesigned; // frmTestHost.kxform.designed after the build ("" none)
    };
    const Step steps[] = {
        {"a first build", "v1", nullptr, "v1", ""},
        {"the source changed", "v2", nullptr, "v2", ""},
        {"a design stored there", nullptr, "designed", "v2", "designed"},
        {"a build with nothing new", nullptr, nullptr, "v2", "designed"},
    };
    for (const Step& s : steps) {
        if (s.sSource != nullptr) {
            std::ofstream(source) << s.sSource;
        }
        if (s.sStored != nullptr) {
            std::ofstream(target) << s.sStored;
        }
        ASSERT_EQ(build(), 0) << s.sWhat;
        EXPECT_EQ(Text(target), s.sTarget) << s.sWhat;
        EXPECT_EQ(Text(dir.Path() / "frmTestHost.kxform.designed"), s.sDesigned) << s.sWhat;
    }
}
