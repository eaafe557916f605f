#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hook/HookErrors.h"
#include "hook/ISubclass.h"
#include "hook/MSubclass.h"
#include <kolvex/files/FileCalls.h>

#include "tests/addon/AddonHost.h"
#include "tests/addon/StoredAddonFixture.h"
#include "tests/support/ReportedErrors.h"
#include <kolvex/listview/internal/ListViewProbe.h>

using kolvex::frmFieldChooser;
using kx::container::EFormMode;
using kx::headless::ScriptedUser;
using kxtest::LayoutBytes;
using kxtest::LayoutEntry;
using kxtest::TwoHidden;
using Strings = std::vector<std::string>;

namespace {

class AddonAtRunTime : public kxtest::StoredAddonTest {
protected:
    // A layout file holding the entries under key 1 in record 2.
    void StoreLayout(const std::vector<LayoutEntry>& p_aEntries, int32_t p_nKey = 1) const {
        WriteLayoutFile(LayoutBytes::Directory({{p_nKey, 2}}) + LayoutBytes::Layout(p_aEntries));
    }
    void LoadTwoHidden() {
        StoreLayout(TwoHidden());
        Load(Properties(1));
    }
    // The dialog the popup's item opens: the user acts on it through the script.
    void ExpectChooser(std::function<void(frmFieldChooser&, ScriptedUser&)> p_fnScript) {
        ui.ExpectPopup(
            [](kx::forms::Menu& mn, ScriptedUser& user) { user.ChooseItem(mn, "miFieldChooser"); });
        ui.ExpectModal("frmFieldChooser",
                       [fn = std::move(p_fnScript)](kx::forms::Form& frm, ScriptedUser& user) {
                           fn(dynamic_cast<frmFieldChooser&>(frm), user);
                       });
    }
};

// Sees each header notification after the add-on has reacted to it, as the list does.
class Probe : public kolvex::ISubclass {
public:
    explicit Probe(std::function<std::string()> p_fnLook) : m_fnLook(std::move(p_fnLook)) {
        SetMsgResponse(kolvex::emrPostProcess);
    }
    intptr_t WindowProc(int32_t, int32_t, intptr_t, intptr_t p_nLParam) override {
        const auto kind = kx::listview::HeaderNotificationKind(p_nLParam);
        static const char* const kNames[] = {"resizing", "resized", "dropped", "right", "down"};
        aSeen.push_back(std::string(kind ? kNames[static_cast<int>(*kind)] : "?") + " " + m_fnLook());
        return 0;
    }
    Strings aSeen;

private:
    std::function<std::string()> m_fnLook;
};

// The layout the list's own headers give: every column shown, in index order.
std::vector<LayoutEntry> FromList() {
    std::vector<LayoutEntry> out;
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        out.push_back({"K" + n, "Column" + n, i, kxtest::kFiveWidths[static_cast<size_t>(i - 1)], -1, i, ""});
    }
    return out;
}

// Refuses to open the one file for writing, as for a read-only file.
kx::files::FileCalls ReadOnly(const std::string& p_sPath) {
    kx::files::FileCalls calls = kx::files::FileCalls::System();
    auto open = calls.Open;
    calls.Open = [open, p_sPath](const char* p_s, int p_nFlags, mode_t p_nMode) {
        if (p_sPath == p_s && (p_nFlags & (O_WRONLY | O_RDWR)) != 0) {
            errno = EACCES;
            return -1;
        }
        return open(p_s, p_nFlags, p_nMode);
    };
    return calls;
}

} // namespace

TEST_F(AddonAtRunTime, ALoadRestoresTheStoredLayoutWithTheListsCaptions) {
    // Stale captions in the file; the list's own come back.
    StoreLayout({{"K1", "Old1", 1, 1800, -1, 3, "t1"},
                 {"K2", "Old2", 2, 800, 0, 1, ""},
                 {"K3", "Old3", 3, 2000, -1, 1, ""},
                 {"K4", "Old4", 4, 1000, -1, 2, ""},
                 {"K5", "Old5", 5, 500, 0, 1, ""}},
                7);
    Load(Properties(7));
    EXPECT_EQ(addon->FileKey(), 7); // the stored key wins over the IniFile setter's reset
    EXPECT_EQ(Model(), (Strings{"Column1:1800:-1:3", "Column2:800:0:1", "Column3:2000:-1:1",
                                "Column4:1000:-1:2", "Column5:500:0:1"}));
    kx::Variant first(int32_t{1});
    EXPECT_EQ(addon->Columns()->Item(first)->Tag(), "t1");
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{5, 2, 3, 4, 1}));
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1800, 0, 2000, 1000, 0}));
    EXPECT_EQ(addon->HiddenCount(), 2);
    ASSERT_TRUE(addon->Catcher());
    EXPECT_EQ(addon->Catcher()->List(), lv);
}

