#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "HookFixture.h"
#include "hook/HandlerTable.h"
#include "hook/MSubclass.h"
#include <kolvex/forms/ErrorReporter.h>

using hooktest::Handler;
using hooktest::Log;
using hooktest::TestWindow;
using kolvex::MSubclass;
using Strings = std::vector<std::string>;

namespace {

constexpr uint32_t kMsg = 78;

std::string H(int32_t p_nHwnd) {
    return std::to_string(p_nHwnd);
}

} // namespace

// The decimal handle names the previous procedure, "C" before it the call counter, "#78C" after it
// the number of handlers for message 78, and "#78#1" the id of the first of them; entries are
// numbered from 1. Negative handles and messages keep their minus sign.
TEST(MSubclassStore, PropertiesCarryTheSignedDecimalNames) {
    struct Case {
        int32_t nHandle;
        int32_t nMsg;
        const char* sWindow;
        const char* sCounter;
        const char* sCount;
        const char* sEntry;
    };
    const Case cases[] = {
        {1234, 78, "1234", "C1234", "1234#78C", "1234#78#1"},
        {-1234, 78, "-1234", "C-1234", "-1234#78C", "-1234#78#1"},
        {4321, -2, "4321", "C4321", "4321#-2C", "4321#-2#1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWindow);
        TestWindow w({.nHandle = c.nHandle});
        // The property names in the table are literals, so the window must really have been given
        // the requested handle for the checks below to mean anything.
        ASSERT_EQ(w.Hwnd(), c.nHandle);
        Handler h("h");
        MSubclass::AttachMessage(h, w.Hwnd(), c.nMsg);
        EXPECT_EQ(w.Prop(c.sWindow), hooktest::PreviousProcValue());
        EXPECT_EQ(w.Prop(c.sCounter), 1);
        EXPECT_EQ(w.Prop(c.sCount), 1);
        EXPECT_EQ(w.Prop(c.sEntry), h.HandlerId());
        EXPECT_EQ(w.Proc(), hooktest::SubclassProcValue());
        MSubclass::DetachMessage(h, w.Hwnd(), c.nMsg);
        EXPECT_EQ(w.Proc(), hooktest::PreviousProcValue());
        // A property that has been removed reads 0, the same as one that was never set.
        EXPECT_EQ(w.Prop(c.sWindow), 0);
        EXPECT_EQ(w.Prop(c.sCounter), 0);
        EXPECT_EQ(w.Prop(c.sEntry), 0);
    }
}

// The longest names (both numbers at their extremes) and numbers of every width still meet
// the stored registrations when a message is dispatched.
TEST(MSubclassDispatch, ExtremeHandlesAndMessagesReachTheirHandlers) {
    // INT32_MIN takes 11 characters, so the longest entry name here has 11 + 1 + 11 + 2 = 25, as
    // in "-2147483648#-2147483648#2". The other values change the number of digits, such as 9 to
    // 10 and 99 to 100.
    const int32_t handles[] = {INT32_MIN, INT32_MAX, -7, 1, 99, 100, 123456789};
    const int32_t messages[] = {0, 9, 10, 78, 100, -1, INT32_MIN, INT32_MAX};
    for (int32_t hwnd : handles) {
        TestWindow w({.nHandle = hwnd});
        ASSERT_EQ(w.Hwnd(), hwnd);
        for (int32_t msg : messages) {
            SCOPED_TRACE(H(hwnd) + "#" + std::to_string(msg));
            Handler a("a"), b("b", kolvex::emrConsume, 9);
            MSubclass::AttachMessage(a, hwnd, msg);
            MSubclass::AttachMessage(b, hwnd, msg);
            EXPECT_EQ(w.Prop(H(hwnd) + "#" + std::to_string(msg) + "#2"), b.HandlerId());
            Log().clear();
            // A window message is unsigned while the stored names are signed: -1 is sent as
            // 0xFFFFFFFF and must still find the entries stored under "#-1".
            EXPECT_EQ(w.Send(static_cast<uint32_t>(msg)), 9);
            EXPECT_EQ(Log(), (Strings{"a", "b"}));
            // Both are detached before the next message, so each round starts with an unhooked
            // window and with its counter back at 0.
            MSubclass::DetachMessage(a, hwnd, msg);
            MSubclass::DetachMessage(b, hwnd, msg);
        }
    }
}

// A lone handler is first and last at once, so its answer is read on both sides of its call. Its
// result is 7 and the previous procedure's is 1078, and whichever runs later gives the result:
// emrPostProcess drops the 7, emrPreprocess drops the 1078.
TEST(MSubclassDispatch, OneHandlerAnswersDecideAroundThePreviousProcedure) {
    struct Case {
        kolvex::EMsgResponse eResponse;
        Strings aOrder;
        intptr_t nResult;
    };
    const Case cases[] = {
        {kolvex::emrConsume, {"h"}, 7},
        {kolvex::emrPostProcess, {"h", "previous"}, 1000 + kMsg},
        {kolvex::emrPreprocess, {"previous", "h"}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.eResponse));
        TestWindow w;
        Handler h("h", c.eResponse, 7);
        MSubclass::AttachMessage(h, w.Hwnd(), kMsg);
        EXPECT_EQ(w.Send(kMsg), c.nResult);
        EXPECT_EQ(Log(), c.aOrder);
        EXPECT_EQ(h.nResponseReads, 2); // before and after its WindowProc
        MSubclass::DetachMessage(h, w.Hwnd(), kMsg);
    }
}

