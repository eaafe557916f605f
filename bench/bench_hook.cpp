// Cost per message sent to a hooked window (one handler, eight handlers) against the same
// window unhooked and against Qt's filtered delivery (one QObject, one installed event filter,
// QCoreApplication::sendEvent), printed as ratios at the end.
//
// Instructions per message under callgrind (each kx_cg_* function sends 100000 messages):
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/bench_hook.cg build/bin/bench_hook --callgrind
//   callgrind_annotate --inclusive=yes /tmp/bench_hook.cg | grep 'kx_cg_.*\['
// and divide each inclusive count by 100000. The handlers answer emrPostProcess, so the
// window's own procedure runs after them, as after a filter that returns false.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hook/ISubclass.h"
#include "hook/MSubclass.h"
#include "platform/window/Window.h"

#ifdef KX_HAVE_QT
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#endif

namespace {

namespace win = kx::window;
constexpr uint32_t kMsg = 78;
constexpr int kCallgrindMessages = 100000;

intptr_t g_nWindowCalls = 0;
intptr_t WindowProc(int32_t, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t) {
    ++g_nWindowCalls;
    return p_nMsg + p_nWParam;
}

// A handler that looks at the message and lets the window's own procedure run after it,
// as an event filter that returns false does.
class CountingHandler : public kolvex::ISubclass {
public:
    CountingHandler() { SetMsgResponse(kolvex::emrPostProcess); }
    intptr_t WindowProc(int32_t, int32_t, intptr_t p_nWParam, intptr_t) override {
        nSeen += p_nWParam;
        return 0;
    }
    intptr_t nSeen = 0;
};

// A window hooked for kMsg by a number of handlers (0: not hooked).
class HookedWindow {
public:
    explicit HookedWindow(int p_nHandlers) : m_nHwnd(win::CreateWindow(&WindowProc)) {
        for (int i = 0; i < p_nHandlers; ++i) {
            m_aHandlers.push_back(std::make_shared<CountingHandler>());
            kolvex::MSubclass::AttachMessage(*m_aHandlers.back(), m_nHwnd, kMsg);
        }
    }
    ~HookedWindow() {
        for (auto& h : m_aHandlers) {
            kolvex::MSubclass::DetachMessage(*h, m_nHwnd, kMsg);
        }
        win::DestroyWindow(m_nHwnd);
    }
    intptr_t Send(intptr_t p_nWParam) const { return win::SendMessage(m_nHwnd, kMsg, p_nWParam, 0); }

private:
    int32_t m_nHwnd;
    std::vector<std::shared_ptr<CountingHandler>> m_aHandlers;
};

void SendLoop(benchmark::State& p_oState, int p_nHandlers) {
    HookedWindow w(p_nHandlers);
    intptr_t i = 0;
    for (auto _ : p_oState) {
        benchmark::DoNotOptimize(w.Send(++i));
    }
}

void BM_Unhooked(benchmark::State& p_oState) {
    SendLoop(p_oState, 0);
}
void BM_Hooked1(benchmark::State& p_oState) {
    SendLoop(p_oState, 1);
}
void BM_Hooked8(benchmark::State& p_oState) {
    SendLoop(p_oState, 8);
}
BENCHMARK(BM_Unhooked);
BENCHMARK(BM_Hooked1);
BENCHMARK(BM_Hooked8);

#ifdef KX_HAVE_QT
class Target : public QObject {
public:
    bool event(QEvent* p_pEvent) override {
        if (p_pEvent->type() == QEvent::User) {
            ++nEvents;
            return true;
        }
        return QObject::event(p_pEvent);
    }
    intptr_t nEvents = 0;
};

class Filter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* p_pEvent) override {
        nSeen += p_pEvent->type();
        return false;
    }
    intptr_t nSeen = 0;
};

struct QtPeer {
    Target target;
    Filter filter;
    QtPeer() { target.installEventFilter(&filter); }
    bool Send() {
        QEvent event(QEvent::User);
        return QCoreApplication::sendEvent(&target, &event);
    }
};

void BM_QtFiltered(benchmark::State& p_oState) {
    QtPeer peer;
    for (auto _ : p_oState) {
        benchmark::DoNotOptimize(peer.Send());
    }
}
BENCHMARK(BM_QtFiltered);
#endif

// Remembers each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& p_aRuns) override {
        // With repetitions the median stands for a benchmark.
        for (const Run& run : p_aRuns) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median") {
                m_mTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(p_aRuns);
    }
    void PrintRatio(const char* p_sWhat, const std::string& p_sA, const std::string& p_sB) const {
        auto a = m_mTimes.find(p_sA);
        auto b = m_mTimes.find(p_sB);
        if (a != m_mTimes.end() && b != m_mTimes.end() && b->second > 0) {
            std::printf("%-44s %6.2f\n", p_sWhat, a->second / b->second);
        }
    }

private:
    std::map<std::string, double> m_mTimes;
};

} // namespace

// The message loops callgrind counts, one function per kind of delivery (each its own copy,
// so that the counts do not merge).
#define KX_CG_SEND_LOOP(NAME)                                                                                \
    extern "C" __attribute__((noinline)) intptr_t NAME(const HookedWindow& p_oWindow) {                      \
        intptr_t sum = 0;                                                                                    \
        for (int i = 0; i < kCallgrindMessages; ++i) {                                                       \
            sum += p_oWindow.Send(i);                                                                        \
            __asm__ volatile("" ::: "memory");                                                               \
        }                                                                                                    \
        return sum;                                                                                          \
    }
KX_CG_SEND_LOOP(kx_cg_unhooked)
KX_CG_SEND_LOOP(kx_cg_hooked1)
KX_CG_SEND_LOOP(kx_cg_hooked8)

#ifdef KX_HAVE_QT
extern "C" __attribute__((noinline)) intptr_t kx_cg_qtfiltered(QtPeer& p_oPeer) {
    intptr_t sum = 0;
    for (int i = 0; i < kCallgrindMessages; ++i) {
        sum += p_oPeer.Send() ? 1 : 0;
    }
    return sum;
}
#endif

int main(int argc, char** argv) {
#ifdef KX_HAVE_QT
    QCoreApplication app(argc, argv);
#endif
    if (argc > 1 && std::strcmp(argv[1], "--callgrind") == 0) {
        HookedWindow unhooked(0), hooked1(1), hooked8(8);
        intptr_t sum = kx_cg_unhooked(unhooked) + kx_cg_hooked1(hooked1) + kx_cg_hooked8(hooked8);
#ifdef KX_HAVE_QT
        QtPeer peer;
        sum += kx_cg_qtfiltered(peer);
#endif
        std::printf("%d messages per kind (checksum %ld)\n", kCallgrindMessages, static_cast<long>(sum));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios of time per message\n");
    reporter.PrintRatio("hooked, 1 handler / Qt filtered sendEvent", "BM_Hooked1", "BM_QtFiltered");
    reporter.PrintRatio("hooked, 8 handlers / Qt filtered sendEvent", "BM_Hooked8", "BM_QtFiltered");
    reporter.PrintRatio("hooked, 1 handler / unhooked", "BM_Hooked1", "BM_Unhooked");
    reporter.PrintRatio("hooked, 8 handlers / unhooked", "BM_Hooked8", "BM_Unhooked");
    benchmark::Shutdown();
    return 0;
}
