// One header resize event at 51 columns: the same form on the Qt backend (offscreen), its
// list's header dragged by real mouse moves with the left button held on a divider, once
// with the Kolvex add-on attached (created by the container from libKolvex.so, as Harnix
// does) and once without it; each move is followed by the events it posted (the repaint),
// in both. Printed at the end as the ratio of time per event, with the heap each form holds.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_resize

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <malloc.h>
#include <unistd.h>

#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include <nlohmann/json.hpp>

#include "platform/container/ClassLoader.h"
#include "platform/container/StoredForm.h"
#include "platform/listview/ListView.h"
#include "platform/qt/QtBackend.h"

namespace {

namespace fs = std::filesystem;
constexpr int kColumns = 51;
// Sections count from 0, so this is the fourth column. With 900 twips each, its right edge lies at
// 4 * 900 = 3600 twips, well within the list's 9000.
constexpr int kDragged = 3; // the logical section whose divider is dragged, inside the window

// Points at the backend on main's stack and owns nothing. main sets it before the benchmarks run,
// since BM_Resize reads it without a check.
kx::qt::QtBackend* g_pUi = nullptr;
// In-use heap in kB under "with" and "without". Each call of BM_Resize overwrites its entry, so
// the last one is what main prints.
std::map<std::string, double> g_mHeapKb;

fs::path Folder() {
    // The static is initialised on the first call, so the form files, the add-on's file and the
    // registry store all share one directory.
    static const fs::path dir = [] {
        // mkdtemp writes the generated name over the X's in place, hence a modifiable string.
        std::string pattern = (fs::temp_directory_path() / "kolvex-bench-XXXXXX").string();
        return ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::temp_directory_path();
    }();
    return dir;
}

// The form: 51 columns of 900 twips, with or without the add-on attached to the list.
std::unique_ptr<kx::container::StoredForm> LoadForm(bool p_bAddOn, kx::container::ClassLoader& p_oLoader) {
    nlohmann::json headers = nlohmann::json::array();
    for (int i = 1; i <= kColumns; ++i) {
        headers.push_back(
            {{"Text", "Column" + std::to_string(i)}, {"Key", "K" + std::to_string(i)}, {"Width", 900}});
    }
    nlohmann::json controls = nlohmann::json::array();
    controls.push_back({{"class", "ListView"},
                        {"name", "ListView1"},
                        {"settings", {{"Width", 9000}, {"Height", 3000}, {"View", "report"}}},
                        {"columnHeaders", headers}});
    if (p_bAddOn) {
        // ListName ties the add-on to the list and must equal the list's "name" above, which
        // BM_Resize also looks up.
        controls.push_back({{"class", "Kolvex.QzListAddon"},
                            {"name", "QzListAddon1"},
                            {"properties",
                             {{"ListName", "ListView1"},
                              {"IniFile", (Folder() / "Resize.dat").string()},
                              {"FileKey", 0},
                              {"PathFromReg", false}}}});
    }
    nlohmann::json form = {{"format", "kolvex-form/1"},
                           {"class", "Form"},
                           {"name", "frmResize"},
                           {"settings", {{"ClientWidth", 9000}, {"ClientHeight", 3000}}},
                           {"controls", controls}};
    const fs::path file = Folder() / (p_bAddOn ? "with.kxform" : "without.kxform");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load reads it.
    std::ofstream(file) << form.dump();
    return kx::container::StoredForm::Load(file, kx::container::EFormMode::fmRun, p_oLoader);
}

void BM_Resize(benchmark::State& p_oState, bool p_bAddOn) {
    // Declared before the form so that it is destroyed after it, and before the heap baseline so
    // that its construction is not counted.
    kx::container::ClassLoader loader;
    size_t before = mallinfo2().uordblks;
    std::unique_ptr<kx::container::StoredForm> stored = LoadForm(p_bAddOn, loader);
    auto form = stored->GetForm();
    form->Show();
    // Taken after Show and before the drag, so it covers loading and showing but no resize.
    g_mHeapKb[p_bAddOn ? "with" : "without"] = static_cast<double>(mallinfo2().uordblks - before) / 1024.0;
    auto lv = form->ControlOf<kx::listview::ListView>("ListView1");
    auto* tree = qobject_cast<QTreeWidget*>(g_pUi->WidgetOf(*lv));
    // The cast gives null for any other widget type, and the test order keeps tree->window() from
    // being reached then. The wait runs the event loop until the window is exposed.
    if (tree == nullptr || !QTest::qWaitForWindowExposed(tree->window())) {
        p_oState.SkipWithError("the form's window did not show");
        return;
    }
    QHeaderView* h = tree->header();
    QWidget* vp = h->viewport();
    const int y = h->height() / 2;
    // The last pixel of the section, where the header takes a press as grabbing the divider: a
    // section starting at 180 and 60 wide gives 239.
    const int x0 = h->sectionViewportPosition(kDragged) + h->sectionSize(kDragged) - 1;
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(x0, y));
    // 0 stands for the press position, so the moves go to x0 + 8, x0, x0 + 8 and so on, and no two
    // in a row share a position.
    int step = 0;
    for (auto _ : p_oState) {
        // To and fro by 8 pixels: every move resizes the section.
        step = (step + 1) % 2;
        QTest::mouseMove(vp, QPoint(x0 + 8 * step, y));
        QCoreApplication::processEvents();
    }
    // Ends the drag outside the timed loop, as the press began it.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(x0, y));
    p_oState.counters["heap_kB"] = g_mHeapKb[p_bAddOn ? "with" : "without"];
    form->Unload();
}