// The hook covers the whole window, so message 79 enters the dispatcher as well. It has no list
// there and goes on to the previous procedure: 1000 + 79 = 1079, and the handler for 78 is not
// called.
TEST(MSubclassDispatch, MessageWithoutHandlersReachesThePreviousProcedureUnchanged) {
    TestWindow w;
    Handler h("h", kolvex::emrConsume, 7);
    MSubclass::AttachMessage(h, w.Hwnd(), kMsg);
    EXPECT_EQ(w.Send(79), 1079);
    EXPECT_EQ(Log(), Strings{"previous"});
    MSubclass::DetachMessage(h, w.Hwnd(), kMsg);
}

// The answer is emrConsume when read before the call and emrPostProcess when read after it. The
// later reading decides whether the previous procedure follows, so 1078 replaces the handler's 7.
TEST(MSubclassDispatch, AnswerChangedInsideWindowProcDecidesThePostProcessing) {
    TestWindow w;
    Handler h("h", kolvex::emrConsume, 7);
    h.fnOnCall = [&h](int32_t, int32_t) { h.SetMsgResponse(kolvex::emrPostProcess); };
    MSubclass::AttachMessage(h, w.Hwnd(), kMsg);
    EXPECT_EQ(w.Send(kMsg), 1000 + kMsg);
    EXPECT_EQ(Log(), (Strings{"h", "previous"}));
    MSubclass::DetachMessage(h, w.Hwnd(), kMsg);
}

TEST(MSubclassDispatch, FirstAndLastHandlersDecideAndTheMiddleIsNotAsked) {
    struct Case {
        kolvex::EMsgResponse eFirst, eLast;
        Strings aOrder;
        intptr_t nResult;
    };
    // The first handler's answer matters only if it is emrPreprocess, the last one's only if it is
    // emrPostProcess. In the first row both hold, but the previous procedure has already run and
    // is not run again, so c's 3 stands. In the last row c asks for pre-processing too late, and
    // this has no effect.
    const Case cases[] = {
        {kolvex::emrPreprocess, kolvex::emrPostProcess, {"previous", "a", "b", "c"}, 3},
        {kolvex::emrConsume, kolvex::emrPostProcess, {"a", "b", "c", "previous"}, 1000 + kMsg},
        {kolvex::emrPostProcess, kolvex::emrConsume, {"a", "b", "c"}, 3},
        {kolvex::emrConsume, kolvex::emrPreprocess, {"a", "b", "c"}, 3},
    };
    for (const Case& c : cases) {
        TestWindow w;
        Handler a("a", c.eFirst, 1), b("b", kolvex::emrPreprocess, 2), last("c", c.eLast, 3);
        for (Handler* h : {&a, &b, &last}) {
            MSubclass::AttachMessage(*h, w.Hwnd(), kMsg);
        }
        EXPECT_EQ(w.Send(kMsg), c.nResult);
        EXPECT_EQ(Log(), c.aOrder);
        EXPECT_EQ(a.nResponseReads, 1);
        // The middle handler is set to emrPreprocess on purpose: if it were asked, the previous
        // procedure could show up in rows that do not expect it.
        EXPECT_EQ(b.nResponseReads, 0);
        EXPECT_EQ(last.nResponseReads, 1);
        for (Handler* h : {&a, &b, &last}) {
            MSubclass::DetachMessage(*h, w.Hwnd(), kMsg);
        }
    }
}

