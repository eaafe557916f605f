/*
 * Checks windows through their public calls: handles, messages, properties, the procedure slot,
 * owner ids, the reported version and the property stamp. A small scoped holder creates a window
 * and destroys it again, and two procedures with different answers let a test tell from the
 * returned number which of them ran. The window table and the reported version outlive a single
 * test, so the tests destroy their windows and reset the version. Two tests use several threads
 * and count mismatches, which the main thread checks after joining.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <kolvex/window/Window.h>
#include <kolvex/window/internal/PropertyTable.h>

namespace win = kx::window;

namespace {

// Puts message and first parameter into one number: message 3 with parameter 1 answers 31. The two
// stay readable while the parameter is below 10.
intptr_t Echo(int32_t, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t) {
    return p_nMsg * 10 + p_nWParam;
}
// Echo cannot give -1 for the non-negative arguments used here, so this answer identifies the
// procedure.
intptr_t Other(int32_t, uint32_t, intptr_t, intptr_t) {
    return -1;
}

// Holds one window for a scope. A test may destroy h earlier itself: the destructor's second call
// then finds no window and just returns false.
struct Window {
    explicit Window(const win::CreateOptions& p_o = {}, win::WindowProcPtr p_fn = &Echo)
        : h(win::CreateWindow(p_fn, p_o)) {}
    ~Window() { win::DestroyWindow(h); }
    int32_t h;
};

} // namespace

TEST(Window, HandlesArePositiveDistinctAndGoneAfterDestroy) {
    Window a, b;
    EXPECT_GT(a.h, 0);
    EXPECT_NE(a.h, b.h);
    EXPECT_TRUE(win::IsWindow(a.h));
    EXPECT_FALSE(win::IsWindow(0));
    int32_t gone = win::CreateWindow(&Echo);
    EXPECT_TRUE(win::DestroyWindow(gone));
    EXPECT_FALSE(win::DestroyWindow(gone));
    EXPECT_FALSE(win::IsWindow(gone));
    EXPECT_EQ(win::SendMessage(gone, 1, 0, 0), 0);
    // Created after the destroy, so a table that handed the freed handle straight out again would
    // fail here.
    Window later;
    EXPECT_NE(later.h, gone);
}

TEST(Window, AskedForHandlesIncludingNegativeOnes) {
    Window neg({.nHandle = -77});
    EXPECT_EQ(neg.h, -77);
    EXPECT_TRUE(win::IsWindow(-77));
    // The handle is still held by neg, so creation fails with 0, a value that is never a window.
    EXPECT_EQ(win::CreateWindow(&Echo, {.nHandle = -77}), 0);
    EXPECT_EQ(win::SendMessage(-77, 3, 1, 0), 31);
}

TEST(Window, PropertiesReadZeroWhenAbsentAndIgnoreCase) {
    Window w;
    EXPECT_EQ(win::GetProp(w.h, "C123"), 0);
    EXPECT_TRUE(win::SetProp(w.h, "C123", 5));
    EXPECT_EQ(win::GetProp(w.h, "c123"), 5);
    EXPECT_TRUE(win::SetProp(w.h, "c123", 6)); // the same name
    EXPECT_EQ(win::GetProp(w.h, "C123"), 6);
    EXPECT_EQ(win::RemoveProp(w.h, "C123"), 6);
    // Removal hands back the old value once; after that the name reads as absent, which is 0.
    EXPECT_EQ(win::RemoveProp(w.h, "C123"), 0);
    EXPECT_EQ(win::GetProp(w.h, "C123"), 0);
    // Names that differ only past their common start are different names.
    win::SetProp(w.h, "1#7#1", 1);
    win::SetProp(w.h, "1#7#10", 10);
    EXPECT_EQ(win::GetProp(w.h, "1#7#1"), 1);
    EXPECT_EQ(win::GetProp(w.h, "1#7#10"), 10);
    EXPECT_FALSE(win::SetProp(0, "x", 1));
    int32_t gone = win::CreateWindow(&Echo);
    win::SetProp(gone, "x", 1);
    win::DestroyWindow(gone);
    EXPECT_EQ(win::GetProp(gone, "x"), 0); // properties go with their window
}

TEST(Window, ProcedureSlotReplacesRefusesAndReports) {
    Window w;
    const auto echo = reinterpret_cast<intptr_t>(&Echo);
    const auto other = reinterpret_cast<intptr_t>(&Other);
    EXPECT_EQ(win::SetWindowLong(w.h, win::GWL_WNDPROC, other), echo);
    EXPECT_EQ(win::SendMessage(w.h, 1, 0, 0), -1);
    // Runs the procedure passed in, not the window's own, which is Other by now: 2 * 10 + 3 = 23.
    EXPECT_EQ(win::CallWindowProc(echo, w.h, 2, 3, 0), 23);
    EXPECT_EQ(win::SetWindowLong(w.h, -16, echo), 0); // no other slot
    // A null procedure is refused; 0 means failure because success returns the previous procedure.
    EXPECT_EQ(win::SetWindowLong(w.h, win::GWL_WNDPROC, 0), 0);
    EXPECT_EQ(win::SetWindowLong(0, win::GWL_WNDPROC, echo), 0);
    Window refusing({.bRefuseProcChange = true});
    EXPECT_EQ(win::SetWindowLong(refusing.h, win::GWL_WNDPROC, other), 0);
    EXPECT_EQ(win::GetWindowLong(refusing.h, win::GWL_WNDPROC), echo); // the refused one is kept
    EXPECT_EQ(win::SendMessage(refusing.h, 2, 3, 0), 23);
}

TEST(Window, WindowWithoutProcedureGetsTheDefaultOne) {
    Window w({}, nullptr);
    EXPECT_EQ(win::GetWindowLong(w.h, win::GWL_WNDPROC), reinterpret_cast<intptr_t>(&win::DefWindowProc));
    EXPECT_EQ(win::SendMessage(w.h, 5, 5, 5), 0);
    // The previous procedure comes back, here the default one, so a successful first replacement
    // is not 0.
    EXPECT_NE(win::SetWindowLong(w.h, win::GWL_WNDPROC, reinterpret_cast<intptr_t>(&Echo)), 0);
}

TEST(Window, OwnerProcessAndThread) {
    Window local;
    Window foreign({.nProcessId = 4242});
    uint32_t pid = 0;
    EXPECT_EQ(win::GetWindowThreadProcessId(local.h, &pid), win::GetCurrentThreadId());
    EXPECT_EQ(pid, win::GetCurrentProcessId());
    win::GetWindowThreadProcessId(foreign.h, &pid);
    EXPECT_EQ(pid, 4242u);
    // pid still holds 4242 from the call before, so the next check proves that a failed lookup
    // clears it.
    EXPECT_EQ(win::GetWindowThreadProcessId(0, &pid), 0u);
    EXPECT_EQ(pid, 0u);
    uint32_t otherThread = 0;
    // Joined at once, so otherThread is written before it is read and needs no lock.
    std::thread([&] {
        Window w;
        otherThread = win::GetWindowThreadProcessId(w.h, nullptr);
    }).join();
    EXPECT_NE(otherThread, win::GetCurrentThreadId());
}

TEST(Window, ReportedVersionIsASetting) {
    EXPECT_EQ(win::GetVersionEx().nMajor, 6u);
    EXPECT_EQ(win::GetVersionEx().nMinor, 1u);
    win::SetReportedVersion(
        {.nMajor = 4, .nMinor = 0, .nBuild = 1381, .nPlatformId = 2, .sServicePack = "Service Pack 3"});
    EXPECT_EQ(win::GetVersionEx().nMajor, 4u);
    EXPECT_EQ(win::GetVersionEx().sServicePack, "Service Pack 3");
    // The setting belongs to no window and would otherwise carry over into later tests.
    win::ResetReportedVersion();
    EXPECT_EQ(win::GetVersionEx().nMajor, 6u);
}

TEST(Window, ThreadsShareTheTableSafely) {
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    Window shared;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &bad, &shared] {
            for (int i = 0; i < 300; ++i) {
                Window own;
                // The thread number keeps names apart on the shared window, such as p2#17, so
                // threads change the same properties table without overwriting each other's
                // values.
                const std::string name = "p" + std::to_string(t) + "#" + std::to_string(i);
                win::SetProp(own.h, name, i);
                win::SetProp(shared.h, name, i);
                if (win::GetProp(own.h, name) != i || win::GetProp(shared.h, name) != i ||
                    win::SendMessage(own.h, 1, 0, 0) != 10) {
                    ++bad;
                }
                win::RemoveProp(shared.h, name);
            }
        });
    }
    // The threads hold references to bad and shared, so they must end before either goes out of
    // scope.
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(bad.load(), 0);
}

// Messages go to a window without the table's lock while another thread destroys windows and
// creates new ones in the freed records: a message reaches its own window's procedure or,
// once the window has gone, nobody; never the procedure of a window made since.
TEST(Window, MessagesToAGoingWindowNeverReachItsSuccessor) {
    std::vector<int32_t> handles;
    for (int i = 0; i < 200; ++i) {
        handles.push_back(win::CreateWindow(&Echo));
    }
    std::atomic<bool> started{false};
    std::thread destroyer([&] {
        // Holds the destroyer back until the sender is about to start, so that the two loops
        // overlap.
        while (!started.load()) {
            std::this_thread::yield();
        }
        std::vector<int32_t> successors;
        for (int32_t h : handles) {
            win::DestroyWindow(h);
            successors.push_back(win::CreateWindow(&Other));
        }
        // Successors live until every old handle has been replaced, so a misdirected message would
        // find Other and answer -1.
        for (int32_t h : successors) {
            win::DestroyWindow(h);
        }
    });
    int wrong = 0;
    started = true;
    for (int round = 0; round < 20; ++round) {
        for (int32_t h : handles) {
            // Echo answers 1 * 10 + 2 = 12 while the window lives and 0 comes back once it has
            // gone; anything else counts as wrong.
            const intptr_t answer = win::SendMessage(h, 1, 2, 0);
            wrong += answer != 12 && answer != 0 ? 1 : 0;
        }
    }
    destroyer.join();
    EXPECT_EQ(wrong, 0);
    for (int32_t h : handles) {
        EXPECT_FALSE(win::IsWindow(h));
        EXPECT_EQ(win::SendMessage(h, 1, 2, 0), 0);
    }
}

TEST(Window, PropertyStampMovesOnAtEveryChangeOfItsWindowOnly) {
    Window a, b;
    win::PropsStamp stampA;
    auto none = [](const win::PropertyTable&) {};
    const uint64_t first = win::ReadProps(a.h, stampA, none);
    // 0 is kept for a window that does not exist, as the end of this test shows.
    EXPECT_NE(first, 0u);
    EXPECT_EQ(stampA.Now(), first);
    win::SetProp(b.h, "x", 1); // another window
    EXPECT_EQ(stampA.Now(), first);
    uint64_t last = first;
    for (int step = 0; step < 4; ++step) {
        switch (step) {
        case 0: win::SetProp(a.h, "x", 1); break;
        case 1: win::SetProp(a.h, "x", 1); break; // the same value again still counts
        case 2: win::RemoveProp(a.h, "x"); break;
        // Destruction moves the stamp too, so a reader holding an earlier number can tell that its
        // reading is out of date.
        case 3: win::DestroyWindow(a.h); break;
        }
        SCOPED_TRACE(step);
        EXPECT_NE(stampA.Now(), last);
        last = stampA.Now();
    }
    win::PropsStamp gone;
    EXPECT_EQ(win::ReadProps(a.h, gone, none), 0u);
    EXPECT_EQ(gone.Now(), 0u);
}
