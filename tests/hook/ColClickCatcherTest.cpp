#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HookFixture.h"
#include "hook/ColClickCatcher.h"
#include "hook/MSubclass.h"
#include "model/Registry.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListViewProbe.h>
#include <kolvex/window/Window.h>

using kolvex::ColClickCatcher;
using kx::listview::EHeaderAction;
using kx::listview::HeaderAction;
using kx::listview::ListView;

namespace {

// The top bit is set, so the root is negative as an int32_t; hence the unsigned literal and the
// cast.
constexpr int32_t kMachine = static_cast<int32_t>(0x80000002u);
constexpr const char* kComCtl = "Microsoft Windows Common Controls 6.0";

// Writes down every event it hears, in order.
class Recorder : public ColClickCatcher::Events {
public:
    void ColumnRightClick() override { aEvents.emplace_back("RightClick"); }
    void ColumnResize(kx::VBool& p_bResizing) override {
        // The text is taken before the value is overwritten below. Anything other than vbTrue is
        // noted as false.
        aEvents.emplace_back(p_bResizing == kx::vbTrue ? "Resize(true)" : "Resize(false)");
        p_bResizing = 7; // the catcher does not read it back
    }
    void LeftMouseDown() override { aEvents.emplace_back("LeftDown"); }
    void ListShow() override { aEvents.emplace_back("ListShow"); }
    void ColumnDroped() override { aEvents.emplace_back("Droped"); }
    void ListDestroyed() override { aEvents.emplace_back("ListDestroyed"); }
    void Resizing() override { aEvents.emplace_back("Resizing"); }
    std::vector<std::string> aEvents;
};

class ColClickCatcherTest : public ::testing::Test {
protected:
    ColClickCatcherTest() {
        m_oList = std::make_shared<ListView>();
        // Three columns, because the actions in DoEveryAction name columns 1 to 3.
        for (int i = 1; i <= 3; ++i) {
            m_oList->ColumnHeaders()->Add(0, "", "C" + std::to_string(i), 1200.0f);
        }
    }
    // The reported version is not part of the fixture and would otherwise reach the next test.
    ~ColClickCatcherTest() override { kx::window::ResetReportedVersion(); }

    // The operating system and the common controls the next catcher finds.
    void Play(uint32_t p_nMajor, uint32_t p_nMinor, std::optional<std::string> p_sComCtl) {
        kx::window::OsVersion v;
        v.nMajor = p_nMajor;
        v.nMinor = p_nMinor;
        kx::window::SetReportedVersion(v);
        // The version is set above this early return, since cases with the same text may differ in
        // version. m_bPlayed is needed for the first call: m_sComCtl starts as nullopt and would
        // match a nullopt argument before the key was ever deleted.
        if (m_bPlayed && p_sComCtl == m_sComCtl) {
            return; // the store's writes are slow; cases come grouped
        }
        m_bPlayed = true;
        m_sComCtl = p_sComCtl;
        kolvex::Registry reg;
        // Deleted first, so that nullopt leaves no description at all, even after a case that
        // stored one.
        reg.DeleteKey(kMachine, ColClickCatcher::kComCtlTypeLibKey);
        if (p_sComCtl) {
            // A failed assertion leaves only Play, not the test that called it.
            ASSERT_TRUE(reg.UpdateKey(kMachine, ColClickCatcher::kComCtlTypeLibKey, "", *p_sComCtl));
        }
    }

    // A catcher on the list for that version and service pack (nullptr: no description
    // stored), with no events heard yet.
    std::shared_ptr<ColClickCatcher> HookedCatcher(uint32_t p_nMajor, uint32_t p_nMinor,
                                                   const char* p_sServicePack) {
        // The service pack text is appended as it stands, so it brings its own leading space: "
        // (SP3)" gives level 3. An empty text gives the bare description and level 0, nullptr
        // gives level -1.
        Play(p_nMajor, p_nMinor,
             p_sServicePack ? std::optional<std::string>(kComCtl + std::string(p_sServicePack))
                            : std::nullopt);
        auto catcher = NewCatcher();
        catcher->SetListContrl(m_oList);
        // The recorder is shared by all cases of a test, so events of an earlier case or of the
        // attaching are dropped here.
        m_oEvents.aEvents.clear();
        return catcher;
    }

    std::shared_ptr<ColClickCatcher> NewCatcher() {
        auto c = std::make_shared<ColClickCatcher>();
        c->SetEventSink(&m_oEvents);
        return c;
    }