// An entry that reads 0 is answered by the previous procedure wherever it stands, and does
// not count as the previous procedure's run for the first and last handlers' answers.
TEST(MSubclassDispatch, EmptyEntryIsAnsweredByThePreviousProcedureAtEveryPlace) {
    struct Case {
        int nEmpty; // the entry written 0
        Strings aOrder;
        intptr_t nResult;
    };
    // In the second row a asks for pre-processing, so the previous procedure runs first, then a,
    // then the previous procedure again in place of b, then c. Since the pre-processing counts as
    // its run, c's emrPostProcess adds nothing and the result is c's 3.
    const Case cases[] = {
        {1, {"previous", "b", "c", "previous"}, 1000 + kMsg}, // c's post-processing still runs
        {2, {"previous", "a", "previous", "c"}, 3},
        {3, {"previous", "a", "b", "previous"}, 1000 + kMsg}, // runs again after the pre-processing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nEmpty);
        TestWindow w;
        Handler a("a", kolvex::emrPreprocess, 1), b("b", kolvex::emrConsume, 2),
            z("c", kolvex::emrPostProcess, 3);
        for (Handler* h : {&a, &b, &z}) {
            MSubclass::AttachMessage(*h, w.Hwnd(), kMsg);
        }
        kx::window::SetProp(w.Hwnd(), H(w.Hwnd()) + "#78#" + std::to_string(c.nEmpty), 0);
        for (int round = 0; round < 2; ++round) { // the second message meets what the first kept
            Log().clear();
            EXPECT_EQ(w.Send(kMsg), c.nResult);
            EXPECT_EQ(Log(), c.aOrder);
        }
        // The handler whose entry was overwritten is on no list any more, but its detachment still
        // lowers the window's counter, so all three calls are needed.
        for (Handler* h : {&a, &b, &z}) {
            MSubclass::DetachMessage(*h, w.Hwnd(), kMsg);
        }
    }
}

TEST(MSubclassErrors, InvalidAndForeignWindowsAreRefusedWithNothingChanged) {
    // A process id other than the current one makes the window count as belonging to another
    // process.
    TestWindow foreign({.nProcessId = kx::window::GetCurrentProcessId() + 1});
    // Creating and destroying a window yields a handle that was valid once, which tests more than
    // the 0 in the table.
    int32_t gone = kx::window::CreateWindow(&hooktest::PreviousProc);
    kx::window::DestroyWindow(gone);
    struct Case {
        int32_t nHwnd;
        int32_t nNumber;
        const char* sDescription;
    };
    const Case cases[] = {
        {0, -2147208421, "Invalid window"},
        {gone, -2147208421, "Invalid window"},
        {foreign.Hwnd(), -2147208420, "Can't modify external window"},
    };
    for (const Case& c : cases) {
        Handler h("h");
        // Starts with number 0 and empty texts, so the source and description checked below can
        // only come from the error that was raised.
        kx::AutomationError error(0, "", "");
        EXPECT_EQ(hooktest::ErrorOf([&] { MSubclass::AttachMessage(h, c.nHwnd, kMsg); }, &error), c.nNumber);
        EXPECT_EQ(error.Source(), "Kolvex.WindowProc");
        EXPECT_EQ(error.Description(), c.sDescription);
    }
    EXPECT_FALSE(MSubclass::IsWindowLocal(foreign.Hwnd()));
    EXPECT_EQ(foreign.Proc(), hooktest::PreviousProcValue());
    // These refusals come before anything is counted, unlike that of a handler attached twice,
    // which raises the counter.
    EXPECT_EQ(foreign.Prop("C" + H(foreign.Hwnd())), 0);
    EXPECT_EQ(foreign.Prop(H(foreign.Hwnd()) + "#78C"), 0);
}