// Without a usable layout the model is the list's: every column shown, as the list has it.
TEST_F(AddonAtRunTime, WithoutAUsableLayoutTheModelIsBuiltFromTheList) {
    const struct {
        const char* sCase;
        std::string sFile; // "" for no file at all
        int32_t nKey;
    } cases[] = {
        {"missing file", "", 1},
        {"key not stored", LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(TwoHidden()), 2},
        {"key 0", LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(TwoHidden()), 0},
        // A directory entry whose layout was never written (a save that failed half-way)
        // reads back as an empty layout.
        {"empty layout", LayoutBytes::Directory({{1, 2}}), 1},
        {"layout of count 0", LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(TwoHidden(), 0), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sCase);
        std::filesystem::remove(LayoutPath());
        if (!c.sFile.empty()) {
            WriteLayoutFile(c.sFile);
        }
        Load(Properties(c.nKey));
        EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:-1:2", "Column3:1400:-1:3",
                                    "Column4:1500:-1:4", "Column5:1600:-1:5"}));
        EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(addon->FileKey(), c.nKey);
        EXPECT_EQ(LayoutFile(), c.sFile); // loading writes nothing
        Unload();
    }
}

TEST_F(AddonAtRunTime, DesignModeStoringWithKeyZeroSavesUnderAFreshKeyAndStoresThatKey) {
    Load(Properties(0), EFormMode::fmDesign);
    EXPECT_FALSE(addon->Catcher()); // no header events at design time
    EXPECT_FALSE(std::filesystem::exists(LayoutPath()));
    m_oStored->Save();

    EXPECT_EQ(LayoutFile(), LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(FromList()));
    EXPECT_EQ(addon->FileKey(), 1);
    const nlohmann::json stored = nlohmann::json::parse(std::ifstream(FormPath()));
    const nlohmann::json& props = stored["controls"][1]["properties"];
    EXPECT_EQ(props["FileKey"], 1);
    EXPECT_EQ(props["PathFromReg"], false);
    EXPECT_EQ(props["ListName"], "ListView1");
    EXPECT_EQ(aSignals, Strings{"FileKey"});
    // The four properties, all of them every time, in their order.
    kx::container::PropertyBag bag;
    addon->RaiseWriteProperties(bag);
    Strings order;
    for (const auto& [key, value] : bag.Entries()) {
        order.push_back(key + "=" + value.ToString());
    }
    EXPECT_EQ(order, (Strings{"ListName=ListView1", "IniFile=" + LayoutPath().string(), "FileKey=1",
                              "PathFromReg=" + kx::Variant(false).ToString()}));
}

TEST_F(AddonAtRunTime, KillMeSavesOnceAndReleasesEverything) {
    LoadTwoHidden();
    ui.ExpectPopup([](kx::forms::Menu&, ScriptedUser&) {}); // the first right click only
    ui.User().DragHeader(*lv, 5, 3);                        // changes the model, not the file
    ui.User().RightClickHeader(*lv, 1);
    const std::string before = LayoutFile();
    kx::CallMethod(addon, "KillMe");
    const std::string saved = LayoutFile();
    EXPECT_NE(saved, before);
    EXPECT_EQ(aSignals, Strings{"FileKey"});
    EXPECT_FALSE(addon->Columns());
    EXPECT_FALSE(addon->Catcher());
    EXPECT_FALSE(addon->List());

    WriteLayoutFile("changed meanwhile");
    kx::CallMethod(addon, "KillMe");
    Unload(); // Terminate runs KillMe once more
    EXPECT_EQ(LayoutFile(), "changed meanwhile");
    EXPECT_EQ(aSignals, Strings{"FileKey"});
    // The header is unhooked: a right click reaches only the list (no popup is expected).
    const int32_t handled = kx::listview::ListViewProbe::NotificationsHandled(*lv);
    lv->UserHeaderAction({kx::listview::EHeaderAction::haRightClick, 1});
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*lv), handled + 1);
    ui.Verify();
}

