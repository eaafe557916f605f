// Cost per message sent to a hooked window (1, 8 and 64 handlers) against the same window
// unhooked and against Qt's filtered delivery (one QObject with as many installed event
// filters, QCoreApplication::sendEvent), first under a QCoreApplication, then the same Qt
// delivery under a QApplication (offscreen), printed as ratios at the end.
//
// Instructions per message under callgrind (each kx_cg_* function sends 100000 messages):
//   bench/callgrind_hook.sh build-release/bin/bench_hook
// The handlers answer emrPostProcess, so the window's own procedure runs after them, as the
// target's own event() runs after filters that return false.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hook/ISubclass.h"
#include "hook/MSubclass.h"
#include <kolvex/window/Window.h>

#ifdef KX_HAVE_QT
#include <QApplication>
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

void BM_Unhooked(benchmark::State& p_oState) {
    HookedWindow w(0);
    intptr_t i = 0;
    for (auto _ : p_oState) {
        benchmark::DoNotOptimize(w.Send(++i));
    }
}
void BM_Hooked(benchmark::State& p_oState) {
    HookedWindow w(static_cast<int>(p_oState.range(0)));
    intptr_t i = 0;
    for (auto _ : p_oState) {
        benchmark::DoNotOptimize(w.Send(++i));
    }
}
BENCHMARK(BM_Unhooked);
BENCHMARK(BM_Hooked)->Arg(1)->Arg(8)->Arg(64);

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

// One target with a number of event filters that let each event through.
class QtPeer {
public:
    explicit QtPeer(int p_nFilters) : m_aFilters(static_cast<size_t>(p_nFilters)) {
        for (Filter& f : m_aFilters) {
            m_oTarget.installEventFilter(&f);
        }
    }
    bool Send() {
        QEvent event(QEvent::User);
        return QCoreApplication::sendEvent(&m_oTarget, &event);
    }

private:
    Target m_oTarget;
    std::vector<Filter> m_aFilters;
};

void QtFilteredLoop(benchmark::State& p_oState) {
    QtPeer peer(static_cast<int>(p_oState.range(0)));
    for (auto _ : p_oState) {
        benchmark::DoNotOptimize(peer.Send());
    }
}
// Run while a QCoreApplication is the application, then while a QApplication is.
void BM_QtCore(benchmark::State& p_oState) {
    QtFilteredLoop(p_oState);
}
void BM_QtApp(benchmark::State& p_oState) {
    QtFilteredLoop(p_oState);
}
BENCHMARK(BM_QtCore)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_QtApp)->Arg(1)->Arg(8)->Arg(64);
#endif

// Remembers each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& p_aRuns) override {
        // With repetitions the median stands for a benchmark.
        for (const Run& run : p_aRuns) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median") {
                m_mTimes[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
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
#define KX_CG_SEND_LOOP(NAME, PEER)                                                                          \
    extern "C" __attribute__((noinline)) intptr_t NAME(PEER& p_oPeer) {                                      \
        intptr_t sum = 0;                                                                                    \
        for (int i = 0; i < kCallgrindMessages; ++i) {                                                       \
            sum += static_cast<intptr_t>(p_oPeer.Send(i));                                                   \
            __asm__ volatile("" ::: "memory");                                                               \
        }                                                                                                    \
        return sum;                                                                                          \
    }
KX_CG_SEND_LOOP(kx_cg_unhooked, const HookedWindow)
KX_CG_SEND_LOOP(kx_cg_hooked1, const HookedWindow)
KX_CG_SEND_LOOP(kx_cg_hooked8, const HookedWindow)
KX_CG_SEND_LOOP(kx_cg_hooked64, const HookedWindow)

#ifdef KX_HAVE_QT
namespace {
// QtPeer::Send with the loop's argument, like HookedWindow::Send.
struct QtCgPeer : QtPeer {
    using QtPeer::QtPeer;
    bool Send(int) { return QtPeer::Send(); }
};
} // namespace
KX_CG_SEND_LOOP(kx_cg_qtcore1, QtCgPeer)
KX_CG_SEND_LOOP(kx_cg_qtcore8, QtCgPeer)
KX_CG_SEND_LOOP(kx_cg_qtcore64, QtCgPeer)
KX_CG_SEND_LOOP(kx_cg_qtapp1, QtCgPeer)
KX_CG_SEND_LOOP(kx_cg_qtapp8, QtCgPeer)
KX_CG_SEND_LOOP(kx_cg_qtapp64, QtCgPeer)
#endif

namespace {

int RunCallgrindLoops(int argc, char** argv) {
    intptr_t sum = 0;
    {
        HookedWindow unhooked(0), hooked1(1), hooked8(8), hooked64(64);
        sum += kx_cg_unhooked(unhooked) + kx_cg_hooked1(hooked1) + kx_cg_hooked8(hooked8) +
               kx_cg_hooked64(hooked64);
    }
#ifdef KX_HAVE_QT
    {
        QCoreApplication app(argc, argv);
        QtCgPeer p1(1), p8(8), p64(64);
        sum += kx_cg_qtcore1(p1) + kx_cg_qtcore8(p8) + kx_cg_qtcore64(p64);
    }
    {
        QApplication app(argc, argv);
        QtCgPeer p1(1), p8(8), p64(64);
        sum += kx_cg_qtapp1(p1) + kx_cg_qtapp8(p8) + kx_cg_qtapp64(p64);
    }
#endif
    std::printf("%d messages per kind (checksum %ld)\n", kCallgrindMessages, static_cast<long>(sum));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
#ifdef KX_HAVE_QT
    // The QApplication peer needs a platform; offscreen unless one is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#endif
    if (argc > 1 && std::strcmp(argv[1], "--callgrind") == 0) {
        return RunCallgrindLoops(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    RatioReporter reporter;
#ifdef KX_HAVE_QT
    {
        QCoreApplication app(argc, argv);
        benchmark::RunSpecifiedBenchmarks(&reporter, "^BM_(Unhooked|Hooked|QtCore)");
    }
    {
        QApplication app(argc, argv);
        benchmark::RunSpecifiedBenchmarks(&reporter, "^BM_QtApp");
    }
#else
    benchmark::RunSpecifiedBenchmarks(&reporter);
#endif
    std::printf("\nratios of time per message\n");
    for (const char* n : {"1", "8", "64"}) {
        const std::string hooked = std::string("BM_Hooked/") + n;
        reporter.PrintRatio(("hooked, " + std::string(n) + " / Qt filtered, QCoreApplication").c_str(), hooked,
                            std::string("BM_QtCore/") + n);
        reporter.PrintRatio(("hooked, " + std::string(n) + " / Qt filtered, QApplication").c_str(), hooked,
                            std::string("BM_QtApp/") + n);
    }
    reporter.PrintRatio("unhooked / Qt filtered (1), QCoreApplication", "BM_Unhooked/", "BM_QtCore/1");
    benchmark::Shutdown();
    return 0;
}
