/*
 * Tests the automation-facing side of the message hooks: the plain ISubclass class, the GSubclass
 * object called by member name, and the descriptions published for the hook types. The first two
 * tests open a window, attach a handler, send message 78 and compare the answer, reaching members
 * through kx::CallMethod, LetProperty and GetProperty. The description tests need no window; they
 * take what HookTypeDescriptions returns and compare names, order, identifiers, help texts and
 * enum values with literals, so a member that is renamed, moved or reworded shows up here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HookFixture.h"
#include "hook/GSubclass.h"
#include "hook/HookTypes.h"
#include "hook/MSubclass.h"

using hooktest::Handler;
using hooktest::TestWindow;
using kolvex::GSubclass;

// A bare ISubclass starts as emrConsume and its WindowProc answers 0. Once it is attached, message
// 78 therefore gives 0; had the window's own procedure run, the answer would be 1078 and the log
// would hold "previous".
TEST(ISubclass, ClassStoresItsAnswerAndConsumesWithZero) {
    TestWindow w;
    auto plain = std::make_shared<kolvex::ISubclass>();
    EXPECT_EQ(plain->MsgResponse(), kolvex::emrConsume);
    kx::ObjectRef o = plain;
    // The value is written by name as a plain 32-bit number and must come back from the typed
    // getter as the enum value: 2 is emrPreprocess.
    kx::LetProperty(o, "MsgResponse", kx::Variant(int32_t{2}));
    EXPECT_EQ(plain->MsgResponse(), kolvex::emrPreprocess);
    EXPECT_EQ(kx::CallMethod(o, "WindowProc", {int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}}),
              kx::Variant(int32_t{0}));
    // Has to go back to emrConsume before the attachment: with emrPreprocess still set, the
    // window's own procedure would run first and the empty-log check below would fail.
    plain->SetMsgResponse(kolvex::emrConsume);
    GSubclass::AttachMessage(*plain, w.Hwnd(), 78);
    EXPECT_EQ(w.Send(78), 0);
    EXPECT_TRUE(hooktest::Log().empty());
    GSubclass::DetachMessage(*plain, w.Hwnd(), 78);
}

TEST(GSubclass, LateBoundMembersForwardToTheDispatcher) {
    TestWindow w;
    auto h = std::make_shared<Handler>("h", kolvex::emrConsume, 7);
    int32_t current = 0;
    intptr_t old = 0;
    // Both reads happen inside the dispatch of 78, where the current message and the old procedure
    // are those of this window. The handle passed is 0 and the call still works, giving 1000 + 5 =
    // 1005 for message 5.
    h->fnOnCall = [&](int32_t, int32_t) {
        current = kx::GetProperty(GSubclass::Global(), "CurrentMessage").ToLong();
        old = kx::CallMethod(GSubclass::Global(), "CallOldWindowProc",
                             {int32_t{0}, int32_t{5}, int32_t{0}, int32_t{0}})
                  .ToLong();
    };
    // Created as well as global: both serve the same routines.
    kx::ObjectRef created = std::make_shared<GSubclass>();
    // Attaches through the created object. The same attachment through the global one is refused
    // further down, which shows that both work on one set of registrations.
    kx::CallMethod(created, "AttachMessage", {kx::Variant(h), w.Hwnd(), int32_t{78}});
    EXPECT_EQ(w.Send(78), 7);
    EXPECT_EQ(current, 78);
    EXPECT_EQ(old, 1005);
    EXPECT_EQ(
        hooktest::ErrorOf([&] {
            kx::CallMethod(GSubclass::Global(), "AttachMessage", {kx::Variant(h), w.Hwnd(), int32_t{78}});
        }),
        -2147208422);
    EXPECT_EQ(hooktest::ErrorOf([&] {
                  // A null handler is refused before the window's counter is raised: the two
                  // detachments below are enough to unhook the window, which they would not be if
                  // this call had counted.
                  kx::CallMethod(created, "AttachMessage", {kx::Variant(nullptr), w.Hwnd(), int32_t{78}});
              }),
              kx::rteObjectNotSet);
    // Two detachments answer one successful attachment, because the refused second one counted as
    // a call too. The counter goes from 2 to 1, which keeps the hook, and then the window gets its
    // own procedure back.
    kx::CallMethod(created, "DetachMessage", {kx::Variant(h), w.Hwnd(), int32_t{78}});
    kx::CallMethod(created, "DetachMessage", {kx::Variant(h), w.Hwnd(), int32_t{78}});
    EXPECT_EQ(w.Proc(), hooktest::PreviousProcValue());
}

TEST(HookTypes, DescriptionsCarryIdentifiersAndHelpTexts) {
    const std::vector<kx::TypeDescription> types = kolvex::HookTypeDescriptions();
    std::vector<std::string> names;
    std::set<std::string> guids;
    for (const kx::TypeDescription& t : types) {
        names.push_back(t.sName);
        // Class and interface identifiers share one set, so a value used twice fails even when one
        // type has it as its class and another as its interface. A type may lack either, and an
        // empty one is skipped.
        for (const std::string& g : {t.sClsid, t.sIid}) {
            if (!g.empty()) {
                // 38 characters is the length of a GUID in braces: 32 hex digits, 4 hyphens and 2
                // braces.
                EXPECT_EQ(g.size(), 38u) << g;
                EXPECT_TRUE(guids.insert(g).second) << g;
            }
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ISubclass", "GSubclass", "EMsgResponse", "CTimer",
                                               "EErrorTimer", "ColClickCatcher"}));
    // Six types could carry up to 12 identifiers; exactly 8 are filled in, so one that is dropped
    // or added must be reflected here.
    EXPECT_EQ(guids.size(), 8u);

    kx::TypeLibraryDescription lib;
    lib.aTypes = types;
    // Find gives a null pointer for an unknown name, so the test stops here before the pointer is
    // used.
    const kx::TypeDescription* global = lib.Find("GSubclass");
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(global->bAppObject);
    EXPECT_TRUE(global->bCreatable);
    EXPECT_EQ(
        global->pMembers->Find("CallOldWindowProc")->sHelp,
        "Calls the window procedure for this handle which was installed before you added the subclass.");
    const kx::TypeDescription* timer = lib.Find("CTimer");
    EXPECT_TRUE(timer->pMembers->Find("PulseTimer")->bHidden);
    EXPECT_EQ(timer->aEvents.at(0).sHelp, "Raised when the timer fires.");
    EXPECT_EQ(lib.Find("EErrorTimer")->aValues.at(2).nValue, 13652);
    // The catcher's events in the order its holder's event interface lists them.
    std::vector<std::string> events;
    for (const kx::EventDescription& e : lib.Find("ColClickCatcher")->aEvents) {
        events.push_back(e.sName);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"ColumnRightClick", "ColumnResize", "LeftMouseDown",
                                                "ListShow", "ColumnDroped", "ListDestroyed", "Resizing"}));
    EXPECT_FALSE(lib.Find("ColClickCatcher")->bCreatable);
    EXPECT_EQ(lib.Find("EMsgResponse")->aValues.at(2).sName, "emrPreprocess");
    // Searches for fragments only: the help texts must reach the printed listing, while the layout
    // around them stays free to change.
    const std::string listing = lib.Print();
    EXPECT_NE(
        listing.find("Get/set how you will respond to a message.  Raised whenever a message is encountered."),
        std::string::npos);
    EXPECT_NE(
        listing.find("Gets/sets the interval at which the timer fires.  Set to zero to stop the timer."),
        std::string::npos);
}

// The published members in their order, each with the help text the type library carries.
TEST(HookTypes, PublicMembersComeInOrderWithTheirHelpTexts) {
    using Members = std::vector<std::pair<std::string, std::string>>;
    // The texts are compared character for character, so the double spaces between sentences are
    // part of what is expected.
    const struct {
        const char* sType;
        Members aMembers;
    } cases[] = {
        {"ISubclass",
         {{"MsgResponse",
           "Get/set how you will respond to a message.  Raised whenever a message is encountered.  "
           "Call the CurrentMessage property to determine what message you are currently "
           "responding to."},
          {"WindowProc", "Raised whenever a message you have subclassed is sent."}}},
        {"GSubclass",
         {{"AttachMessage", "Start subclassing for a particular message."},
          {"DetachMessage", "Stop subclassing for a particular message."},
          {"CurrentMessage",
           "Returns the message currently being worked on.  Only valid in the MsgResponse and "
           "WindowProc items of your implemented interface."},
          {"CallOldWindowProc",
           "Calls the window procedure for this handle which was installed before you added the subclass."}}},
        {"CTimer",
         {{"Item", "Gets/sets a piece of additional data to store with the timer."},
          {"Interval", "Gets/sets the interval at which the timer fires.  Set to zero to stop the timer."},
          {"PulseTimer", ""}}},
    };
    kx::TypeLibraryDescription lib;
    lib.aTypes = kolvex::HookTypeDescriptions();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sType);
        const kx::TypeDescription* type = lib.Find(c.sType);
        ASSERT_NE(type, nullptr);
        Members members;
        // Entries are collected in the order the type holds them. Comparing whole vectors then
        // catches a missing, extra or swapped member as well as a changed text.
        for (const kx::MemberEntry& e : type->pMembers->Entries()) {
            members.emplace_back(e.sName, e.sHelp);
        }
        EXPECT_EQ(members, c.aMembers);
    }
    // For this type only the names and their order are held fixed, not the help texts.
    std::vector<std::string> catcher;
    for (const kx::MemberEntry& e : lib.Find("ColClickCatcher")->pMembers->Entries()) {
        catcher.push_back(e.sName);
    }
    EXPECT_EQ(catcher, (std::vector<std::string>{"LockEvents", "ListContrl", "DetachMessages"}));

    using Values = std::vector<std::pair<std::string, int32_t>>;
    // Each element spells out its pair type because a loop over a braced list needs elements of
    // one known type; bare nested braces would not compile.
    for (const auto& [name, values] :
         {std::pair<const char*, Values>{"EMsgResponse",
                                         {{"emrConsume", 0}, {"emrPostProcess", 1}, {"emrPreprocess", 2}}},
          std::pair<const char*, Values>{
              "EErrorTimer",
              {{"eeBaseTimer", 13650}, {"eeTooManyTimers", 13651}, {"eeCantCreateTimer", 13652}}}}) {
        Values got;
        for (const auto& v : lib.Find(name)->aValues) {
            got.emplace_back(v.sName, v.nValue);
        }
        EXPECT_EQ(got, values) << name;
    }
}