TEST_F(AddonAtRunTime, RightClickCopiesCaptionsAndPlacesAndShowsOneItem) {
    LoadTwoHidden();
    lv->ColumnHeaders()->Item(3)->SetText("Renamed"); // the program's write: no notification
    ui.User().DragHeader(*lv, 5, 3);                  // display order now 4, 2, 5, 1, 3
    Strings items;
    Strings model;
    ui.ExpectPopup([&](kx::forms::Menu& mn, ScriptedUser&) {
        for (const auto& item : mn.Items()) {
            items.push_back(item->Name() + "=" + item->Caption());
        }
        model = Model();
        EXPECT_EQ(addon->Catcher()->LockEvents(), kx::vbFalse); // the menu runs unlocked
    });
    const std::string file = LayoutFile();
    ui.User().RightClickHeader(*lv, 2);
    ui.Verify();
    EXPECT_EQ(items, Strings{"miFieldChooser=Field Chooser..."});
    EXPECT_EQ(model, (Strings{"Column1:1200:-1:2", "Column2:1300:0:1", "Renamed:1400:-1:3",
                              "Column4:1500:0:1", "Column5:1600:-1:1"}));
    EXPECT_EQ(LayoutFile(), file); // leaving the menu saves nothing
}

TEST_F(AddonAtRunTime, PopupTextsNameTheItemTheDialogAndItsButtons) {
    LoadTwoHidden();
    const struct {
        const char* sCaption;
        const char* sOk;
        const char* sCancel;
        Strings aSeen; // item, dialog caption, OK, Cancel
    } cases[] = {
        {"", "", "", {"Field Chooser...", "Field Chooser", "Ok", "Cancel"}},
        {"Columns", "", "", {"Columns", "Columns", "Ok", "Cancel"}},
        {"",
         "Apply",
         "Leave",
         {"Columns", "Field Chooser", "Apply", "Leave"}}, // the item keeps its last text
    };
    const std::vector<int32_t> order = DisplayOrder();
    const std::string file = LayoutFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sCaption);
        kx::LetProperty(addon, "PopupCaption", std::string(c.sCaption));
        kx::LetProperty(addon, "PopupOkButton", std::string(c.sOk));
        kx::LetProperty(addon, "PopupCancelButton", std::string(c.sCancel));
        Strings seen;
        ui.ExpectPopup([&](kx::forms::Menu& mn, ScriptedUser& user) {
            seen.push_back(mn.Items().at(0)->Caption());
            user.ChooseItem(mn, "miFieldChooser");
        });
        ui.ExpectModal("frmFieldChooser", [&](kx::forms::Form& frm, ScriptedUser& user) {
            auto& dlg = dynamic_cast<frmFieldChooser&>(frm);
            seen.insert(seen.end(), {dlg.Caption(), dlg.btOk->Caption(), dlg.btCancel->Caption()});
            user.Tick(*dlg.lvColumns, 1, false); // then thought better of it
            user.Click(*dlg.btCancel);
        });
        ui.User().RightClickHeader(*lv, 1);
        ui.Verify();
        EXPECT_EQ(seen, c.aSeen);
    }
    // Cancelling applies nothing and saves nothing.
    EXPECT_EQ(DisplayOrder(), order);
    EXPECT_EQ(LayoutFile(), file);
    EXPECT_TRUE(aSignals.empty());
}