    // The five user actions a header reports.
    void DoEveryAction() const {
        // The order matches kAllFive. A haResizing action arrives as ColumnResize with vbTrue and
        // haResized as ColumnResize with vbFalse; the separate Resizing event is not raised by
        // either.
        m_oList->UserHeaderAction({EHeaderAction::haRightClick, 1});
        m_oList->UserHeaderAction({EHeaderAction::haLeftDown, 2});
        m_oList->UserHeaderAction({EHeaderAction::haResizing, 2, 1500.0f});
        m_oList->UserHeaderAction({EHeaderAction::haResized, 2, 1600.0f});
        m_oList->UserHeaderAction({EHeaderAction::haDropped, 3, 0.0f, 1});
    }
    intptr_t Notify(intptr_t p_nLParam, uint32_t p_nMsg = 78) const {
        // The message goes through the window's procedure, so a hook in place gets it before the
        // list does.
        return kx::window::SendMessage(m_oList->hwnd(), p_nMsg, 0, p_nLParam);
    }
    intptr_t ProcOf(const ListView& p_oList) const {
        // Tells whether a list is hooked: it equals SubclassProcValue while the hook is in, and
        // the list's own procedure before and after.
        return kx::window::GetWindowLong(p_oList.hwnd(), kx::window::GWL_WNDPROC);
    }

    kxtest::TempRegistry m_oRegistry;
    bool m_bPlayed = false;
    std::optional<std::string> m_sComCtl;
    std::shared_ptr<ListView> m_oList;
    Recorder m_oEvents;
};

const std::vector<std::string> kAllFive{"RightClick", "LeftDown", "Resize(true)", "Resize(false)", "Droped"};

} // namespace

TEST_F(ColClickCatcherTest, LevelComesFromTheTypeLibraryDescriptionComparedExactly) {
    // Five texts have a level from 0 to 4. The rest give -1: an unlisted service pack, other
    // letter case, a trailing blank or no value.
    const struct {
        std::optional<std::string> sText;
        int32_t nLevel;
    } cases[] = {
        {std::string(kComCtl), 0},
        {std::string(kComCtl) + " (SP1)", 1},
        {std::string(kComCtl) + " (SP2)", 2},
        {std::string(kComCtl) + " (SP3)", 3},
        {std::string(kComCtl) + " (SP4)", 4},
        {std::string(kComCtl) + " (SP5)", -1},
        {std::string(kComCtl) + " (sp4)", -1},
        {std::string(kComCtl) + " (SP4) ", -1},
        {std::string("microsoft windows common controls 6.0"), -1},
        {std::string(), -1},
        {std::nullopt, -1},
    };
    for (const auto& c : cases) {
        Play(6, 1, c.sText);
        EXPECT_EQ(ColClickCatcher::GetCommonControlsLevel(), c.nLevel) << c.sText.value_or("<none>");
        // The static function and a new catcher are both asked, since they have to agree on the
        // same registry state.
        EXPECT_EQ(NewCatcher()->ComCtlLevel(), c.nLevel);
    }
}

// The description is the default value of the common controls' type library key of the
// machine; the same key of the user, or a named value, is not looked at.
TEST_F(ColClickCatcherTest, LevelIsReadFromTheMachinesTypeLibraryKeyDefaultValue) {
    constexpr int32_t kUser = static_cast<int32_t>(0x80000001u);
    // Spelled out instead of taken from kComCtlTypeLibKey, so a changed constant makes this test
    // fail.
    const std::string key = R"(SOFTWARE\Classes\TypeLib\{831FDD16-0C5C-11D2-A9FC-0000F8754DA1}\2.0)";
    const std::string text = std::string(kComCtl) + " (SP3)";
    const struct {
        int32_t nRoot;
        const char* sValueName;
        int32_t nLevel;
    } cases[] = {
        {kMachine, "", 3},
        {kMachine, "Description", -1},
        {kUser, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nRoot) + " '" + c.sValueName + "'");
        kolvex::Registry reg;
        // Both roots are cleared for each case. Without that, the default value written by the
        // first case would still be there in the second and give 3 instead of -1.
        reg.DeleteKey(kMachine, key);
        reg.DeleteKey(kUser, key);
        ASSERT_TRUE(reg.UpdateKey(c.nRoot, key, c.sValueName, text));
        EXPECT_EQ(ColClickCatcher::GetCommonControlsLevel(), c.nLevel);
    }
}

