#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/automation/Object.h"
#include "platform/container/ClassLoader.h"
#include "platform/container/ClassStore.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempRegistry.h"

using kx::container::ClassStore;

namespace {

const std::filesystem::path kBin(KX_BIN_DIR);
const std::string kLibrary = (kBin / "libKolvex.so").string();

// Runs kolvex-regsvr with the store of the test.
kxtest::ToolResult RegSvr(const std::vector<std::string>& p_aArgs, const std::filesystem::path& p_oFolder) {
    return kxtest::RunTool((kBin / "kolvex-regsvr").string(), p_aArgs, p_oFolder);
}

class KolvexLibraryTest : public ::testing::Test {
protected:
    std::filesystem::path Folder() const { return m_registry.Dir(); }
    kxtest::TempRegistry m_registry;
};

} // namespace

TEST_F(KolvexLibraryTest, TheTypeLibraryListsThePublicTypesWithTheirIdsAndHelpTexts) {
    kxtest::ToolResult run = RegSvr({"typelib", kLibrary}, Folder());
    ASSERT_EQ(run.nStatus, 0) << run.sErr;
    std::string listing = run.sOut;
    EXPECT_EQ(listing.rfind("library Kolvex 1.0 {6B1D2E30-3A7C-4F15-9C2E-8D4A1F07B301}\n", 0), 0u) << listing;
    // Each type's heading line and the help text beneath it.
    const std::pair<std::string, std::string> types[] = {
        {"interface ISubclass  clsid {6B1D2E40-3A7C-4F15-9C2E-8D4A1F07B301}  iid "
         "{6B1D2E41-3A7C-4F15-9C2E-8D4A1F07B301}\n",
         "The interface a message handler implements to take part in a window's messages."},
        {"class GSubclass  clsid {6B1D2E42-3A7C-4F15-9C2E-8D4A1F07B301}  iid "
         "{6B1D2E43-3A7C-4F15-9C2E-8D4A1F07B301}  creatable  appobject\n",
         "Subclasses windows for message handlers."},
        {"enum EMsgResponse\n", "When a handler runs with respect to the window's previous procedure."},
        {"class CTimer  clsid {6B1D2E44-3A7C-4F15-9C2E-8D4A1F07B301}  iid "
         "{6B1D2E45-3A7C-4F15-9C2E-8D4A1F07B301}  creatable\n",
         "A timer that raises ThatTime each time its Interval has passed."},
        {"enum EErrorTimer\n", "The errors of the timer service."},
        {"class ColClickCatcher  clsid {6B1D2E60-3A7C-4F15-9C2E-8D4A1F07B301}  iid "
         "{6B1D2E61-3A7C-4F15-9C2E-8D4A1F07B301}\n",
         "Watches a list view's column header and raises an event for each user action on it."},
        {"class LColumns  clsid {6B1D2E46-3A7C-4F15-9C2E-8D4A1F07B301}  iid "
         "{6B1D2E47-3A7C-4F15-9C2E-8D4A1F07B301}\n",
         "The columns of a list view's layout."},
        {"class LColumn  clsid {6B1D2E48-3A7C-4F15-9C2E-8D4A1F07B301}  iid "
         "{6B1D2E49-3A7C-4F15-9C2E-8D4A1F07B301}\n",
         "One column of a layout: its text, key, width, place and visibility."},
        {"class IniBrowser  clsid {6B1D2E4A-3A7C-4F15-9C2E-8D4A1F07B301}  iid "
         "{6B1D2E4B-3A7C-4F15-9C2E-8D4A1F07B301}\n",
         "Loads and saves column layouts in the layout file."},
        {"class QzListAddon  clsid {6B1D2E4C-3A7C-4F15-9C2E-8D4A1F07B301}  iid "
         "{6B1D2E4D-3A7C-4F15-9C2E-8D4A1F07B301}  creatable\n",
         "Hides, moves and sizes the columns of a list view, and keeps their layout."},
    };
    size_t at = 0;
    for (const auto& [heading, help] : types) {
        size_t found = listing.find("\n" + heading + "  \"" + help + "\"\n", at);
        EXPECT_NE(found, std::string::npos) << heading;
        at = found == std::string::npos ? at : found; // and in this order
    }
    // Members carry the help texts they are published with.
    for (const char* text :
         {"Gets/sets the interval at which the timer fires.  Set to zero to stop the timer.",
          "Raised when the timer fires.", "Start subclassing for a particular message.",
          "Raised whenever a message you have subclassed is sent.",
          "Raised while a column is resized (true) and when the resize has ended (false)."}) {
        EXPECT_NE(listing.find(std::string("\"") + text + "\""), std::string::npos) << text;
    }
    EXPECT_NE(listing.find("  eeCantCreateTimer = 13652\n"), std::string::npos);
    EXPECT_NE(listing.find("  emrPreprocess = 2\n"), std::string::npos);
}