void BM_ResizeWithoutAddOn(benchmark::State& p_oState) {
    BM_Resize(p_oState, false);
}
void BM_ResizeWithAddOn(benchmark::State& p_oState) {
    BM_Resize(p_oState, true);
}
// Repetitions make the library report aggregates, the median among them; without them
// RatioReporter would find nothing to store.
BENCHMARK(BM_ResizeWithoutAddOn)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_ResizeWithAddOn)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Prints the usual console table and keeps each benchmark's median on the way, so that main can
// divide them after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& p_aRuns) override {
        for (const Run& run : p_aRuns) {
            // function_name is the bare name as registered, without the repetition suffix, so it
            // matches the strings main passes to Ratio.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_mTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(p_aRuns);
    }
    // Divides A's median by B's, so 12 against 10 gives 1.2. The result is 0 when either is
    // absent, as when a filter left one out, or when B's is 0.
    double Ratio(const std::string& p_sA, const std::string& p_sB) const {
        auto a = m_mTimes.find(p_sA);
        auto b = m_mTimes.find(p_sB);
        return a != m_mTimes.end() && b != m_mTimes.end() && b->second > 0 ? a->second / b->second : 0.0;
    }

private:
    // Median real time per iteration by function name. Both benchmarks use microseconds, so the
    // unit cancels in the ratio.
    std::map<std::string, double> m_mTimes;
};

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM",
             std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
    ::setenv("KOLVEX_REGISTRY", (Folder() / "registry.db").c_str(), 1);
    // Qt chooses its platform when the application object is made, so the environment is set up
    // before this.
    kx::qt::QtBackend ui(argc, argv);
    g_pUi = &ui;
    // Removes the flags it knows from argv, so that whatever is left counts as unrecognised below.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\none header resize event at %d columns, with the add-on / without (median): %.2f (goal at "
                "most 1.2)\n",
                kColumns, reporter.Ratio("BM_ResizeWithAddOn", "BM_ResizeWithoutAddOn"));
    // A variant that did not run has no entry, and operator[] then yields 0.
    std::printf("heap held by the shown form: with the add-on %.0f kB, without %.0f kB\n", g_mHeapKb["with"],
                g_mHeapKb["without"]);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