TEST_F(ColClickCatcherTest, FamilyComesFromTheVersionWithASignedMajorComparison) {
    // The cases follow one rule: a signed major of 5 or more gives family 5; below that, minor 10
    // gives family 10 and the other minors here give 4. 0xFFFFFFFF reads as -1 and so lands in
    // family 4, where an unsigned comparison would give 5.
    const struct {
        uint32_t nMajor, nMinor;
        int32_t nFamily;
    } cases[] = {
        {6, 1, 5},           {5, 0, 5},  {10, 0, 5},  {4, 10, 10},
        {4, 0, 4},           {4, 90, 4}, {3, 10, 10}, {0x80000000u, 10, 10},
        {0xFFFFFFFFu, 0, 4},
    };
    for (const auto& c : cases) {
        Play(c.nMajor, c.nMinor, std::nullopt);
        EXPECT_EQ(ColClickCatcher::GetOSFamily(), c.nFamily) << c.nMajor << "." << c.nMinor;
        EXPECT_EQ(NewCatcher()->OSFamily(), c.nFamily);
    }
    kx::window::ResetReportedVersion();
    EXPECT_EQ(ColClickCatcher::GetOSFamily(), 5); // what this run time reports unless told
}

// The address table: each family and level raises exactly its own entries.
TEST_F(ColClickCatcherTest, AddressesRaiseWhatTheirFamilyAndLevelsTableSays) {
    const struct {
        uint32_t nMajor, nMinor;
        const char* sServicePack; // nullptr: no description stored
        intptr_t nLParam;
        const char* sEvent; // "" for nothing
    } cases[] = {
        {5, 0, nullptr, 1244512, "RightClick"},
        {5, 0, nullptr, 1243904, "Resize(true)"},
        {5, 0, nullptr, 1243936, "Resize(false)"},
        {5, 0, nullptr, 1242972, "Droped"},
        {5, 0, nullptr, 1244420, "LeftDown"},
        {5, 0, nullptr, 1244648, ""}, // family 4's right click
        {6, 1, " (SP1)", 0x0012FD60, "RightClick"},
        {4, 0, " (SP3)", 0x0012FDE8, "RightClick"},
        {4, 0, " (SP3)", 0x0012F968, "Resize(true)"},
        {4, 0, " (SP3)", 0x0012FD24, "Resize(false)"},
        {4, 0, " (SP3)", 0x0012FC24, "Droped"},
        {4, 0, " (SP3)", 0x0012FD8C, "LeftDown"},
        {4, 0, " (SP3)", 0x0012FD1C, ""}, // level 4's
        {4, 90, " (SP4)", 0x0012FDE8, "RightClick"},
        {4, 90, " (SP4)", 0x0012F968, "Resize(true)"},
        {4, 90, " (SP4)", 0x0012FD1C, "Resize(false)"},
        {4, 90, " (SP4)", 0x0012FC1C, "Droped"},
        {4, 90, " (SP4)", 0x0012FD8C, "LeftDown"},
        {4, 90, " (SP4)", 0x0012FD24, ""}, // level 3's
        {4, 0, " (SP2)", 0x0012FDE8, ""},
        {4, 0, "", 0x0012FD8C, ""},
        {4, 0, nullptr, 0x0012FDE8, ""},
        {4, 10, nullptr, 6552400, "RightClick"},
        {4, 10, " (SP4)", 6548648, "Resize(true)"},
        {4, 10, nullptr, 6552332, "Resize(false)"},
        {4, 10, nullptr, 6551656, "LeftDown"},
        {4, 10, nullptr, 0x0012F75C, ""},
        {4, 10, nullptr, 0, ""},
        {6, 1, nullptr, -1, ""},
    };
    for (const auto& c : cases) {
        auto catcher = HookedCatcher(c.nMajor, c.nMinor, c.sServicePack);
        const int32_t handled = kx::listview::ListViewProbe::NotificationsHandled(*m_oList);
        EXPECT_EQ(Notify(c.nLParam), 0);
        const std::vector<std::string> expected =
            *c.sEvent ? std::vector<std::string>{c.sEvent} : std::vector<std::string>{};
        EXPECT_EQ(m_oEvents.aEvents, expected) << c.nMajor << "." << c.nMinor << " " << c.nLParam;
        // Raw addresses are no record of this run time: the list itself ignores them.
        EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*m_oList), handled);
    }
}

