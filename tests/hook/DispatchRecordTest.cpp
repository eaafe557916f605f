#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HookFixture.h"
#include "hook/MSubclass.h"

// The dispatcher keeps what it read of a window's message between messages: whatever changes
// in between, or during a dispatch, the very next read sees it.

using hooktest::Handler;
using hooktest::Log;
using hooktest::TestWindow;
using kolvex::MSubclass;
using Strings = std::vector<std::string>;
namespace win = kx::window;

namespace {

constexpr uint32_t kMsg = 78;

intptr_t OtherProc(int32_t, uint32_t p_nMsg, intptr_t, intptr_t) {
    Log().emplace_back("other");
    return 2000 + static_cast<intptr_t>(p_nMsg);
}

std::string Name(int32_t p_nHwnd, const std::string& p_sTail) {
    return std::to_string(p_nHwnd) + "#" + std::to_string(kMsg) + p_sTail;
}

} // namespace

TEST(DispatchRecord, EachChangeBetweenTwoMessagesShowsAtTheNextOne) {
    struct Case {
        const char* sName;
        std::function<void(int32_t, std::unique_ptr<Handler>&, Handler&)> fnChange;
        Strings aOrder;
        intptr_t nResult;
    };
    const Case cases[] = {
        {"previous procedure",
         [](int32_t h, auto&, Handler&) { win::SetProp(h, std::to_string(h), reinterpret_cast<intptr_t>(&OtherProc)); },
         {"a", "other"}, 2000 + kMsg},
        {"count raised",
         [](int32_t h, auto&, Handler& b) {
             win::SetProp(h, Name(h, "#2"), b.HandlerId());
             win::SetProp(h, Name(h, "C"), 2);
         },
         {"a", "b"}, 5},
        {"count to 0", [](int32_t h, auto&, Handler&) { win::SetProp(h, Name(h, "C"), 0); }, {"previous"},
         1000 + kMsg},
        {"count removed", [](int32_t h, auto&, Handler&) { win::RemoveProp(h, Name(h, "C")); }, {"previous"},
         1000 + kMsg},
        {"entry replaced", [](int32_t h, auto&, Handler& b) { win::SetProp(h, Name(h, "#1"), b.HandlerId()); },
         {"b"}, 5},
        {"entry removed", [](int32_t h, auto&, Handler&) { win::RemoveProp(h, Name(h, "#1")); }, {"previous"},
         1000 + kMsg},
        {"handler gone", [](int32_t, std::unique_ptr<Handler>& a, Handler&) { a.reset(); }, {"previous"},
         1000 + kMsg},
        {"detached and attached again",
         [](int32_t h, std::unique_ptr<Handler>& a, Handler& b) {
             MSubclass::DetachMessage(*a, h, kMsg);
             MSubclass::AttachMessage(b, h, kMsg);
         },
         {"b"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        TestWindow w;
        auto a = std::make_unique<Handler>("a", kolvex::emrPostProcess, 1);
        Handler b("b", kolvex::emrConsume, 5);
        b.HandlerId();
        MSubclass::AttachMessage(*a, w.Hwnd(), kMsg);
        for (int i = 0; i < 2; ++i) { // the second message is answered from what the first kept
            Log().clear();
            EXPECT_EQ(w.Send(kMsg), 1000 + kMsg);
            EXPECT_EQ(Log(), (Strings{"a", "previous"}));
        }
        c.fnChange(w.Hwnd(), a, b);
        Log().clear();
        EXPECT_EQ(w.Send(kMsg), c.nResult);
        EXPECT_EQ(Log(), c.aOrder);
        for (Handler* h : {a.get(), &b}) {
            if (h != nullptr) {
                while (win::GetProp(w.Hwnd(), "C" + std::to_string(w.Hwnd())) > 0) {
                    MSubclass::DetachMessage(*h, w.Hwnd(), kMsg);
                }
            }
        }
    }
}

// Changes a handler makes during a dispatch reach the entries after it in that same dispatch,
// also when it dispatches the same message again from inside.
TEST(DispatchRecord, ChangesDuringADispatchReachItsLaterEntries) {
    struct Case {
        const char* sName;
        bool bSendInside;
        Strings aOrder;
    };
    const Case cases[] = {
        {"entry 2 replaced", false, {"a", "c"}},
        {"entry 2 replaced, then the message sent again", true, {"a", "a", "c", "c"}}, // the inner dispatch inside a's call
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        TestWindow w;
        Handler a("a"), b("b", kolvex::emrConsume, 2), z("c", kolvex::emrConsume, 3);
        MSubclass::AttachMessage(a, w.Hwnd(), kMsg);
        MSubclass::AttachMessage(b, w.Hwnd(), kMsg);
        EXPECT_EQ(w.Send(kMsg), 2);
        bool inside = false;
        a.fnOnCall = [&](int32_t h, int32_t) {
            if (inside) {
                return;
            }
            inside = true;
            win::SetProp(h, Name(h, "#2"), z.HandlerId());
            if (c.bSendInside) {
                EXPECT_EQ(win::SendMessage(h, kMsg, 0, 0), 3);
            }
        };
        Log().clear();
        EXPECT_EQ(w.Send(kMsg), 3);
        EXPECT_EQ(Log(), c.aOrder);
        for (int i = 0; i < 2; ++i) {
            MSubclass::DetachMessage(a, w.Hwnd(), kMsg);
        }
        MSubclass::DetachMessage(z, w.Hwnd(), kMsg);
    }
}

// Another thread rewrites the window's only entry back and forth while its owner sends
// messages: each message is answered by one of the two handlers, and once the writer is done
// the next message follows its last write.
TEST(DispatchRecord, WriterOnAnotherThreadNeverLeavesAStaleOrTornAnswer) {
    TestWindow w;
    Handler a("a", kolvex::emrConsume, 1), b("b", kolvex::emrConsume, 2);
    MSubclass::AttachMessage(a, w.Hwnd(), kMsg);
    const intptr_t ids[] = {a.HandlerId(), b.HandlerId()};
    const std::string entry = Name(w.Hwnd(), "#1");
    std::atomic<bool> started{false};
    std::thread writer([&] {
        started = true;
        for (int i = 0; i < 3000; ++i) {
            win::SetProp(w.Hwnd(), entry, ids[i % 2]);
        }
        win::SetProp(w.Hwnd(), entry, ids[1]);
    });
    while (!started.load()) {
        std::this_thread::yield();
    }
    int wrong = 0;
    for (int i = 0; i < 3000; ++i) {
        const intptr_t answer = w.Send(kMsg);
        wrong += answer != 1 && answer != 2 ? 1 : 0;
        Log().clear();
    }
    writer.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(w.Send(kMsg), 2);
    win::SetProp(w.Hwnd(), entry, ids[0]);
    EXPECT_EQ(w.Send(kMsg), 1);
    MSubclass::DetachMessage(a, w.Hwnd(), kMsg);
}

// A list longer than a record keeps is read entry by entry, with the same answers.
TEST(DispatchRecord, LongListsAreDispatchedInOrderToo) {
    for (int count : {3, 128, 129, 200}) {
        SCOPED_TRACE(count);
        TestWindow w;
        std::vector<std::unique_ptr<Handler>> handlers;
        Strings expected;
        for (int i = 0; i < count; ++i) {
            handlers.push_back(std::make_unique<Handler>("h" + std::to_string(i), kolvex::emrConsume, i));
            MSubclass::AttachMessage(*handlers.back(), w.Hwnd(), kMsg);
            expected.push_back("h" + std::to_string(i));
        }
        EXPECT_EQ(w.Send(kMsg), count - 1);
        EXPECT_EQ(Log(), expected);
        MSubclass::DetachMessage(*handlers[1], w.Hwnd(), kMsg); // the window stays hooked: its counter was above 1
        expected.erase(expected.begin() + 1);
        Log().clear();
        EXPECT_EQ(w.Send(kMsg), count - 1);
        EXPECT_EQ(Log(), expected);
        handlers.back().reset();
        expected.back() = "previous";
        Log().clear();
        EXPECT_EQ(w.Send(kMsg), 1000 + kMsg);
        EXPECT_EQ(Log(), expected);
        for (auto& h : handlers) {
            if (h != nullptr) {
                MSubclass::DetachMessage(*h, w.Hwnd(), kMsg);
            }
        }
    }
}

// A handler between the first and the last that a call before it destroyed, leaving the
// properties as they were, is skipped: the previous procedure answers in its place, once.
TEST(DispatchRecord, HandlerEndedByAnEarlierCallOfTheDispatchIsSkipped) {
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared-owned" : "owned");
        TestWindow w;
        Handler a("a"), b("b"), d("d", kolvex::emrConsume, 4);
        std::shared_ptr<Handler> cShared = std::make_shared<Handler>("c");
        std::unique_ptr<Handler> cOwned = std::make_unique<Handler>("c");
        Handler& c = shared ? *cShared : *cOwned;
        for (Handler* h : {&a, &b, &c, &d}) {
            MSubclass::AttachMessage(*h, w.Hwnd(), kMsg);
        }
        EXPECT_EQ(w.Send(kMsg), 4); // kept
        b.fnOnCall = [&](int32_t, int32_t) {
            cShared.reset();
            cOwned.reset();
        };
        Log().clear();
        EXPECT_EQ(w.Send(kMsg), 4);
        EXPECT_EQ(Log(), (Strings{"a", "b", "previous", "d"}));
        b.fnOnCall = nullptr;
        Log().clear();
        EXPECT_EQ(w.Send(kMsg), 4);
        EXPECT_EQ(Log(), (Strings{"a", "b", "previous", "d"}));
    }
}

// An entry written by hand with an id no handler has yet reads as empty; once a handler is
// given that id, the very next message reaches it, though the window's properties stood still.
TEST(DispatchRecord, EntryNamingAnIdNotYetGivenReachesTheHandlerThatGetsIt) {
    TestWindow w;
    Handler a("a");
    MSubclass::AttachMessage(a, w.Hwnd(), kMsg);
    // The id the next handler gets: a freed slot is given again at its next generation.
    auto gone = std::make_unique<Handler>("gone");
    const auto goneId = static_cast<uint64_t>(gone->HandlerId());
    gone.reset();
    const auto next = static_cast<intptr_t>((((goneId >> 32) + 1) << 32) | (goneId & 0xFFFFFFFFu));
    win::SetProp(w.Hwnd(), Name(w.Hwnd(), "#1"), next);
    EXPECT_EQ(w.Send(kMsg), 1000 + kMsg);
    EXPECT_EQ(Log(), Strings{"previous"});
    Handler b("b", kolvex::emrConsume, 5);
    ASSERT_EQ(b.HandlerId(), next);
    Log().clear();
    EXPECT_EQ(w.Send(kMsg), 5);
    EXPECT_EQ(Log(), Strings{"b"});
    win::SetProp(w.Hwnd(), Name(w.Hwnd(), "#1"), a.HandlerId());
    MSubclass::DetachMessage(a, w.Hwnd(), kMsg);
}
