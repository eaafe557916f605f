#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/support/ErrorOf.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/automation/CaseFold.h>
#include <kolvex/automation/Object.h>
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/ClassStore.h>
#include <kolvex/container/LoadedLibrary.h>

using kx::container::ClassStore;

namespace {

const std::filesystem::path kBin(KX_BIN_DIR);
const std::string kLibrary = (kBin / "libKolvex.so").string();

// Runs kolvex-regsvr with the store of the test.
kxtest::ToolResult RegSvr(const std::vector<std::string>& p_aArgs, const std::filesystem::path& p_oFolder) {
    return kxtest::RunTool((kBin / "kolvex-regsvr").string(), p_aArgs, p_oFolder);
}

// GoogleTest builds a new fixture object for each test, so a registration made in one test is not
// seen by the next. The registry member has to live as long as the test body, because both the
// tool runs and the lookups in the test process depend on it.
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
    // rfind with position 0 can match at the very start only, so this is a "begins with" check:
    // the library line must be the first line of the listing.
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
    // Carries the place of the last match forward, so a heading that is present but out of order
    // is reported as not found. After a miss it stays where it was, and the remaining types are
    // still checked against a sensible position.
    size_t at = 0;
    for (const auto& [heading, help] : types) {
        // The leading newline ties the heading to the start of a line, and the help text must
        // follow directly on the next line, indented by two spaces and in quotes. A match begins
        // at that newline, so the next search starts before the current heading and cannot skip
        // the one after it.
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
        // The quotes on both sides make this match a whole help text and not a part of a longer
        // one.
        EXPECT_NE(listing.find(std::string("\"") + text + "\""), std::string::npos) << text;
    }
    EXPECT_NE(listing.find("  eeCantCreateTimer = 13652\n"), std::string::npos);
    EXPECT_NE(listing.find("  emrPreprocess = 2\n"), std::string::npos);
}

TEST_F(KolvexLibraryTest, RegisteringMakesTheCreatableClassesResolvableByName) {
    // Recorded as given: the unversioned link, not the file it names today.
    const std::string path = kLibrary;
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
         "kolvex-regsvr: error: unknown command \"frobnicate\" (the commands are register, unregister and "
         "typelib)\n"},
        {{"register", folder}, 1, "kolvex-regsvr: error: " + folder + " is a folder, not a shared library\n"},
        {{"unregister", folder}, 1, "is a folder"},
        {{"register", missing}, 1, "kolvex-regsvr: error: File not found: " + missing},
        {{"register"}, 2, "kolvex-regsvr: error: LIB is required\nRun 'kolvex-regsvr --help' for more information.\n"},
        {{"register", kLibrary, "extra"}, 2, "kolvex-regsvr: error: unexpected argument \"extra\"\n"},
        {{"typelib", "--all", kLibrary}, 2, "kolvex-regsvr: error: unknown option --all\n"},
        {{}, 2, "kolvex-regsvr: error: missing command (the commands are register, unregister and typelib)\n"},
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
    // A listing that cannot be written is no success.
    const std::filesystem::path err = Folder() / "full.txt";
    // timeout(1) bounds the wait: status 124 when the tool did not end.
    const std::string full = "timeout 120 '" + (kBin / "kolvex-regsvr").string() + "' typelib '" + kLibrary +
                             "' >/dev/full 2>'" + err.string() + "'";
    int status = std::system(full.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(kxtest::ReadText(err), "kolvex-regsvr: error: cannot write to standard output\n");
    kxtest::ToolResult version = RegSvr({"--version"}, Folder());
    EXPECT_EQ(version.nStatus, 0);
    EXPECT_EQ(version.sOut.rfind("kolvex-regsvr ", 0), 0u) << version.sOut;
}

namespace {

using Kind = kx::TypeDescription::EKind;

// The library as the container loads it: the entry points the file exports.
const kx::container::LoadedLibrary& Loaded() {
    return kx::container::OpenControlLibrary(std::filesystem::canonical(kLibrary));
}

// Builds an id from the two digits in which the published ids differ: Id('4', '4') gives
// {6B1D2E44-3A7C-4F15-9C2E-8D4A1F07B301}, the class id of CTimer.
std::string Id(char p_cLow, char p_cHigh) {
    return std::string("{6B1D2E") + p_cLow + p_cHigh + "-3A7C-4F15-9C2E-8D4A1F07B301}";
}

} // namespace