// This run time's own records raise what the table raises for the same actions.
TEST_F(ColClickCatcherTest, RunTimeRecordsKeepTheTablesGaps) {
    const struct {
        uint32_t nMajor, nMinor;
        const char* sServicePack;
        std::vector<std::string> aEvents;
    } cases[] = {
        {6, 1, nullptr, kAllFive},
        {5, 0, " (SP2)", kAllFive},
        {4, 10, nullptr, {"RightClick", "LeftDown", "Resize(true)", "Resize(false)"}},
        {4, 0, " (SP3)", kAllFive},
        {4, 90, " (SP4)", kAllFive},
        {4, 0, " (SP2)", {}},
        {4, 0, "", {}},
        {4, 0, nullptr, {}},
    };
    for (const auto& c : cases) {
        auto catcher = HookedCatcher(c.nMajor, c.nMinor, c.sServicePack);
        const int32_t handled = kx::listview::ListViewProbe::NotificationsHandled(*m_oList);
        DoEveryAction();
        EXPECT_EQ(m_oEvents.aEvents, c.aEvents) << c.nMajor << "." << c.nMinor;
        // The list always has its turn.
        EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*m_oList), handled + 5);
    }
}

TEST_F(ColClickCatcherTest, LockedOrOtherMessagesRaiseNothingAndTheListStillAnswers) {
    auto catcher = NewCatcher();
    catcher->SetListContrl(m_oList);
    EXPECT_EQ(catcher->MsgResponse(), kolvex::emrPostProcess);
    catcher->SetMsgResponse(kolvex::emrConsume);
    EXPECT_EQ(catcher->MsgResponse(), kolvex::emrPostProcess);

    catcher->SetLockEvents(kx::vbTrue);
    DoEveryAction();
    EXPECT_EQ(Notify(1244512), 0);
    EXPECT_TRUE(m_oEvents.aEvents.empty());
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*m_oList), 5);
    EXPECT_EQ(kx::listview::ListViewProbe::LastNotification(*m_oList), EHeaderAction::haDropped);

    catcher->SetLockEvents(kx::vbFalse);
    EXPECT_EQ(Notify(1244512, 77), 0);
    EXPECT_EQ(catcher->WindowProc(m_oList->hwnd(), 79, 0, 1244512), 0);
    EXPECT_TRUE(m_oEvents.aEvents.empty());
    EXPECT_EQ(catcher->WindowProc(0, 78, 5, 1244512), 0); // window and wParam are not looked at
    EXPECT_EQ(m_oEvents.aEvents, std::vector<std::string>{"RightClick"});
}

TEST_F(ColClickCatcherTest, NoListOrNoWindowHooksNothingAndReportsNothing) {
    // Set up before the first call, so that a report from any of the attaches or detaches below
    // would be caught.
    hooktest::FailureCatcher failures;
    auto catcher = NewCatcher();
    catcher->SetListContrl(nullptr);
    catcher->DetachMessages();
    // An object without a window, and a list whose window has gone.
    catcher->SetListContrl(std::make_shared<kolvex::ISubclass>());
    auto gone = std::make_shared<ListView>();
    // The object outlives its window here, so the catcher is given a list that exists but has
    // nothing to hook.
    kx::window::DestroyWindow(gone->hwnd());
    catcher->SetListContrl(gone);
    catcher->DetachMessages();
    EXPECT_TRUE(failures.aFailures.empty());
    // These actions go to m_oList, which this catcher was never given.
    DoEveryAction();
    EXPECT_TRUE(m_oEvents.aEvents.empty());
}

TEST_F(ColClickCatcherTest, TheSameListTwiceRaisesOnceAndTakesTwoDetachesToUnhook) {
    const intptr_t own = ProcOf(*m_oList);
    auto catcher = NewCatcher();
    catcher->SetListContrl(m_oList);
    catcher->SetListContrl(m_oList); // refused by the dispatcher, silently
    m_oList->UserHeaderAction({EHeaderAction::haRightClick, 1});
    EXPECT_EQ(m_oEvents.aEvents, std::vector<std::string>{"RightClick"});

    catcher->DetachMessages();
    EXPECT_EQ(ProcOf(*m_oList), hooktest::SubclassProcValue()); // still hooked, passing everything on
    m_oList->UserHeaderAction({EHeaderAction::haRightClick, 1});
    EXPECT_EQ(m_oEvents.aEvents.size(), 1u);
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*m_oList), 2);
    catcher->DetachMessages();
    EXPECT_EQ(ProcOf(*m_oList), own);
    EXPECT_EQ(catcher->List(), m_oList); // kept
}