// A right click on the header, from the notification entering the list's window to the
// layout file on disk.
TEST_F(AddonAtRunTime, RightClickStoryEndsInTheLayoutFile) {
    LoadTwoHidden();
    ASSERT_EQ(DisplayOrder(), (std::vector<int32_t>{4, 2, 1, 3, 5}));
    const int32_t handled = kx::listview::ListViewProbe::NotificationsHandled(*lv);
    Strings listed;
    int32_t handledWhileOpen = -1;
    ExpectChooser([&](frmFieldChooser& dlg, ScriptedUser& user) {
        for (const auto& item : *dlg.lvColumns->ListItems()) {
            listed.push_back(item->Text() + " " + item->Key() + (item->Checked() != 0 ? " x" : " -"));
        }
        handledWhileOpen = kx::listview::ListViewProbe::NotificationsHandled(*lv);
        user.Tick(*dlg.lvColumns, 2, false); // Column3 goes
        user.Click(*dlg.btOk);
    });
    ui.User().RightClickHeader(*lv, 3);
    ui.Verify();

    EXPECT_EQ(listed,
              (Strings{"Column1 ~1 x", "Column3 ~3 x", "Column5 ~5 x", "Column2 ~2 -", "Column4 ~4 -"}));
    // The list's own procedure has the notification only after the popup returned.
    EXPECT_EQ(handledWhileOpen, handled);
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*lv), handled + 1);
    // Column 3 is hidden: width 0, parked leftmost; the shown ones counted again from 1.
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{4, 3, 2, 1, 5}));
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1200, 0, 0, 0, 1600}));
    EXPECT_EQ(addon->HiddenCount(), 3);
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:0:1", "Column3:1400:0:1",
                                "Column4:1500:0:1", "Column5:1600:-1:2"}));
    EXPECT_EQ(aSignals, Strings{"FileKey"});
    EXPECT_EQ(LayoutFile(), LayoutBytes::Directory({{1, 2}}) +
                                LayoutBytes::Layout({{"K1", "Column1", 1, 1200, -1, 1, ""},
                                                     {"K2", "Column2", 2, 1300, 0, 1, ""},
                                                     {"K3", "Column3", 3, 1400, 0, 1, ""},
                                                     {"K4", "Column4", 4, 1500, 0, 1, ""},
                                                     {"K5", "Column5", 5, 1600, -1, 2, ""}}));
    EXPECT_EQ(addon->Catcher()->LockEvents(), kx::vbFalse);
}

TEST_F(AddonAtRunTime, ADragInFrontOfTheHiddenColumnsParksThemAgain) {
    LoadTwoHidden();
    const std::string file = LayoutFile();
    ui.User().DragHeader(*lv, 5, 1);
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{4, 2, 5, 1, 3}));
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:2", "Column2:1300:0:1", "Column3:1400:-1:3",
                                "Column4:1500:0:1", "Column5:1600:-1:1"}));
    EXPECT_EQ(LayoutFile(), file); // a drag changes the model in memory only
    EXPECT_EQ(addon->Catcher()->LockEvents(), kx::vbFalse);
}

TEST_F(AddonAtRunTime, ResizesReadWidthsAtTheStartAndTheEndAndKeepHiddenColumnsClosed) {
    LoadTwoHidden();
    auto probe = std::make_shared<Probe>([this] {
        kx::Variant first(int32_t{1});
        return std::to_string(addon->Columns()->Item(first)->Width()) + " " +
               std::to_string(static_cast<int>(lv->ColumnHeaders()->Item(2)->Width()));
    });
    kolvex::MSubclass::AttachMessage(*probe, lv->hwnd(), 78);

    // A hidden column's divider: back to 0 at every step.
    ui.User().DragDivider(*lv, 2, {300, 600});
    // A press on a header (a divider press is none) arms the next resize: a shown one
    // widened from 1200 to 1800 then has its width reach the model at the first step and at
    // the end.
    ui.User().ClickHeader(*lv, 3);
    ui.User().DragDivider(*lv, 1, {1500, 1650, 1800});
    // Another resize without a left button press between: only its end is read.
    lv->UserHeaderAction({kx::listview::EHeaderAction::haResizing, 1, 2000});
    lv->UserHeaderAction({kx::listview::EHeaderAction::haResized, 1, 2100});
    kolvex::MSubclass::DetachMessage(*probe, lv->hwnd(), 78);

    EXPECT_EQ(probe->aSeen, (Strings{"resizing 1200 0", "resizing 1200 0", "resized 1200 0",
                                     "down 1200 0", "resizing 1500 0", "resizing 1500 0", "resizing 1500 0",
                                     "resized 1800 0", "resizing 1800 0", "resized 2100 0"}));
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{2100, 0, 1400, 0, 1600}));
    EXPECT_EQ(Model(), (Strings{"Column1:2100:-1:1", "Column2:1300:0:1", "Column3:1400:-1:2",
                                "Column4:1500:0:1", "Column5:1600:-1:3"}));
}

