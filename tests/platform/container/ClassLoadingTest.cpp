#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "platform/automation/AutomationError.h"
#include "platform/container/ClassLoader.h"
#include "platform/container/ClassStore.h"
#include "platform/container/LoadedLibrary.h"
#include "platform/container/PropertyPages.h"
#include "platform/container/StoredForm.h"
#include "platform/forms/TextBox.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/listview/ListView.h"

using namespace kx::container;
using kx::listview::ListView;

namespace {

const std::filesystem::path kTestLibrary = std::filesystem::path(KX_BIN_DIR) / "libKxTestCtl.so";

std::string ReadAll(const std::filesystem::path& p_s) {
    std::ifstream in(p_s, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool IsMapped(const std::filesystem::path& p_s) {
    return ReadAll("/proc/self/maps").find(p_s.string()) != std::string::npos;
}

std::string ErrorText(const std::function<void()>& p_fn, int32_t* p_pNumber = nullptr) {
    try {
        p_fn();
    } catch (const kx::AutomationError& e) {
        if (p_pNumber != nullptr) {
            *p_pNumber = e.Number();
        }
        return e.Description();
    }
    return {};
}

// Each test keeps its class registrations in its own folder.
class ClassLoading : public ::testing::Test {
protected:
    void SetUp() override {
        m_sStore = m_dir.Path() / "classes.json";
        ::setenv("KOLVEX_CLASSES", m_sStore.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("KOLVEX_CLASSES"); }

    // A copy of the test library under another file name, in a folder of the test.
    std::filesystem::path CopyLibrary(const std::string& p_sFolder, const std::string& p_sName) {
        std::filesystem::path dir = m_dir.Path() / p_sFolder;
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(kTestLibrary, dir / p_sName);
        return dir / p_sName;
    }

    TempDir m_dir;
    std::filesystem::path m_sStore;
    ClassLoader m_loader;
};

// Runs a test body in a given current directory and goes back afterwards.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& p_s) : m_sBefore(std::filesystem::current_path()) {
        std::filesystem::current_path(p_s);
    }
    ~InFolder() { std::filesystem::current_path(m_sBefore); }

private:
    std::filesystem::path m_sBefore;
};

} // namespace

TEST_F(ClassLoading, TheRunTimesOwnClassesByName) {
    EXPECT_EQ(m_loader.Resolve("ListView")()->TypeName(), "ListView");
    EXPECT_EQ(m_loader.Resolve("CommonDialog")()->TypeName(), "CommonDialog");
    int32_t number = 0;
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("Spreadsheet"); }, &number).find("Spreadsheet"),
              std::string::npos);
    EXPECT_EQ(number, kCannotCreateObject);
}

TEST_F(ClassLoading, UnregisteredClassesComeFromTheProgramsFolder) {
    EXPECT_EQ(ClassLoader::ProgramFolder(), std::filesystem::path(KX_BIN_DIR));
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
    ASSERT_EQ(lib.fnRegisterServer(), kS_OK);
    FileClassStore store(m_sStore);
    auto probe = store.Find("kxtestctl.probe"); // class names without regard to case
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->sLibraryPath, std::filesystem::canonical(kTestLibrary).string());
    EXPECT_EQ(probe->sClsid, "{6B1F0A10-3C2D-4E5F-8A9B-0C1D2E3F4A02}");
    EXPECT_TRUE(store.Find("KxTestCtl.ppProbe"));
    EXPECT_FALSE(store.Find("KxTestCtl.Hidden")); // not creatable: not registered
    ASSERT_EQ(lib.fnUnregisterServer(), kS_OK);
    EXPECT_TRUE(store.All().empty());
}

TEST_F(ClassLoading, TheRegisteredLibraryWinsOverTheProgramsFolder) {
    std::filesystem::path copy = CopyLibrary("registered", "libKxTestCtl.so");
    ASSERT_EQ(OpenControlLibrary(copy).fnRegisterServer(), kS_OK);
    EXPECT_EQ(FileClassStore(m_sStore).Find("KxTestCtl.Probe")->sLibraryPath,
              std::filesystem::canonical(copy).string());
    auto probe = m_loader.Resolve("KxTestCtl.Probe")();
    EXPECT_EQ(probe->TypeName(), "Probe");
    EXPECT_TRUE(IsMapped(std::filesystem::canonical(copy)));
}