TEST(MSubclassErrors, RefusedProcedureChangeLeavesTheWindowUnhookedAndNothingStored) {
    TestWindow w({.bRefuseProcChange = true});
    Handler h("h");
    kx::AutomationError error(0, "", "");
    EXPECT_EQ(hooktest::ErrorOf([&] { MSubclass::AttachMessage(h, w.Hwnd(), kMsg); }, &error), -2147208423);
    EXPECT_EQ(error.Description(), "Can't subclass window");
    EXPECT_EQ(w.Proc(), hooktest::PreviousProcValue());
    // These four names are the ones a successful attachment fills in: previous procedure, call
    // counter, handler count and first entry. None of them may remain after the window refuses the
    // new procedure.
    for (const std::string& name :
         {H(w.Hwnd()), "C" + H(w.Hwnd()), H(w.Hwnd()) + "#78C", H(w.Hwnd()) + "#78#1"}) {
        EXPECT_EQ(w.Prop(name), 0) << name;
    }
}

// The two numbers part here: the window's counter counts attach calls and reaches 2, while the
// message's count holds handlers and stays at 1. The hook therefore outlasts the first detachment
// and goes with the second.
TEST(MSubclassErrors, SecondAttachmentOfOneHandlerFailsButCountsAsACall) {
    TestWindow w;
    Handler h("h");
    MSubclass::AttachMessage(h, w.Hwnd(), kMsg);
    kx::AutomationError error(0, "", "");
    EXPECT_EQ(hooktest::ErrorOf([&] { MSubclass::AttachMessage(h, w.Hwnd(), kMsg); }, &error), -2147208422);
    EXPECT_EQ(error.Description(), "Message already handled by another class");
    EXPECT_EQ(w.Prop("C" + H(w.Hwnd())), 2);
    EXPECT_EQ(w.Prop(H(w.Hwnd()) + "#78C"), 1);

    MSubclass::DetachMessage(h, w.Hwnd(), kMsg);
    EXPECT_EQ(w.Proc(), hooktest::SubclassProcValue());
    MSubclass::DetachMessage(h, w.Hwnd(), kMsg);
    EXPECT_EQ(w.Proc(), hooktest::PreviousProcValue());
}

// Entries are kept without gaps: with a at 1 and b at 2, removing a moves b to 1, clears 2 and
// lowers the count to 1. A gap would be answered by the previous procedure as an empty entry.
TEST(MSubclassDetach, RemainingHandlerMovesUpAndKeepsReceiving) {
    TestWindow w;
    Handler a("a", kolvex::emrConsume, 1), b("b", kolvex::emrConsume, 2);
    MSubclass::AttachMessage(a, w.Hwnd(), kMsg);
    MSubclass::AttachMessage(b, w.Hwnd(), kMsg);
    MSubclass::DetachMessage(a, w.Hwnd(), kMsg);
    const std::string list = H(w.Hwnd()) + "#78";
    EXPECT_EQ(w.Prop(list + "C"), 1);
    EXPECT_EQ(w.Prop(list + "#1"), b.HandlerId());
    EXPECT_EQ(w.Prop(list + "#2"), 0);
    EXPECT_EQ(w.Send(kMsg), 2);
    EXPECT_EQ(Log(), Strings{"b"});
    MSubclass::DetachMessage(b, w.Hwnd(), kMsg);
    EXPECT_EQ(w.Proc(), hooktest::PreviousProcValue());
    EXPECT_EQ(w.Prop(list + "C"), 0);
}

TEST(MSubclassDetach, UnknownHandlerLeavesListsAndAnUnhookedWindowAlone) {
    TestWindow w;
    Handler a("a"), stranger("s");
    stranger.HandlerId(); // known to the table, yet on no list
    MSubclass::DetachMessage(stranger, w.Hwnd(), kMsg);
    EXPECT_EQ(w.Proc(), hooktest::PreviousProcValue());
    EXPECT_EQ(w.Prop("C" + H(w.Hwnd())), 0);
    EXPECT_EQ(w.Prop(H(w.Hwnd()) + "#78C"), 0);

    MSubclass::AttachMessage(a, w.Hwnd(), kMsg);
    // The second message brings the counter to 2, so the stranger's detachment leaves it at 1 and
    // the window hooked. With a single attachment that same call would have taken the hook away
    // from a.
    MSubclass::AttachMessage(a, w.Hwnd(), 79);
    MSubclass::DetachMessage(stranger, w.Hwnd(), kMsg);
    EXPECT_EQ(w.Prop("C" + H(w.Hwnd())), 1); // the call still counts
    EXPECT_EQ(w.Prop(H(w.Hwnd()) + "#78C"), 1);
    EXPECT_EQ(w.Prop(H(w.Hwnd()) + "#78#1"), a.HandlerId());
}

