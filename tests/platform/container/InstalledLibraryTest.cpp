// Where the container finds a control library that no registration names: the program's own
// folder, then the one installed with the run time; never the current directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/LoadedLibrary.h>

using namespace kx::container;
namespace fs = std::filesystem;

namespace {

const fs::path kTestLibrary = fs::path(KX_BIN_DIR) / "libKxTestCtl.so";

bool IsMapped(const fs::path& p_s) {
    return ReadText("/proc/self/maps").find(fs::canonical(p_s).string()) != std::string::npos;
}

// A loader whose program and run time stand in folders of the test's choosing.
class PlacedLoader : public ClassLoader {
public:
    PlacedLoader(fs::path p_sProgram, fs::path p_sRunTime)
        : m_sProgram(std::move(p_sProgram)), m_sRunTime(std::move(p_sRunTime)) {}

protected:
    std::vector<fs::path> LibraryFolders() const override { return LibraryFoldersOf(m_sProgram, m_sRunTime); }

private:
    fs::path m_sProgram;
    fs::path m_sRunTime;
};

// Runs a piece of code in a given current directory and goes back afterwards.
class InFolder {
public:
    explicit InFolder(const fs::path& p_s) : m_sBefore(fs::current_path()) { fs::current_path(p_s); }
    ~InFolder() { fs::current_path(m_sBefore); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path m_sBefore;
};

} // namespace

TEST(InstalledLibrary, TheRunTimeFolderIsWhereLibkxrtWasLoadedFrom) {
    EXPECT_EQ(ClassLoader::RunTimeFolder(), fs::canonical(fs::path(KX_BIN_DIR) / "libkxrt.so").parent_path());
}

// Copies of the test library under prog/ (the program's folder), rt/ (the run time's folder,
// rt/kolvex/ when installed), reg/ (registered) and cwd/ (the current directory).
TEST(InstalledLibrary, LookupOrder) {
    struct Case {
        const char* sWhy;
        std::vector<std::string> aCopies;
        const char* sRegistered; // a copy registered for the class, or nullptr
        const char* sServes;     // the copy that serves, or nullptr: error 429
    };
    const Case cases[] = {
        {"installed beside the run time",
         {"rt/kolvex/libKxTestCtl.so"},
         nullptr,
         "rt/kolvex/libKxTestCtl.so"},
        {"the other file name", {"rt/kolvex/KxTestCtl.so"}, nullptr, "rt/kolvex/KxTestCtl.so"},
        {"a build tree: the run time's own folder", {"rt/libKxTestCtl.so"}, nullptr, "rt/libKxTestCtl.so"},
        {"the program's folder comes first",
         {"prog/libKxTestCtl.so", "rt/kolvex/libKxTestCtl.so"},
         nullptr,
         "prog/libKxTestCtl.so"},
        {"a registered library comes first",
         {"reg/libKxTestCtl.so", "prog/libKxTestCtl.so", "rt/kolvex/libKxTestCtl.so"},
         "reg/libKxTestCtl.so",
         "reg/libKxTestCtl.so"},
        {"installed, the system's library folder itself is not searched",
         {"rt/kolvex/libKxOther.so", "rt/libKxTestCtl.so"},
         nullptr,
         nullptr},
        {"never the current directory", {"cwd/libKxTestCtl.so"}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWhy);
        TempDir root;
        kxtest::TempRegistry registry;
        for (const char* folder : {"prog", "rt", "cwd"}) {
            fs::create_directories(root.Path() / folder);
        }
        for (const std::string& copy : c.aCopies) {
            fs::create_directories((root.Path() / copy).parent_path());
            fs::copy_file(kTestLibrary, root.Path() / copy);
        }
        if (c.sRegistered != nullptr) {
            ASSERT_EQ(OpenControlLibrary(root.Path() / c.sRegistered).fnRegisterServer(), kS_OK);
        }
        PlacedLoader loader(root.Path() / "prog", root.Path() / "rt");
        InFolder here(root.Path() / "cwd");
        std::string why;
        int32_t number = kxtest::ErrorOf([&] { loader.Resolve("KxTestCtl.Probe")(); }, &why);
        if (c.sServes != nullptr) {
            EXPECT_EQ(number, 0) << why;
            for (const std::string& copy : c.aCopies) {
                EXPECT_EQ(IsMapped(root.Path() / copy), copy == c.sServes) << copy;
            }
        } else {
            EXPECT_EQ(number, kCannotCreateObject);
            EXPECT_NE(why.find("is not registered"), std::string::npos) << why;
            EXPECT_NE(why.find((root.Path() / "prog").string()), std::string::npos) << why;
            for (const std::string& copy : c.aCopies) {
                EXPECT_FALSE(IsMapped(root.Path() / copy)) << copy;
            }
        }
    }
}