// Every public type once, in this order, with identifiers of its own that stay as published:
// clients that hold a class or interface id keep working from one build to the next.
TEST(KolvexTypeLibrary, PublishesEachTypeOnceWithIdentifiersOfItsOwn) {
    const kx::TypeLibraryDescription& lib = *Loaded().pTypeLibrary;
    // Enums have neither a class id nor an interface id, so both stay empty for them.
    struct Expected {
        const char* sName;
        Kind eKind;
        std::string sClsid, sIid;
        bool bCreatable, bAppObject;
    };
    const std::vector<Expected> types{
        {"ISubclass", Kind::tkInterface, Id('4', '0'), Id('4', '1'), false, false},
        {"GSubclass", Kind::tkClass, Id('4', '2'), Id('4', '3'), true, true},
        {"EMsgResponse", Kind::tkEnum, "", "", false, false},
        {"CTimer", Kind::tkClass, Id('4', '4'), Id('4', '5'), true, false},
        {"EErrorTimer", Kind::tkEnum, "", "", false, false},
        {"ColClickCatcher", Kind::tkClass, Id('6', '0'), Id('6', '1'), false, false},
        {"LColumns", Kind::tkClass, Id('4', '6'), Id('4', '7'), false, false},
        {"LColumn", Kind::tkClass, Id('4', '8'), Id('4', '9'), false, false},
        {"IniBrowser", Kind::tkClass, Id('4', 'A'), Id('4', 'B'), false, false},
        {"QzListAddon", Kind::tkClass, Id('4', 'C'), Id('4', 'D'), true, false},
        {"ppGeneral", Kind::tkClass, Id('5', '0'), Id('5', '1'), true, false},
        {"ppColumnHeaders", Kind::tkClass, Id('5', '2'), Id('5', '3'), true, false},
    };
    EXPECT_EQ(lib.sName, "Kolvex");
    EXPECT_EQ(lib.sLibid, Id('3', '0'));
    // Must stop the test on a mismatch, since the loop below indexes the library's types by the
    // positions of the expected ones.
    ASSERT_EQ(lib.aTypes.size(), types.size());
    // Starts with the library's own id, so a type that reuses it counts as a duplicate too. Ids
    // are folded first because two that differ only in letter case are the same id.
    std::set<std::string> ids{kx::text::FoldCase(lib.sLibid)};
    for (size_t i = 0; i < types.size(); ++i) {
        const Expected& want = types[i];
        const kx::TypeDescription& got = lib.aTypes[i];
        SCOPED_TRACE(want.sName);
        EXPECT_EQ(got.sName, want.sName);
        EXPECT_EQ(got.eKind, want.eKind);
        EXPECT_EQ(got.sClsid, want.sClsid);
        EXPECT_EQ(got.sIid, want.sIid);
        EXPECT_EQ(got.bCreatable, want.bCreatable);
        EXPECT_EQ(got.bAppObject, want.bAppObject);
        EXPECT_FALSE(got.sHelp.empty());
        // Holds in both directions: an enum must list at least one value, and any other kind must
        // list none.
        EXPECT_EQ(got.eKind == Kind::tkEnum, !got.aValues.empty());
        for (const std::string* id : {&got.sClsid, &got.sIid}) {
            // The empty ids of enums are left out; otherwise the second one inserted would be
            // reported as used twice.
            if (!id->empty()) {
                EXPECT_TRUE(ids.insert(kx::text::FoldCase(*id)).second) << *id << " is used twice";
            }
        }
    }
}