TEST(MSubclassDetach, SecondDetachmentChangesNothingAndAttachHooksAgain) {
    TestWindow w;
    Handler h("h", kolvex::emrConsume, 5);
    MSubclass::AttachMessage(h, w.Hwnd(), kMsg);
    MSubclass::DetachMessage(h, w.Hwnd(), kMsg);
    EXPECT_EQ(w.Proc(), hooktest::PreviousProcValue());
    EXPECT_EQ(w.Prop(H(w.Hwnd()) + "#78C"), 0);
    // On an unhooked window this call must not push the counter below 0. The next attachment is
    // checked to bring it to exactly 1, which it could not do starting from -1.
    MSubclass::DetachMessage(h, w.Hwnd(), kMsg);
    EXPECT_EQ(w.Proc(), hooktest::PreviousProcValue());
    EXPECT_EQ(w.Send(kMsg), 1000 + kMsg);

    MSubclass::AttachMessage(h, w.Hwnd(), kMsg);
    EXPECT_EQ(w.Prop("C" + H(w.Hwnd())), 1);
    EXPECT_EQ(w.Send(kMsg), 5);
    MSubclass::DetachMessage(h, w.Hwnd(), kMsg);
}

// Two attachments for different messages make the counter 2. The first detachment by a lowers it
// to 1; the second finds nothing of a's to remove but still counts, and unhooks the window. The
// list for 79 keeps its one entry, yet 79 is answered with 1079 and b is not called.
TEST(MSubclassDetach, CounterCountsCallsSoOtherMessagesLoseTheirHook) {
    TestWindow w;
    Handler a("a", kolvex::emrConsume, 1), b("b", kolvex::emrConsume, 2);
    MSubclass::AttachMessage(a, w.Hwnd(), kMsg);
    MSubclass::AttachMessage(b, w.Hwnd(), 79);
    MSubclass::DetachMessage(a, w.Hwnd(), kMsg);
    MSubclass::DetachMessage(a, w.Hwnd(), kMsg); // finds the counter at 1: unhooks
    EXPECT_EQ(w.Proc(), hooktest::PreviousProcValue());
    EXPECT_EQ(w.Prop(H(w.Hwnd()) + "#79C"), 1);
    EXPECT_EQ(w.Send(79), 1079);
    EXPECT_EQ(Log(), Strings{"previous"});
}

TEST(MSubclassState, CurrentMessageAndOldProcedureFollowTheLatestDispatch) {
    TestWindow w, other;
    Handler outer("outer", kolvex::emrConsume, 1), inner("inner", kolvex::emrConsume, 2);
    std::vector<int32_t> seen;
    intptr_t oldResult = 0;
    // Recorded from inside the handlers, the values are 78 before the nested message, 80 during it
    // and 80 after it: the inner dispatch does not put the outer message number back.
    inner.fnOnCall = [&](int32_t, int32_t) { seen.push_back(MSubclass::CurrentMessage()); };
    outer.fnOnCall = [&](int32_t, int32_t) {
        seen.push_back(MSubclass::CurrentMessage());
        kx::window::SendMessage(w.Hwnd(), 80, 0, 0); // re-enters the dispatcher
        seen.push_back(MSubclass::CurrentMessage());
        // The old procedure belongs to the latest dispatch, so message 81 gives 1000 + 81 = 1081.
        oldResult = MSubclass::CallOldWindowProc(other.Hwnd(), 81, 0, 0); // hwnd is not looked at
    };
    MSubclass::AttachMessage(outer, w.Hwnd(), kMsg);
    MSubclass::AttachMessage(inner, w.Hwnd(), 80);
    EXPECT_EQ(w.Send(kMsg), 1);
    EXPECT_EQ(seen, (std::vector<int32_t>{78, 80, 80}));
    EXPECT_EQ(oldResult, 1081);
    EXPECT_EQ(MSubclass::CurrentMessage(), 80); // never cleared

    // The current message is kept per thread, and a new thread that has dispatched nothing reads
    // 0. Starting from -1 shows that the value was really written there.
    int32_t otherThread = -1;
    std::thread([&] { otherThread = MSubclass::CurrentMessage(); }).join();
    EXPECT_EQ(otherThread, 0);
    MSubclass::DetachMessage(inner, w.Hwnd(), 80);
    MSubclass::DetachMessage(outer, w.Hwnd(), kMsg);
}