TEST_F(ClassLoading, AClassIsRefusedWhenItWouldLoadFromTheCurrentDirectory) {
    std::filesystem::path copy = CopyLibrary("cwd", "libKxCwdOnly.so");
    InFolder here(copy.parent_path());
    // Not registered: the current directory is never searched.
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("KxCwdOnly.Probe"); }).find("is not registered"),
              std::string::npos);
    // Registered with a relative path: refused too.
    FileClassStore(m_sStore).Record(
        {"KxCwdOnly.Probe", "{6B1F0A10-3C2D-4E5F-8A9B-0C1D2E3F4A02}", "libKxCwdOnly.so"});
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("KxCwdOnly.Probe"); }).find("current directory"),
              std::string::npos);
    EXPECT_FALSE(IsMapped(std::filesystem::canonical(copy)));
    // A registration whose library has gone is a clear error as well.
    FileClassStore(m_sStore).Record(
        {"KxGone.Probe", "{6B1F0A10-3C2D-4E5F-8A9B-0C1D2E3F4A02}", "/nowhere/libKxGone.so"});
    EXPECT_NE(ErrorText([&] { m_loader.Resolve("KxGone.Probe"); }).find("/nowhere/libKxGone.so"),
              std::string::npos);
}

TEST_F(ClassLoading, ALibraryCanUnloadOnlyWhenNoObjectOfItLives) {
    const LoadedLibrary& lib = OpenControlLibrary(kTestLibrary);
    {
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

TEST_F(ClassLoading, TheRegistrationToolRegistersUnregistersAndPrints) {
    std::string tool = (std::filesystem::path(KX_BIN_DIR) / "kolvex-regsvr").string();
    std::string out = (m_dir.Path() / "out.txt").string();
    auto run = [&](const std::string& p_sArgs) {
        int status = std::system((tool + " " + p_sArgs + " >" + out + " 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("register " + kTestLibrary.string()), 0);
    EXPECT_TRUE(FileClassStore(m_sStore).Find("KxTestCtl.Probe"));
    EXPECT_EQ(run("typelib " + kTestLibrary.string()), 0);
    EXPECT_NE(ReadAll(out).find("class Probe"), std::string::npos);
    EXPECT_EQ(run("unregister " + kTestLibrary.string()), 0);
    EXPECT_FALSE(FileClassStore(m_sStore).Find("KxTestCtl.Probe"));
    EXPECT_EQ(run("register " + (m_dir.Path() / "missing.so").string()), 1);
    EXPECT_NE(ReadAll(out).find("missing.so"), std::string::npos);
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("--help"), 0);
}

namespace {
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
    EXPECT_EQ(kx::GetProperty(probe, "Life").ToString(), "IR");
    form->Show();
    ui.User().DragDivider(*lv, 2, {1600.0f, 1800.0f});
    ui.User().DragHeader(*lv, 3, 1);
    ui.User().RightClickHeader(*lv, 1);
    EXPECT_EQ(kx::GetProperty(probe, "Seen").ToLong(), 7); // every notification reached its hook
    EXPECT_EQ(kx::GetProperty(probe, "Widths").ToString(), "1440,1800,1440");
    EXPECT_EQ(lv->NotificationsHandled(), 7); // and the list's own procedure after it
    form->Unload();
    EXPECT_EQ(kx::GetProperty(probe, "Life").ToString(), "IRST");
    // Unhooked at Terminate: the list's own procedure is back.
    int before = lv->NotificationsHandled();
    lv->UserHeaderAction({kx::listview::EHeaderAction::haRightClick, 1});
    EXPECT_EQ(lv->NotificationsHandled(), before + 1);
    EXPECT_EQ(kx::GetProperty(probe, "Seen").ToLong(), 7);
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
        ui.User().DragHeader(*lv, 2, 3);
        EXPECT_EQ(kx::GetProperty(probe, "Seen").ToLong(), 0); // design mode: not hooked

        // The probe's property page in the sheet: a new list name, then OK.
        auto sheet = CreatePropertySheet(probe, m_loader);
        ASSERT_EQ(sheet->Pages().size(), 1u);
        auto txt = sheet->Pages()[0]->ControlOf<kx::forms::TextBox>("txtListName");
        ASSERT_TRUE(txt);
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
    nlohmann::json doc = nlohmann::json::parse(ReadAll(path));
    const auto& headers = doc["controls"][0]["columnHeaders"];
    EXPECT_EQ(headers[0]["Width"], 2000);
    EXPECT_EQ(headers[1]["Position"], 3);
    EXPECT_EQ(headers[2]["Position"], 2);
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
