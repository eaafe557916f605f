/*
 * Checks how a class name becomes a living control: ClassLoader::Resolve draws on the run time's
 * own classes, the registrations that ClassStore reads and the program's folder, and gives back a
 * factory that the caller then calls. The fixture gives each test a folder, a registry store and a
 * loader. Tests register a control library through its own entry points, by hand-written keys or
 * with the command-line tool, then ask the store, the loader or the memory map which file serves.
 * The last tests load a stored form holding a library control, in run mode and in design mode.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/ClassStore.h>
#include <kolvex/container/LoadedLibrary.h>
#include <kolvex/container/PropertyPages.h>
#include <kolvex/container/StoredForm.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListViewProbe.h>
#include <kolvex/registry/RegKey.h>

using namespace kx::container;
using kx::listview::ListView;
namespace reg = kx::registry;

namespace {

const std::filesystem::path kTestLibrary = std::filesystem::path(KX_BIN_DIR) / "libKxTestCtl.so";

// Linux lists each mapped file in /proc/self/maps under its resolved path, so callers pass a
// canonical path; one that goes through a symbolic link would not be found.
bool IsMapped(const std::filesystem::path& p_s) {
    return ReadText("/proc/self/maps").find(p_s.string()) != std::string::npos;
}

// The description of the error a piece of code raises, empty when it raises none.
std::string ErrorText(const std::function<void()>& p_fn, int32_t* p_pNumber = nullptr) {
    std::string description;
    int32_t number = kxtest::ErrorOf(p_fn, &description);
    if (p_pNumber != nullptr) {
        *p_pNumber = number;
    }
    return description;
}

// These ids have to match the ones compiled into the test library; the registration test compares
// them with what the library writes.
const std::string kProbeClsid = "{6B1F0A10-3C2D-4E5F-8A9B-0C1D2E3F4A02}";
const std::string kTestLibid = "{6B1F0A10-3C2D-4E5F-8A9B-0C1D2E3F4A01}";

// A key's default value as the store holds it: the bytes, without a terminating zero.
std::optional<std::string> RawDefault(reg::HKEY p_hRoot, const std::string& p_sPath) {
    reg::Key key;
    uint32_t type = 0;
    std::string data;
    // The empty value name means the key's default value. A missing key and a key without a
    // default both give nullopt, so a caller cannot tell them apart.
    if (reg::Key::Open(p_hRoot, p_sPath, reg::KEY_READ, key) != reg::ERROR_SUCCESS ||
        key.Query("", type, data) != reg::ERROR_SUCCESS) {
        return std::nullopt;
    }
    // A stored string may carry its terminating zero: the four bytes of "abc" plus zero come back
    // as three. At most one zero is dropped, and an empty value stays empty.
    if (!data.empty() && data.back() == '\0') {
        data.pop_back();
    }
    return data;
}

std::optional<std::string> UserClassesDefault(const std::string& p_sPath) {
    return RawDefault(reg::HKEY_CURRENT_USER, "Software\\Classes\\" + p_sPath);
}

// A key with a default value written by hand, as an installer or an editor would.
void WriteDefault(reg::HKEY p_hRoot, const std::string& p_sPath, const std::string& p_sValue) {
    reg::Key key;
    // A failing ASSERT leaves only this helper, which must return void for it; the calling test
    // goes on.
    ASSERT_EQ(reg::Key::Create(p_hRoot, p_sPath, reg::KEY_ALL_ACCESS, key), reg::ERROR_SUCCESS);
    ASSERT_EQ(key.Set("", reg::REG_SZ, p_sValue), reg::ERROR_SUCCESS);
}

// A class of the probe's class id, under HKEY_CLASSES_ROOT or, given a prefix, below a root.
void WriteClass(reg::HKEY p_hRoot, const std::string& p_sProgId, const std::string& p_sPath,
                const std::string& p_sPrefix = "") {
    // Two steps lead from a name to a file: the name's CLSID key gives the class id, and that id's
    // InprocServer32 key gives the library path. The id is the probe's, whatever p_sProgId says.
    WriteDefault(p_hRoot, p_sPrefix + p_sProgId + "\\CLSID", kProbeClsid);
    WriteDefault(p_hRoot, p_sPrefix + "CLSID\\" + kProbeClsid + "\\InprocServer32", p_sPath);
}

// Each test keeps its class registrations in a registry store of its own.
class ClassLoading : public ::testing::Test {
protected:
    // A copy of the test library under another file name, in a folder of the test.
    std::filesystem::path CopyLibrary(const std::string& p_sFolder, const std::string& p_sName) {
        std::filesystem::path dir = m_dir.Path() / p_sFolder;
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(kTestLibrary, dir / p_sName);
        return dir / p_sName;
    }

    // Members are destroyed in reverse order: the loader goes first, then the registry store, and
    // the folder holding the library copies last.
    TempDir m_dir;
    kxtest::TempRegistry m_registry;
    ClassLoader m_loader;
};

// Runs a test body in a given current directory and goes back afterwards.
class InFolder {
public:
    // The old directory is read in the initializer list, before the body changes it. The current
    // directory belongs to the whole process, so the destructor has to put it back even when an
    // ASSERT leaves the test early.
    explicit InFolder(const std::filesystem::path& p_s) : m_sBefore(std::filesystem::current_path()) {
        std::filesystem::current_path(p_s);
    }
    ~InFolder() { std::filesystem::current_path(m_sBefore); }

private:
    std::filesystem::path m_sBefore;
};

} // namespace

TEST_F(ClassLoading, TheRunTimesOwnClassesByName) {
    // Resolve gives a factory and the second pair of parentheses calls it; an unknown name already
    // fails in Resolve, with no factory to call.
    EXPECT_EQ(m_loader.Resolve("ListView")()->TypeName(), "ListView");
    EXPECT_EQ(m_loader.Resolve("CommonDialog")()->TypeName(), "CommonDialog");
    int32_t number = 0;
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("Spreadsheet"); }, &number).find("Spreadsheet"),
              std::string::npos);
    EXPECT_EQ(number, kCannotCreateObject);
}

TEST_F(ClassLoading, UnregisteredClassesComeFromTheProgramsFolder) {
    EXPECT_EQ(ClassLoader::ProgramFolder(), std::filesystem::path(KX_BIN_DIR));
    // Nothing is registered here, so the library is found by the part of the name before the dot:
    // KxTestCtl leads to libKxTestCtl.so in the program's folder.
    auto probe = m_loader.Resolve("KxTestCtl.Probe")();
    EXPECT_EQ(probe->TypeName(), "Probe");
    EXPECT_NE(std::dynamic_pointer_cast<UserControl>(probe), nullptr);
    int32_t number = 0;
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("KxTestCtl.Hidden"); }, &number).find("no creatable class"),
              std::string::npos);
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("KxTestCtl.Nothing"); }).find("no creatable class"),
              std::string::npos);
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("KxTestCtl.ppProbe")(); }).find("is not a control"),
              std::string::npos);
}

TEST_F(ClassLoading, DllRegisterServerRecordsTheClassesAndThePath) {
    const LoadedLibrary& lib = OpenControlLibrary(kTestLibrary);
    const std::string path = std::filesystem::canonical(kTestLibrary).string();
    ASSERT_EQ(lib.fnRegisterServer(), kS_OK);
    auto probe = ClassStore::Find("kxtestctl.probe"); // class names without regard to case
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->sLibraryPath, path);
    EXPECT_EQ(probe->sClsid, kProbeClsid);
    EXPECT_TRUE(ClassStore::Find("KxTestCtl.ppProbe"));
    EXPECT_FALSE(ClassStore::Find("KxTestCtl.Hidden")); // not creatable: not registered

    // Written where HKEY_CLASSES_ROOT writes go, laid out as the platform's libraries do.
    const std::string clsid = "CLSID\\" + kProbeClsid;
    const std::string version = "TypeLib\\" + kTestLibid + "\\1.0";
    const std::pair<std::string, std::string> expected[] = {
        {"KxTestCtl.Probe", "Watches a list view's header"},
        {"KxTestCtl.Probe\\CLSID", kProbeClsid},
        {clsid, "Watches a list view's header"},
        {clsid + "\\InprocServer32", path},
        {clsid + "\\ProgID", "KxTestCtl.Probe"},
        {clsid + "\\TypeLib", kTestLibid},
        {version, "Test controls of the Kolvex run time"},
        {version + "\\0\\win32", path},
    };
    // Each value is read twice: in the user's hive, where the write must land, and through the
    // merged root, where readers look.
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(UserClassesDefault(key), value) << key;
        EXPECT_EQ(RawDefault(reg::HKEY_CLASSES_ROOT, key), value) << key;
    }
    EXPECT_FALSE(UserClassesDefault("CLSID\\{6B1F0A10-3C2D-4E5F-8A9B-0C1D2E3F4A05}"));

    // Unregistering takes exactly that back; another library's class stays.
    WriteDefault(reg::HKEY_CLASSES_ROOT, "Other.Thing\\CLSID", "{11111111-2222-3333-4444-555555555555}");
    WriteDefault(reg::HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32",
                 "/opt/other/libOther.so");
    ASSERT_EQ(lib.fnUnregisterServer(), kS_OK);
    for (const auto& [key, value] : expected) {
        EXPECT_FALSE(UserClassesDefault(key)) << key;
    }
    EXPECT_FALSE(UserClassesDefault("TypeLib\\" + kTestLibid));
    EXPECT_FALSE(ClassStore::Find("KxTestCtl.Probe"));
    EXPECT_EQ(ClassStore::Find("Other.Thing")->sLibraryPath, "/opt/other/libOther.so");
    EXPECT_EQ(lib.fnUnregisterServer(), kS_OK); // nothing left to remove is no failure
}

TEST_F(ClassLoading, TheRegisteredLibraryWinsOverTheProgramsFolder) {
    // The copy keeps the name of the library in the program's folder, so both could serve
    // KxTestCtl.Probe and only the registration decides.
    std::filesystem::path copy = CopyLibrary("registered", "libKxTestCtl.so");
    ASSERT_EQ(OpenControlLibrary(copy).fnRegisterServer(), kS_OK);
    EXPECT_EQ(ClassStore::Find("KxTestCtl.Probe")->sLibraryPath, std::filesystem::canonical(copy).string());
    auto probe = m_loader.Resolve("KxTestCtl.Probe")();
    EXPECT_EQ(probe->TypeName(), "Probe");
    EXPECT_TRUE(IsMapped(std::filesystem::canonical(copy)));
    // The library in the program's folder was not the one registered: unregistering it leaves
    // the copy's registration alone.
    ASSERT_EQ(OpenControlLibrary(kTestLibrary).fnUnregisterServer(), kS_OK);
    EXPECT_EQ(ClassStore::Find("KxTestCtl.Probe")->sLibraryPath, std::filesystem::canonical(copy).string());
}

TEST_F(ClassLoading, AMachineWideRegistrationServesThroughTheMergedClassesRoot) {
    // libKxMachine.so does not match the KxTestCtl prefix, so the loader can reach it only through
    // the registered path. The test never opens it itself, so the mapping seen below is the
    // loader's work.
    std::filesystem::path copy = CopyLibrary("machine", "libKxMachine.so");
    WriteClass(reg::HKEY_LOCAL_MACHINE, "KxTestCtl.Probe", std::filesystem::canonical(copy).string(),
               "Software\\Classes\\");
    EXPECT_EQ(ClassStore::Find("KxTestCtl.Probe")->sLibraryPath, std::filesystem::canonical(copy).string());
    EXPECT_EQ(m_loader.Resolve("KxTestCtl.Probe")()->TypeName(), "Probe");
    EXPECT_TRUE(IsMapped(std::filesystem::canonical(copy)));
}

TEST_F(ClassLoading, PathsCrossInTheAnsiCodePage) {
    // Latin-1 letters are kept whole in the store and come back as they were.
    std::filesystem::path copy = CopyLibrary("Biblioth\xC3\xA8que", "libKxTestCtl.so");
    const LoadedLibrary& lib = OpenControlLibrary(copy);
    ASSERT_EQ(lib.fnRegisterServer(), kS_OK) << LastRegistrationError();
    const std::string path = std::filesystem::canonical(copy).string();
    EXPECT_EQ(ClassStore::Find("KxTestCtl.Probe")->sLibraryPath, path);
    std::optional<std::string> raw = UserClassesDefault("CLSID\\" + kProbeClsid + "\\InprocServer32");
    ASSERT_TRUE(raw);
    // The path is read back as UTF-8, with the accented letter as the bytes C3 A8. The q that
    // follows is not a hexadecimal digit, so the escape ends there.
    EXPECT_NE(raw->find("Biblioth\xC3\xA8que"), std::string::npos);
    ASSERT_EQ(lib.fnUnregisterServer(), kS_OK);
    EXPECT_FALSE(ClassStore::Find("KxTestCtl.Probe"));

    // A path the code page cannot carry is refused rather than registered as another path.
    std::filesystem::path cyrillic =
        CopyLibrary("\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0", "libKxTestCtl.so");
    // The folder name is Cyrillic in UTF-8, which Latin-1 has no codes for. The entry point
    // returns a code only, so the reason is fetched through LastRegistrationError.
    EXPECT_EQ(OpenControlLibrary(cyrillic).fnRegisterServer(), kSELFREG_E_CLASS);
    EXPECT_NE(LastRegistrationError().find("code page"), std::string::npos);
    EXPECT_FALSE(ClassStore::Find("KxTestCtl.Probe"));
}

TEST_F(ClassLoading, AClassIsRefusedWhenItWouldLoadFromTheCurrentDirectory) {
    std::filesystem::path copy = CopyLibrary("cwd", "libKxCwdOnly.so");
    // Stays in force to the end of the test and is undone before the fixture's members are
    // destroyed, so the folder is no longer current by then.
    InFolder here(copy.parent_path());
    // Not registered: the current directory is never searched.
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("KxCwdOnly.Probe"); }).find("is not registered"),
              std::string::npos);
    // Registered with a relative path: refused too.
    WriteClass(reg::HKEY_CLASSES_ROOT, "KxCwdOnly.Probe", "libKxCwdOnly.so");
    // From this directory the relative path does lead to the copy, so loading could succeed if it
    // were tried; the unmapped check below shows that it was not.
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("KxCwdOnly.Probe"); }).find("current directory"),
              std::string::npos);
    EXPECT_FALSE(IsMapped(std::filesystem::canonical(copy)));
    // A registration whose library has gone is a clear error as well.
    WriteClass(reg::HKEY_CLASSES_ROOT, "KxGone.Probe", "/nowhere/libKxGone.so");
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("KxGone.Probe"); }).find("/nowhere/libKxGone.so"),
              std::string::npos);
    // So is one that names no class id.
    WriteDefault(reg::HKEY_CLASSES_ROOT, "KxHalf.Probe", "half written");
    int32_t number = 0;
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("KxHalf.Probe"); }, &number).find("names no class id"),
              std::string::npos);
    EXPECT_EQ(number, kCannotCreateObject);
}

TEST_F(ClassLoading, ALibraryCanUnloadOnlyWhenNoObjectOfItLives) {
    const LoadedLibrary& lib = OpenControlLibrary(kTestLibrary);
    {
        // The inner block ends the probe's life: while it exists the library answers S_FALSE, and
        // once it is destroyed S_OK.
        auto probe = m_loader.Resolve("KxTestCtl.Probe")();
        EXPECT_EQ(lib.fnCanUnloadNow(), kS_FALSE);
    }
    EXPECT_EQ(lib.fnCanUnloadNow(), kS_OK);
    ClassFactory* factory = nullptr;
    EXPECT_EQ(lib.fnGetClassObject("{00000000-0000-0000-0000-000000000000}", &factory),
              kCLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    EXPECT_NE(lib.pTypeLibrary->Print().find("class Probe"), std::string::npos);
}

namespace {
// Stands for the function an entry point gets its library from; it never returns, as RaiseRunTime
// throws.
ControlLibrary& RaisesAnError() {
    kx::RaiseRunTime(kx::rteInvalidCall, "the library's own failure");
}
ControlLibrary& ThrowsSomethingElse() {
    // An int is not a std::exception, so a handler for that type does not stop it.
    throw 42;
}
// A library whose description names a class it does not have fails while it is built.
ControlLibrary& FailsToBuild() {
    static const kx::TypeLibraryDescription lib = [] {
        kx::TypeLibraryDescription d;
        d.sName = "KxBroken";
        return d;
    }();
    // A static whose construction throws counts as not constructed, so each call tries again and
    // fails again. Each entry point below therefore meets the same error, whatever order they are
    // called in.
    static ControlLibrary broken(lib, {{"Missing", [] { return kx::ObjectRef(); }}});
    return broken;
}
} // namespace

TEST(ControlLibraryEdge, NoExceptionCrossesAnEntryPoint) {
    struct Case {
        LibraryFn fnLibrary;
        const char* sWhy;
    };
    const Case cases[] = {{&RaisesAnError, "the library's own failure"},
                          {&ThrowsSomethingElse, "an unknown exception"},
                          {&FailsToBuild, "the class Missing is not in the type description"}};
    // No case ever yields a library, so nothing can be registered, although this test has no
    // registry store of its own.
    for (const Case& c : cases) {
        auto why = [&] { return LastRegistrationError(); };
        EXPECT_EQ(ServeRegisterServer(c.fnLibrary, nullptr), kSELFREG_E_CLASS) << c.sWhy;
        EXPECT_NE(why().find(c.sWhy), std::string::npos) << why();
        EXPECT_EQ(ServeUnregisterServer(c.fnLibrary, nullptr), kSELFREG_E_CLASS) << c.sWhy;
        // A non-null start value shows that the failing call clears the caller's pointer instead
        // of leaving it as it was.
        struct Stale : ClassFactory {
            kx::ObjectRef CreateInstance() override { return {}; }
        } stale;
        ClassFactory* factory = &stale; // what the caller's variable held before
        EXPECT_EQ(ServeGetClassObject(c.fnLibrary, kProbeClsid.c_str(), &factory), kE_UNEXPECTED) << c.sWhy;
        EXPECT_EQ(factory, nullptr);
        // When the library cannot be asked, the answer is S_FALSE, which keeps it loaded.
        EXPECT_EQ(ServeCanUnloadNow(c.fnLibrary), kS_FALSE) << c.sWhy;
        EXPECT_EQ(ServeGetTypeLibrary(c.fnLibrary), nullptr) << c.sWhy;
        EXPECT_NE(why().find(c.sWhy), std::string::npos) << why();
    }
}

TEST_F(ClassLoading, TheRegistrationToolRegistersUnregistersAndPrints) {
    std::string tool = (std::filesystem::path(KX_BIN_DIR) / "kolvex-regsvr").string();
    std::string output;   // standard output and error of the latest run
    // Runs the tool as a process of its own and overwrites output, so each output check belongs to
    // the run just before it.
    auto run = [&](const std::vector<std::string>& p_aArgs) {
        kxtest::ToolResult r = kxtest::RunTool(tool, p_aArgs, m_dir.Path());
        output = r.sOut + r.sErr;
        return r.nStatus;
    };
    EXPECT_EQ(run({"register", kTestLibrary.string()}), 0);
    // The tool wrote this from another process, so the test's registry store has to reach the
    // child as well.
    EXPECT_TRUE(ClassStore::Find("KxTestCtl.Probe"));
    EXPECT_EQ(run({"typelib", kTestLibrary.string()}), 0);
    EXPECT_NE(output.find("class Probe"), std::string::npos);
    EXPECT_EQ(run({"unregister", kTestLibrary.string()}), 0);
    EXPECT_FALSE(ClassStore::Find("KxTestCtl.Probe"));
    EXPECT_EQ(run({"register", (m_dir.Path() / "missing.so").string()}), 1);
    EXPECT_NE(output.find("missing.so"), std::string::npos);
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({"--help"}), 0);
}

namespace {
// The list stands before the probe, whose ListName refers to it.
const char* const kHarnixLike = R"({
  "format": "kolvex-form/1", "class": "Form", "name": "frmTestHost",
  "settings": { "Caption": "Harnix", "BorderStyle": 1, "ClientWidth": 5175, "ClientHeight": 3960 },
  "controls": [
    { "class": "ListView", "name": "ListView1",
      "settings": { "Left": 0, "Top": 0, "Width": 5175, "Height": 3975, "View": "report" },
      "columnHeaders": [
        { "Text": "Column1", "Key": "_Cloumn1", "Width": 1440, "Alignment": 0 },
        { "Text": "Column2", "Key": "Column2", "Width": 1440, "Alignment": 0 },
        { "Text": "Column3", "Key": "Column3", "Width": 1440, "Alignment": 0 } ] },
    { "class": "KxTestCtl.Probe", "name": "Probe1", "settings": { "Left": 720, "Top": 1080 },
      "properties": { "ListName": "ListView1", "Seen": 0 } } ] }
)";
} // namespace

TEST_F(ClassLoading, AStoredFormWithALibraryControlInRunMode) {
    kx::headless::HeadlessBackend ui;
    std::filesystem::path path = m_dir.Write("frmTestHost.kxform", kHarnixLike);
    auto sf = StoredForm::Load(path, EFormMode::fmRun, m_loader);
    auto form = sf->GetForm();
    auto lv = form->ControlOf<ListView>("ListView1");
    kx::ObjectRef probe = form->FindControl("Probe1");
    ASSERT_TRUE(lv && probe);
    // Life grows by a letter with each step of the control's life: IR after loading in run mode,
    // IRST after Unload. In design mode the S is there as soon as the form is loaded.
    EXPECT_EQ(kx::GetProperty(probe, "Life").ToString(), "IR");
    form->Show();
    ui.User().DragDivider(*lv, 2, {1600.0f, 1800.0f});
    ui.User().DragHeader(*lv, 3, 1);
    ui.User().RightClickHeader(*lv, 1);
    EXPECT_EQ(kx::GetProperty(probe, "Seen").ToLong(), 6); // every notification reached its hook
    // Widths follow the column index, not the position on screen: column 3 now stands first, yet
    // 1800 is still listed second.
    EXPECT_EQ(kx::GetProperty(probe, "Widths").ToString(), "1440,1800,1440");
    // And the list's own procedure after it.
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*lv), 6);
    form->Unload();
    EXPECT_EQ(kx::GetProperty(probe, "Life").ToString(), "IRST");
    // Unhooked at Terminate: the list's own procedure is back.
    int before = kx::listview::ListViewProbe::NotificationsHandled(*lv);
    lv->UserHeaderAction({kx::listview::EHeaderAction::haRightClick, 1});
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*lv), before + 1);
    EXPECT_EQ(kx::GetProperty(probe, "Seen").ToLong(), 6);
    EXPECT_THROW(sf->Save(), kx::AutomationError);
    EXPECT_NO_THROW(ui.Verify());
}

TEST_F(ClassLoading, AStoredFormWithALibraryControlInDesignModeIsStoredAgain) {
    kx::headless::HeadlessBackend ui;
    std::filesystem::path path = m_dir.Write("frmTestHost.kxform", kHarnixLike);
    {
        auto sf = StoredForm::Load(path, EFormMode::fmDesign, m_loader);
        auto form = sf->GetForm();
        auto lv = form->ControlOf<ListView>("ListView1");
        auto probe = std::dynamic_pointer_cast<UserControl>(form->FindControl("Probe1"));
        ASSERT_TRUE(lv && probe);
        EXPECT_EQ(kx::GetProperty(probe, "Life").ToString(), "IRS");
        form->Show();
        ui.User().DragDivider(*lv, 1, {2000.0f});
        // Dragging header 2 to place 3 moves header 3 to place 2, which is what the file shows
        // below.
        ui.User().DragHeader(*lv, 2, 3);
        EXPECT_EQ(kx::GetProperty(probe, "Seen").ToLong(), 0); // design mode: not hooked

        // The probe's property page in the sheet: a new list name, then OK.
        auto sheet = CreatePropertySheet(probe, m_loader);
        ASSERT_EQ(sheet->Pages().size(), 1u);
        auto txt = sheet->Pages()[0]->ControlOf<kx::forms::TextBox>("txtListName");
        ASSERT_TRUE(txt);
        // A modal Show does not return until the form is closed, so the script that types and
        // clicks OK has to be set up before it.
        ui.ExpectModal("PropertySheet", [&](kx::forms::Form&, kx::headless::ScriptedUser& user) {
            EXPECT_EQ(txt->Text(), "ListView1");
            user.Type(*txt, "ListView2");
            user.Click(*sheet->OkButton());
        });
        sheet->Show(kx::forms::vbModal);
        EXPECT_EQ(kx::GetProperty(probe, "ListName").ToString(), "ListView2");
        EXPECT_TRUE(probe->IsDirty());
        sf->Save();
        EXPECT_FALSE(probe->IsDirty());
        form->Unload();
    }
    nlohmann::json doc = nlohmann::json::parse(ReadText(path));
    const auto& headers = doc["controls"][0]["columnHeaders"];
    // The file's array counts from 0 while Item counts from 1, so headers[0] is Item(1).
    EXPECT_EQ(headers[0]["Width"], 2000);
    EXPECT_EQ(headers[1]["Position"], 3);
    EXPECT_EQ(headers[2]["Position"], 2);
    // The probe's whole property set is compared with what it wrote: Widths is new in the file,
    // with 2000 from the drag.
    EXPECT_EQ(doc["controls"][1]["properties"],
              nlohmann::json({{"ListName", "ListView2"}, {"Widths", "2000,1440,1440"}, {"Seen", 0}}));
    EXPECT_EQ(doc["controls"][1]["class"], "KxTestCtl.Probe");

    auto again = StoredForm::Load(path, EFormMode::fmDesign, m_loader);
    auto lv = again->GetForm()->ControlOf<ListView>("ListView1");
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Position(), 3);
    EXPECT_EQ(lv->ColumnHeaders()->Item(1)->Width(), 2000.0f);
    EXPECT_EQ(kx::GetProperty(again->GetForm()->FindControl("Probe1"), "ListName").ToString(), "ListView2");
    EXPECT_NO_THROW(ui.Verify());
}