// An id holds a slot in its low 32 bits and a generation above them. A slot that is freed is given
// again at the next generation: after 0x100000005 comes 0x200000005, so an old id cannot reach the
// slot's new owner.
TEST(MSubclassIds, HandlerIdIsStableUniqueAndNeverReused) {
    auto a = std::make_unique<Handler>("a");
    Handler b("b");
    const intptr_t idA = a->HandlerId();
    EXPECT_NE(idA, 0);
    EXPECT_EQ(a->HandlerId(), idA);
    EXPECT_NE(b.HandlerId(), idA);
    a.reset();
    EXPECT_FALSE(kolvex::HandlerTable::IsLive(idA));
    Handler c("c"); // may take the freed slot, never the old id
    EXPECT_NE(c.HandlerId(), idA);
    EXPECT_TRUE(kolvex::HandlerTable::IsLive(c.HandlerId()));
    EXPECT_EQ(kolvex::HandlerTable::Resolve(idA).pHandler, nullptr);
}

TEST(MSubclassLifetime, GoneHandlerActsAsAnEmptyEntry) {
    // A gone entry: the previous procedure answers and the flag stays clear, so the last
    // handler's post-processing still runs the previous procedure.
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "owned");
        TestWindow w;
        // Both handlers are built in each round but only one is attached. Resetting both lets the
        // same lines test shared and sole ownership.
        auto gone = std::make_shared<Handler>("gone", kolvex::emrPreprocess, 1);
        auto owned = std::make_unique<Handler>("gone", kolvex::emrPreprocess, 1);
        Handler last("last", kolvex::emrPostProcess, 2);
        MSubclass::AttachMessage(shared ? static_cast<Handler&>(*gone) : *owned, w.Hwnd(), kMsg);
        MSubclass::AttachMessage(last, w.Hwnd(), kMsg);
        // Destroyed without being detached, so the entry still holds the id of a handler that no
        // longer exists. Its emrPreprocess is never read.
        gone.reset();
        owned.reset();
        EXPECT_EQ(w.Send(kMsg), 1000 + kMsg);
        EXPECT_EQ(Log(), (Strings{"previous", "last", "previous"}));
        MSubclass::DetachMessage(last, w.Hwnd(), kMsg);
    }
}

TEST(MSubclassLifetime, SharedHandlerReleasedInsideItsOwnCallLivesToTheEndOfIt) {
    TestWindow w;
    struct Catcher : Handler {
        Catcher(int32_t p_nHwnd) : Handler("catcher", kolvex::emrPostProcess, 9), nHwnd(p_nHwnd) {}
        // Detaches in the derived destructor, while the Handler part and its id still exist. This
        // is also what unhooks the window at the end of the test.
        ~Catcher() override { MSubclass::DetachMessage(*this, nHwnd, kMsg); }
        int32_t nHwnd;
    };
    auto catcher = std::make_shared<Catcher>(w.Hwnd());
    std::weak_ptr<Catcher> watch = catcher;
    MSubclass::AttachMessage(*catcher, w.Hwnd(), kMsg);
    // Drops the last outside reference in the middle of the call. The dispatcher has to hold a
    // share of its own until it has read the answer a second time, or it would be asking a
    // destroyed object.
    catcher->fnOnCall = [&catcher](int32_t, int32_t) { catcher.reset(); };
    EXPECT_EQ(w.Send(kMsg), 1000 + kMsg); // its answer was still read after the call
    EXPECT_EQ(Log(), (Strings{"catcher", "previous"}));
    // The weak pointer keeps nothing alive, so its expiry proves that the dispatcher gave up its
    // share when the dispatch ended.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(w.Proc(), hooktest::PreviousProcValue());
}