// DllGetClassObject hands out a factory for each creatable class, by its class id in any
// letter case, and none for a class clients only receive; DllCanUnloadNow holds the
// library while an object it made is alive.
TEST(KolvexTypeLibrary, ClassObjectsServeTheCreatableClassesOnly) {
    const kx::container::LoadedLibrary& lib = Loaded();
    // Declared outside the loop to keep one object alive after it. The other objects are released
    // at the end of their round, so the unload check further down rests on this one.
    kx::ObjectRef timer;
    for (const kx::TypeDescription& t : lib.pTypeLibrary->aTypes) {
        if (t.sClsid.empty()) {
            continue;
        }
        SCOPED_TRACE(t.sName);
        kx::container::ClassFactory* factory = nullptr;
        int32_t hr = lib.fnGetClassObject(kx::text::FoldCase(t.sClsid).c_str(), &factory);
        if (!t.bCreatable) {
            EXPECT_EQ(hr, kx::container::kCLASS_E_CLASSNOTAVAILABLE);
            EXPECT_EQ(factory, nullptr);
            continue;
        }
        ASSERT_EQ(hr, kx::container::kS_OK);
        ASSERT_NE(factory, nullptr);
        kx::ObjectRef made = factory->CreateInstance();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->TypeName(), t.sName);
        if (t.sName == "CTimer") {
            timer = made;
        }
    }
    kx::container::ClassFactory* none = nullptr;
    // The library's own id names no class and a null id names nothing, so both get the same
    // refusal. A null result pointer is a different error, reported even though the class id
    // passed with it is a valid one.
    EXPECT_EQ(lib.fnGetClassObject(Id('3', '0').c_str(), &none), kx::container::kCLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(lib.fnGetClassObject(nullptr, &none), kx::container::kCLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(lib.fnGetClassObject(Id('4', '4').c_str(), nullptr), kx::container::kE_POINTER);
    // The order matters: the answer is S_FALSE while the timer is held and turns to S_OK once the
    // last reference is dropped.
    EXPECT_EQ(lib.fnCanUnloadNow(), kx::container::kS_FALSE);
    timer.reset();
    EXPECT_EQ(lib.fnCanUnloadNow(), kx::container::kS_OK);
}

// The library's own errors reach a late-bound client of the loaded library as published:
// the code ORed with 0x80040000, the library's source and the English text.
TEST(KolvexTypeLibrary, ItsOwnErrorsCarryTheObjectErrorBaseASourceAndAText) {
    const kx::container::LoadedLibrary& lib = Loaded();
    const kx::TypeDescription* errors = lib.pTypeLibrary->Find("EErrorTimer");
    ASSERT_NE(errors, nullptr);
    // Stays 0 if the enum has no such name, and the assertion after the loop then stops the test.
    int32_t tooMany = 0;
    for (const kx::EnumValueDescription& v : errors->aValues) {
        tooMany = v.sName == "eeTooManyTimers" ? v.nValue : tooMany;
    }
    ASSERT_EQ(tooMany, 13651);

    kx::container::ClassFactory* factory = nullptr;
    ASSERT_EQ(lib.fnGetClassObject(lib.pTypeLibrary->Find("CTimer")->sClsid.c_str(), &factory),
              kx::container::kS_OK);
    // A thread's table holds 100 running timers; the next start is refused.
    std::vector<kx::ObjectRef> timers;
    // Creating the 101 objects uses up no places in the table. A timer takes one when its Interval
    // becomes non-zero, so the first 100 assignments succeed and the one for timers[100] fails.
    for (int i = 0; i < 101; ++i) {
        timers.push_back(factory->CreateInstance());
    }
    for (int i = 0; i < 100; ++i) {
        kx::LetProperty(timers[i], "Interval", 1000);
    }
    kx::AutomationError error(0, "", "");
    // 13651 is 0x3553, and ORed with 0x80040000 it gives 0x80043553. Read as a signed 32-bit
    // number that is -2147207853, the literal checked next.
    EXPECT_EQ(kxtest::ErrorOf([&] { kx::LetProperty(timers[100], "Interval", 1000); }, &error),
              static_cast<int32_t>(0x80040000u | static_cast<uint32_t>(tooMany)));
    EXPECT_EQ(error.Number(), -2147207853);
    EXPECT_EQ(error.Source(), "Kolvex.WindowProc");
    EXPECT_EQ(error.Description(), "No more than 10 timers allowed per class");
    // An Interval of zero stops a timer, which gives the places in this thread's table back to
    // tests that run later in the same process.
    for (const kx::ObjectRef& t : timers) {
        kx::LetProperty(t, "Interval", 0);
    }
}
