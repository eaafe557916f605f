// Harnix's start-up to its first shown frame against a bare Qt program showing the same
// three-column list (bench/peers/startup_peer.cpp), both started as processes, and the peak
// memory (maximum resident set) of each. Harnix is timed until its script's first action
// runs, which happens once its window is exposed; the peer prints at the same moment, found
// the same way. Both run offscreen, then on xcb when there is a display (under xvfb-run).
//
//   build/bin/bench_startup; xvfb-run -a build/bin/bench_startup

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path Bin() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

struct Started {
    double fSeconds = 0; // to the first line on stdout
    long nMaxRssKb = 0;
    bool bOk = false;
};

// Starts the program in p_oDir, times it to its first line on stdout, then waits for its end.
Started StartOnce(const std::vector<std::string>& p_aArgs, const fs::path& p_oDir) {
    int out[2];
    Started s;
    if (::pipe(out) != 0) {
        return s;
    }
    std::vector<std::string> args = p_aArgs;
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, p_oDir.c_str());
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    auto start = std::chrono::steady_clock::now();
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return s;
    }
    char c = 0;
    bool line = false;
    while (::read(out[0], &c, 1) == 1) {
        if (c == '\n') {
            line = true;
            break;
        }
    }
    auto shown = std::chrono::steady_clock::now();
    while (::read(out[0], &c, 1) == 1) {
    }
    ::close(out[0]);
    int status = 0;
    rusage use{};
    ::wait4(pid, &status, 0, &use);
    s.fSeconds = std::chrono::duration<double>(shown - start).count();
    s.nMaxRssKb = use.ru_maxrss;
    s.bOk = line && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return s;
}

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "kolvex-bench-XXXXXX").string();
        m_oPath = ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::temp_directory_path();
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(m_oPath, ec);
    }
    const fs::path& Path() const { return m_oPath; }

private:
    fs::path m_oPath;
};

double Median(std::vector<double> p_a) {
    std::sort(p_a.begin(), p_a.end());
    return p_a.empty() ? 0.0 : p_a[p_a.size() / 2];
}

// Harnix and the peer started in turn, so that a machine busy with other work slows both
// alike; each pair gives a ratio, and the median ratio is the figure.
void HarnixAgainstBareQt(benchmark::State& p_oState, const char* p_sPlatform, double p_fGoal) {
    if (std::string(p_sPlatform) == "xcb" && std::getenv("DISPLAY") == nullptr) {
        p_oState.SkipWithError("no display (run under xvfb-run -a)");
        return;
    }
    ::setenv("QT_QPA_PLATFORM", p_sPlatform, 1);
    Folder dir;
    std::ofstream(dir.Path() / "script.txt") << "dump\n";
    ::setenv("KOLVEX_REGISTRY", (dir.Path() / "registry.db").c_str(), 1);
    const std::vector<std::string> harnix{(Bin() / "harnix").string(), "--script",
                                          (dir.Path() / "script.txt").string()};
    const std::vector<std::string> peer{(Bin() / "bench_startup_peer").string()};
    std::vector<double> harnixMs, peerMs, ratios;
    long harnixKb = 0, peerKb = 0;
    for (auto _ : p_oState) {
        Started h = StartOnce(harnix, dir.Path());
        Started q = StartOnce(peer, dir.Path());
        if (!h.bOk || !q.bOk) {
            p_oState.SkipWithError(!h.bOk ? "harnix did not start and end cleanly"
                                          : "the peer did not start and end cleanly");
            return;
        }
        p_oState.SetIterationTime(h.fSeconds);
        harnixMs.push_back(h.fSeconds * 1e3);
        peerMs.push_back(q.fSeconds * 1e3);
        ratios.push_back(h.fSeconds / q.fSeconds);
        harnixKb = std::max(harnixKb, h.nMaxRssKb);
        peerKb = std::max(peerKb, q.nMaxRssKb);
    }
    p_oState.counters["harnix_ms"] = Median(harnixMs);
    p_oState.counters["bare_qt_ms"] = Median(peerMs);
    p_oState.counters["ratio"] = Median(ratios);
    p_oState.counters["harnix_peak_kB"] = static_cast<double>(harnixKb);
    p_oState.counters["bare_qt_peak_kB"] = static_cast<double>(peerKb);
    std::printf("Harnix / bare Qt, %s, start-up to the first shown frame (median of %zu pairs): %.2f (goal at "
                "most %.2f)\n",
                p_sPlatform, ratios.size(), Median(ratios), p_fGoal);
    std::printf("peak memory: Harnix %ld kB, bare Qt %ld kB, ratio %.2f\n", harnixKb, peerKb,
                peerKb > 0 ? static_cast<double>(harnixKb) / static_cast<double>(peerKb) : 0.0);
}

void BM_HarnixAgainstBareQtOffscreen(benchmark::State& p_oState) {
    HarnixAgainstBareQt(p_oState, "offscreen", 1.10);
}
void BM_HarnixAgainstBareQtXcb(benchmark::State& p_oState) {
    HarnixAgainstBareQt(p_oState, "xcb", 1.15);
}

BENCHMARK(BM_HarnixAgainstBareQtOffscreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_HarnixAgainstBareQtXcb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