// With sole ownership the dispatcher cannot keep the handler alive. It must notice after the call
// that the handler is gone and keep the 9 already returned, without reading the emrPostProcess
// that would otherwise bring in the previous procedure.
TEST(MSubclassLifetime, OwnedHandlerDestroyedInsideItsOwnCallIsNotAskedAgain) {
    TestWindow w;
    auto owned = std::make_unique<Handler>("owned", kolvex::emrPostProcess, 9);
    MSubclass::AttachMessage(*owned, w.Hwnd(), kMsg);
    owned->fnOnCall = [&owned](int32_t, int32_t) { owned.reset(); };
    EXPECT_EQ(w.Send(kMsg), 9);
    EXPECT_EQ(Log(), Strings{"owned"});
    EXPECT_EQ(w.Send(kMsg), 1000 + kMsg); // the entry now names nobody
}

TEST(MSubclassFailures, FailingHandlerIsReportedAndThePreviousProcedureAnswersForIt) {
    hooktest::FailureCatcher failures;
    TestWindow w;
    Handler bad("bad", kolvex::emrConsume, 1), after("after", kolvex::emrConsume, 2);
    bad.fnOnCall = [](int32_t, int32_t) { throw kx::LibraryError(513, "Custom", "handler broke"); };
    MSubclass::AttachMessage(bad, w.Hwnd(), kMsg);
    MSubclass::AttachMessage(after, w.Hwnd(), kMsg);
    // The previous procedure stands in for the failed handler in the middle of the run, and the
    // last handler's 2 is still the result.
    EXPECT_EQ(w.Send(kMsg), 2); // later handlers still run
    EXPECT_EQ(Log(), (Strings{"bad", "previous", "after"}));
    ASSERT_EQ(failures.aFailures.size(), 1u);
    const kolvex::CallbackFailure& f = failures.aFailures[0];
    EXPECT_EQ(f.sWhere, "WindowProc");
    EXPECT_EQ(f.nHwnd, w.Hwnd());
    EXPECT_EQ(f.nMsg, 78);
    // The reported number is the mapped form of 513, while source and description arrive as they
    // were thrown.
    EXPECT_EQ(f.nNumber, kx::LibraryErrorNumber(513));
    EXPECT_EQ(f.sSource, "Custom");
    EXPECT_EQ(f.sDescription, "handler broke");
    MSubclass::DetachMessage(bad, w.Hwnd(), kMsg);
    MSubclass::DetachMessage(after, w.Hwnd(), kMsg);
}

// Without a reporter of its own the hook hands its failures to the forms' reporter, where
// the host sends every error that has no caller left; one set of its own takes them instead.
TEST(MSubclassFailures, WithoutItsOwnReporterAFailureGoesToTheFormsReporter) {
    const kolvex::CallbackFailureReporter before = kolvex::SetCallbackFailureReporter(nullptr);
    std::vector<std::string> reported;
    const kx::forms::ErrorReporter formsBefore =
        kx::forms::SetErrorReporter([&](const std::string& p_sWhere, const kx::AutomationError& e) {
            reported.push_back(p_sWhere + ": " + std::to_string(e.Number()) + " " + e.Source() + " " +
                               e.Description());
        });
    TestWindow w;
    Handler bad("bad", kolvex::emrConsume, 1);
    bad.fnOnCall = [](int32_t, int32_t) { throw kx::LibraryError(513, "Custom", "handler broke"); };
    MSubclass::AttachMessage(bad, w.Hwnd(), kMsg);
    w.Send(kMsg);
    {
        hooktest::FailureCatcher own;
        w.Send(kMsg);
        EXPECT_EQ(own.aFailures.size(), 1u);
    }
    MSubclass::DetachMessage(bad, w.Hwnd(), kMsg);
    kx::forms::SetErrorReporter(formsBefore);
    kolvex::SetCallbackFailureReporter(before);
    EXPECT_EQ(reported, (Strings{"WindowProc of window " + std::to_string(w.Hwnd()) + " (message 78): " +
                                 std::to_string(kx::LibraryErrorNumber(513)) + " Custom handler broke"}));
}