TEST_F(ColClickCatcherTest, AnotherListUnhooksTheFirstAndTheEndUnhooksTheLast) {
    const intptr_t firstOwn = ProcOf(*m_oList);
    auto second = std::make_shared<ListView>();
    second->ColumnHeaders()->Add(0, "", "X");
    const intptr_t secondOwn = ProcOf(*second);
    // Name of the window property with the dispatcher's count for message 78: the window handle,
    // then #78C. A handle of 5 would give 5#78C.
    const std::string count = std::to_string(m_oList->hwnd()) + "#78C";
    {
        auto catcher = NewCatcher();
        catcher->SetListContrl(m_oList);
        catcher->SetListContrl(m_oList); // counted twice by the dispatcher
        // Changing the list undoes both counted attaches at once, whereas one DetachMessages call
        // takes back just one.
        catcher->SetListContrl(second);
        EXPECT_EQ(ProcOf(*m_oList), firstOwn);
        EXPECT_EQ(kx::window::GetProp(m_oList->hwnd(), count), 0);
        EXPECT_EQ(kx::window::GetProp(m_oList->hwnd(), "C" + std::to_string(m_oList->hwnd())), 0);
        // Aimed at the first list, which must no longer reach the catcher.
        DoEveryAction();
        EXPECT_TRUE(m_oEvents.aEvents.empty());
        second->UserHeaderAction({EHeaderAction::haRightClick, 1});
        EXPECT_EQ(m_oEvents.aEvents, std::vector<std::string>{"RightClick"});
        EXPECT_EQ(ProcOf(*second), hooktest::SubclassProcValue());
    }
    // The catcher ended with the block, and its end alone has unhooked the second list and cleared
    // its count.
    EXPECT_EQ(ProcOf(*second), secondOwn);
    EXPECT_EQ(kx::window::GetProp(second->hwnd(), std::to_string(second->hwnd()) + "#78C"), 0);
}

TEST_F(ColClickCatcherTest, AnotherHandlersHookOnTheSameListSurvivesTheSwitch) {
    auto other = std::make_shared<hooktest::Handler>("other", kolvex::emrPostProcess);
    // Attached before the catcher, so two handlers share message 78 on one window, and the
    // catcher's leaving must not take the hook away from this one.
    kolvex::MSubclass::AttachMessage(*other, m_oList->hwnd(), 78);
    auto catcher = NewCatcher();
    catcher->SetListContrl(m_oList);
    catcher->SetListContrl(nullptr);
    // The log is not part of the fixture; clearing it leaves just what is heard after the switch.
    hooktest::Log().clear();
    m_oList->UserHeaderAction({EHeaderAction::haRightClick, 1});
    EXPECT_EQ(hooktest::Log(), std::vector<std::string>{"other"});
    EXPECT_TRUE(m_oEvents.aEvents.empty());
    kolvex::MSubclass::DetachMessage(*other, m_oList->hwnd(), 78);
}

TEST_F(ColClickCatcherTest, LateBoundMembers) {
    auto catcher = NewCatcher();
    kx::ObjectRef o = catcher;
    kx::SetProperty(o, "ListContrl", kx::Variant(m_oList));
    // Late binding shows the flag as a Boolean Variant, while the typed getter below returns
    // vbTrue.
    EXPECT_EQ(kx::GetProperty(o, "LockEvents"), kx::Variant(false));
    kx::LetProperty(o, "LockEvents", kx::Variant(true));
    EXPECT_EQ(catcher->LockEvents(), kx::vbTrue);
    m_oList->UserHeaderAction({EHeaderAction::haRightClick, 1});
    EXPECT_TRUE(m_oEvents.aEvents.empty());
    kx::LetProperty(o, "LockEvents", kx::Variant(false));
    m_oList->UserHeaderAction({EHeaderAction::haRightClick, 1});
    kx::CallMethod(o, "DetachMessages");
    m_oList->UserHeaderAction({EHeaderAction::haRightClick, 1});
    // Of the three right clicks the first fell under the lock and the third came after the detach,
    // so one is left.
    EXPECT_EQ(m_oEvents.aEvents, std::vector<std::string>{"RightClick"});
    // By name the list can be set but not read; typed code gets it from List().
    EXPECT_EQ(hooktest::ErrorOf([&] { kx::GetProperty(o, "ListContrl"); }), kx::rteNoSuchMember);
}