TEST_F(AddonAtRunTime, LockedEventsReachOnlyTheList) {
    LoadTwoHidden();
    addon->Catcher()->SetLockEvents(kx::vbTrue);
    const int32_t handled = kx::listview::ListViewProbe::NotificationsHandled(*lv);
    ui.User().RightClickHeader(*lv, 1); // no popup
    ui.User().DragHeader(*lv, 5, 1);
    ui.User().DragDivider(*lv, 1, {1800});
    // Right click, down and drop, resizing and resized.
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*lv), handled + 5);
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{5, 4, 2, 1, 3})); // hidden ones not parked again
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:0:1", "Column3:1400:-1:2",
                                "Column4:1500:0:1", "Column5:1600:-1:3"}));
    ui.Verify();
}

TEST_F(AddonAtRunTime, AFailingReactionLeavesTheHeaderUnlocked) {
    LoadTwoHidden();
    std::vector<kolvex::CallbackFailure> failures;
    kolvex::CallbackFailureReporter before = kolvex::SetCallbackFailureReporter(
        [&](const kolvex::CallbackFailure& p_oFailure) { failures.push_back(p_oFailure); });
    // A width the model cannot hold: the resize reaction fails with an overflow.
    ui.User().DragDivider(*lv, 1, {3.0e9f});
    kolvex::SetCallbackFailureReporter(std::move(before));
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures[0].nNumber, kx::rteOverflow);
    EXPECT_EQ(addon->Catcher()->LockEvents(), kx::vbFalse);
    // The header still speaks.
    ui.ExpectPopup([](kx::forms::Menu&, ScriptedUser&) {});
    ui.User().RightClickHeader(*lv, 1);
    ui.Verify();
}

TEST_F(AddonAtRunTime, AReadOnlyLayoutFileAtTheFormsEndReachesTheHostAndLosesNothingElse) {
    LoadTwoHidden();
    ui.User().DragHeader(*lv, 5, 3); // something to save
    const std::string file = LayoutFile();
    kxtest::ReportedErrors reported;
    {
        kx::files::ScopedFileCalls readOnly(ReadOnly(LayoutPath().string()));
        Unload();
    }
    ASSERT_EQ(reported.aReports.size(), 1u);
    EXPECT_EQ(reported.aReports[0].sWhere, "closing QzListAddon1 on frmStored");
    EXPECT_EQ(reported.aReports[0].nNumber, kx::rtePermissionDenied);
    EXPECT_FALSE(m_oStored->GetForm()->IsLoaded());
    EXPECT_TRUE(addon->IsTerminated());
    EXPECT_EQ(LayoutFile(), file);
    // The model is still there, and a later KillMe of the host can save it.
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:2", "Column2:1300:0:1", "Column3:1400:-1:3",
                                "Column4:1500:0:1", "Column5:1600:-1:1"}));
    addon->KillMe();
    EXPECT_NE(LayoutFile(), file);
}

TEST_F(AddonAtRunTime, TheHostFormsRunModeAnswerDecidesTheCatcherAndTheStoredLayout) {
    std::optional<bool> answer;
    kxtest::RegisterRunModeForm(m_oLoader, answer);
    const struct {
        const char* sCase;
        EFormMode eMode;
        std::optional<bool> oAnswer;
        bool bRunMode;
    } cases[] = {
        {"at run time the form says design mode", EFormMode::fmRun, false, false},
        {"in the designer the form says run mode", EFormMode::fmDesign, true, true},
        {"the form's member fails at run time", EFormMode::fmRun, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sCase);
        answer = c.oAnswer;
        StoreLayout(TwoHidden());
        Load(Properties(1), c.eMode, "frmRunMode", "frmRunMode");
        EXPECT_EQ(addon->Catcher() != nullptr, c.bRunMode);
        EXPECT_EQ(DisplayOrder(),
                  c.bRunMode ? (std::vector<int32_t>{4, 2, 1, 3, 5}) : (std::vector<int32_t>{1, 2, 3, 4, 5}));
        Unload();
        m_oStored.reset();
    }
}

TEST_F(AddonAtRunTime, AStoreWithoutAKeyReadsZeroAndTheEndSavesUnderAFreshOne) {
    Load({{"ListName", "ListView1"}, {"IniFile", LayoutPath().string()}});
    EXPECT_EQ(addon->FileKey(), 0);
    EXPECT_EQ(addon->PathFromReg(), kx::vbFalse);
    EXPECT_FALSE(std::filesystem::exists(LayoutPath()));
    Unload();
    EXPECT_EQ(addon->FileKey(), 1);
    EXPECT_EQ(LayoutFile(), LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(FromList()));
}