TEST(MSubclassFailures, PreviousProcedureRunsAtMostOnceForFailures) {
    struct Case {
        const char* sName;
        kolvex::EMsgResponse eResponse;
        bool bFailAnswer; // else the WindowProc fails
        int nAnswerReadsToFail;
        Strings aOrder;
        intptr_t nResult;
        const char* sWhere;
    };
    const Case cases[] = {
        // Pre-processed already: its dropped answer becomes the result, nothing runs twice.
        {"preprocessed", kolvex::emrPreprocess, false, 0, {"previous", "h"}, 1000 + kMsg, "WindowProc"},
        // The first answer cannot be read: the handler is left out.
        {"first answer", kolvex::emrConsume, true, 1, {"previous"}, 1000 + kMsg, "MsgResponse"},
        // The last answer cannot be read: the previous procedure stands in for the handler.
        {"last answer", kolvex::emrConsume, true, 2, {"h", "previous"}, 1000 + kMsg, "MsgResponse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        hooktest::FailureCatcher failures;
        TestWindow w;
        Handler h("h", c.eResponse, 5);
        if (c.bFailAnswer) {
            h.fnOnResponse = [&h, &c] {
                // The read is counted before this action runs, so 1 stands for the answer asked
                // before WindowProc and 2 for the one asked after it.
                if (h.nResponseReads == c.nAnswerReadsToFail) {
                    throw std::runtime_error("no answer");
                }
            };
        } else {
            h.fnOnCall = [](int32_t, int32_t) { throw std::runtime_error("no result"); };
        }
        MSubclass::AttachMessage(h, w.Hwnd(), kMsg);
        EXPECT_EQ(w.Send(kMsg), c.nResult);
        EXPECT_EQ(Log(), c.aOrder);
        ASSERT_EQ(failures.aFailures.size(), 1u);
        EXPECT_EQ(failures.aFailures[0].sWhere, c.sWhere);
        // A std::runtime_error carries no automation error number, so the report holds 0.
        EXPECT_EQ(failures.aFailures[0].nNumber, 0);
        MSubclass::DetachMessage(h, w.Hwnd(), kMsg);
    }
}

namespace {
intptr_t ThrowingProc(int32_t, uint32_t, intptr_t, intptr_t) {
    throw std::runtime_error("window broke");
}
} // namespace

TEST(MSubclassFailures, FailingPreviousProcedureDoesNotLeaveTheDispatcher) {
    hooktest::FailureCatcher failures;
    // TestWindow is tied to PreviousProc, so this window is created directly and has to be
    // destroyed by hand at the end.
    int32_t hwnd = kx::window::CreateWindow(&ThrowingProc);
    Handler h("h", kolvex::emrPostProcess, 5);
    MSubclass::AttachMessage(h, hwnd, kMsg);
    // Two ways lead to the throwing procedure: 78 reaches it as post-processing after the handler,
    // 79 directly because it has no list. Each is reported once and answers 0; the handler's 5
    // does not come back in its place.
    EXPECT_EQ(kx::window::SendMessage(hwnd, kMsg, 0, 0), 0);
    EXPECT_EQ(kx::window::SendMessage(hwnd, 79, 0, 0), 0);
    ASSERT_EQ(failures.aFailures.size(), 2u);
    EXPECT_EQ(failures.aFailures[0].sWhere, "previous window procedure");
    EXPECT_EQ(failures.aFailures[1].sDescription, "window broke");
    MSubclass::DetachMessage(h, hwnd, kMsg);
    kx::window::DestroyWindow(hwnd);
}

TEST(MSubclassThreads, ThreadsHookTheirOwnWindowsSideBySide) {
    std::vector<std::thread> threads;
    // Sized before the threads start and written at one index per thread, so the elements need no
    // lock.
    std::vector<intptr_t> sums(4, 0);
    for (size_t t = 0; t < sums.size(); ++t) {
        threads.emplace_back([t, &sums] {
            TestWindow w;
            Handler h("h", kolvex::emrConsume, static_cast<intptr_t>(t));
            // Each round hooks and unhooks the window again, so the threads keep changing
            // registrations at the same time and not just sending.
            for (int round = 0; round < 50; ++round) {
                MSubclass::AttachMessage(h, w.Hwnd(), kMsg);
                sums[t] += w.Send(kMsg) + MSubclass::CurrentMessage();
                MSubclass::DetachMessage(h, w.Hwnd(), kMsg);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (size_t t = 0; t < sums.size(); ++t) {
        // Each round adds the handler's result and the current message: for thread 2 that is 2 +
        // 78 = 80, and 4000 after 50 rounds. A message number or answer from another thread would
        // change the sum.
        EXPECT_EQ(sums[t], 50 * (static_cast<intptr_t>(t) + 78));
    }
}