TEST_F(KolvexLibraryTest, RegisteringMakesTheCreatableClassesResolvableByName) {
    const std::string path = std::filesystem::canonical(kLibrary).string();
    {
        kxtest::ToolResult run = RegSvr({"register", kLibrary}, Folder());
        ASSERT_EQ(run.nStatus, 0) << run.sErr;
    }
    auto timer = ClassStore::Find("Kolvex.CTimer");
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->sClsid, "{6B1D2E44-3A7C-4F15-9C2E-8D4A1F07B301}");
    EXPECT_EQ(timer->sLibraryPath, path);
    ASSERT_TRUE(ClassStore::Find("kolvex.gsubclass"));
    ASSERT_TRUE(ClassStore::Find("Kolvex.QzListAddon"));
    EXPECT_EQ(ClassStore::Find("Kolvex.QzListAddon")->sClsid, "{6B1D2E4C-3A7C-4F15-9C2E-8D4A1F07B301}");
    EXPECT_EQ(ClassStore::Find("Kolvex.GSubclass")->sClsid, "{6B1D2E42-3A7C-4F15-9C2E-8D4A1F07B301}");
    for (const char* served :
         {"Kolvex.LColumns", "Kolvex.LColumn", "Kolvex.IniBrowser", "Kolvex.ISubclass"}) {
        EXPECT_FALSE(ClassStore::Find(served)) << served;
    }

    // The container creates one by its class name, late-bound as a client holds it.
    kx::container::ClassLoader loader;
    kx::ObjectRef created = loader.ResolveObject("Kolvex.CTimer")();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->TypeName(), "CTimer");
    kx::LetProperty(created, "Item", "tag");
    EXPECT_EQ(kx::GetProperty(created, "Item").ToString(), "tag");
    EXPECT_THROW(loader.ResolveObject("Kolvex.LColumns"), kx::AutomationError);

    {
        kxtest::ToolResult run = RegSvr({"unregister", kLibrary}, Folder());
        ASSERT_EQ(run.nStatus, 0) << run.sErr;
    }
    EXPECT_FALSE(ClassStore::Find("Kolvex.CTimer"));
    EXPECT_FALSE(ClassStore::Find("Kolvex.GSubclass"));
    EXPECT_FALSE(ClassStore::Find("Kolvex.QzListAddon"));
}

// Failing runs say why on stderr, exit with their status and leave the store as it was.
TEST_F(KolvexLibraryTest, RegSvrExplainsWhatItCannotDo) {
    const std::string folder = (Folder() / "folder").string();
    std::filesystem::create_directory(folder);
    const std::string missing = (Folder() / "missing.so").string();
    struct Case {
        std::vector<std::string> aArgs;
        int nStatus;
        std::string sErr; // a part of standard error
    };
    const std::vector<Case> cases{
        {{"frobnicate", kLibrary}, 2,
         "kolvex-regsvr: unknown command \"frobnicate\" (the commands are register, unregister and typelib)\n"},
        {{"register", folder}, 1, "kolvex-regsvr: " + folder + " is a folder, not a shared library\n"},
        {{"unregister", folder}, 1, "is a folder"},
        {{"register", missing}, 1, "kolvex-regsvr: File not found: " + missing},
        {{"register"}, 2, "LIB is required"},
        {{}, 2, "A subcommand is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aArgs.empty() ? std::string("(no arguments)") : c.aArgs[0]);
        const std::string before = kxtest::FileDigest(m_registry.Store().string());
        kxtest::ToolResult run = RegSvr(c.aArgs, Folder());
        EXPECT_EQ(run.nStatus, c.nStatus);
        EXPECT_NE(run.sErr.find(c.sErr), std::string::npos) << run.sErr;
        EXPECT_EQ(run.sOut, "");
        EXPECT_EQ(kxtest::FileDigest(m_registry.Store().string()), before);
    }
    kxtest::ToolResult help = RegSvr({"--help"}, Folder());
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_NE(help.sOut.find("Usage: kolvex-regsvr [OPTIONS] SUBCOMMAND"), std::string::npos) << help.sOut;
    EXPECT_NE(help.sOut.find("Exit status: 0 done;"), std::string::npos) << help.sOut;
    kxtest::ToolResult version = RegSvr({"--version"}, Folder());
    EXPECT_EQ(version.nStatus, 0);
    EXPECT_EQ(version.sOut.rfind("kolvex-regsvr ", 0), 0u) << version.sOut;
}