TEST_F(AddonAtRunTime, WithoutItsListTheCatcherHooksNothingAndTheStoredModelStaysAsStored) {
    std::vector<LayoutEntry> stored = TwoHidden();
    stored[0].sText = "Stored1";
    StoreLayout(stored);
    nlohmann::json props = Properties(1);
    props["ListName"] = "ListView9";
    Load(props);
    ASSERT_TRUE(addon->Catcher());
    EXPECT_FALSE(addon->Catcher()->List());
    EXPECT_FALSE(addon->List());
    EXPECT_EQ(Model(), (Strings{"Stored1:1200:-1:1", "Column2:1300:0:1", "Column3:1400:-1:2",
                                "Column4:1500:0:1", "Column5:1600:-1:3"}));
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    ui.User().RightClickHeader(*lv, 1); // reaches only the list: no popup is expected
    ui.User().DragHeader(*lv, 5, 1);
    ui.Verify();
}

TEST_F(AddonAtRunTime, StoringAtRunTimeSavesThenUnhooksTheHeaderAndKeepsTheCatcher) {
    LoadTwoHidden();
    ui.User().DragHeader(*lv, 5, 3);
    kx::container::PropertyBag bag;
    addon->RaiseWriteProperties(bag);
    EXPECT_EQ(LayoutFile(), LayoutBytes::Directory({{1, 2}}) +
                                LayoutBytes::Layout({{"K1", "Column1", 1, 1200, -1, 2, ""},
                                                     {"K2", "Column2", 2, 1300, 0, 1, ""},
                                                     {"K3", "Column3", 3, 1400, -1, 3, ""},
                                                     {"K4", "Column4", 4, 1500, 0, 1, ""},
                                                     {"K5", "Column5", 5, 1600, -1, 1, ""}}));
    EXPECT_EQ(bag.ReadProperty("FileKey").ToLong(), 1);
    ASSERT_TRUE(addon->Catcher());
    EXPECT_FALSE(addon->List());
    ui.User().RightClickHeader(*lv, 1); // the header is no longer heard: no popup
    ui.Verify();
}

TEST_F(AddonAtRunTime, AReadOnlyLayoutFileWhenTheDesignerStoresTheFormIsReportedAndTheFormKeepsItsStore) {
    StoreLayout(TwoHidden(), 4);
    Load(Properties(4), EFormMode::fmDesign);
    addon->SetIniFile((Folder() / "Other.dat").string()); // another file: the key goes to 0
    ASSERT_EQ(addon->FileKey(), 0);
    kxtest::ReportedErrors reported;
    {
        kx::files::ScopedFileCalls readOnly(ReadOnly((Folder() / "Other.dat").string()));
        m_oStored->Save();
    }
    ASSERT_EQ(reported.aReports.size(), 1u);
    EXPECT_EQ(reported.aReports[0].nNumber, kx::rtePermissionDenied);
    // The form file still holds what it held for the add-on.
    const nlohmann::json stored = nlohmann::json::parse(std::ifstream(FormPath()));
    EXPECT_EQ(stored["controls"][1]["properties"], Properties(4));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Other.dat"));
}

// No header notification raises them on the systems the catcher knows; the add-on still
// answers them.
TEST_F(AddonAtRunTime, ListShowAndResizingDoNothingAndListDestroyedEndsTheAddon) {
    LoadTwoHidden();
    ui.User().DragHeader(*lv, 5, 3);
    const std::shared_ptr<kolvex::ColClickCatcher> catcher = addon->Catcher();
    kolvex::ColClickCatcher::Events* sink = catcher->EventSink();
    ASSERT_NE(sink, nullptr);
    const std::string file = LayoutFile();
    sink->ListShow();
    sink->Resizing();
    EXPECT_EQ(LayoutFile(), file);
    EXPECT_TRUE(aSignals.empty());
    sink->ListDestroyed();
    EXPECT_NE(LayoutFile(), file);
    EXPECT_EQ(aSignals, Strings{"FileKey"});
    EXPECT_FALSE(addon->Catcher());
    EXPECT_FALSE(addon->Columns());
    EXPECT_EQ(catcher->EventSink(), nullptr); // the add-on let go of it
}
