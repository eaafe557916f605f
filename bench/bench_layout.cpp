// Saving and loading one 51-column layout: IniBrowser against what a Qt program would do,
// QHeaderView::saveState of a 51-column header kept in a QSettings INI file. QSettings::sync
// always syncs its file to disk (fdatasync, also of its lock file), so the save measured here
// is SaveInfo followed by an fdatasync of the layout file; BM_IniBrowserSaveNoSync shows
// SaveInfo alone, beside two floors in plain C (in place, and with the journal's own calls).
// Prints the ratios.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/IniBrowser.h"
#include "model/LColumns.h"
#include "tests/support/TempDir.h"

#ifdef KX_HAVE_QT
#include <QApplication>
#include <QHeaderView>
#include <QSettings>
#include <QStandardItemModel>
#endif

namespace {

constexpr int kColumns = 51;

// The files of the run, in a folder of this process removed at the end.
kxtest::TempDir& Files() {
    static kxtest::TempDir folder;
    return folder;
}

// A layout as the add-on keeps it: every third column hidden, the rest in reverse order.
std::shared_ptr<kolvex::LColumns> FiftyOneColumns() {
    auto cols = std::make_shared<kolvex::LColumns>();
    for (int i = 1; i <= kColumns; ++i) {
        auto col = std::make_shared<kolvex::LColumn>();
        col->SetKey("Column" + std::to_string(i));
        col->SetText("Caption of column " + std::to_string(i));
        col->SetIndex(i);
        col->SetWidth(600 + 15 * i);
        col->SetVisible(i % 3 == 0 ? kx::vbFalse : kx::vbTrue);
        col->SetPosition(kColumns + 1 - i);
        cols->Add(col);
    }
    return cols;
}

// A new modification time before each load (not timed): QSettings keeps a parsed file in a
// process-wide cache and reads it again only when it changed, as it has when another
// program saved a layout. Both loads get the same treatment.
void MarkChanged(benchmark::State& p_state, const std::string& p_sFile, int64_t& p_nStamp) {
    p_state.PauseTiming();
    struct timespec times[2] = {{1'600'000'000 + ++p_nStamp, 0}, {1'600'000'000 + p_nStamp, 0}};
    if (::utimensat(AT_FDCWD, p_sFile.c_str(), times, 0) != 0) {
        std::abort();
    }
    p_state.ResumeTiming();
}

void BM_IniBrowserLoad(benchmark::State& p_state) {
    std::string file = Files().File("layout.dat");
    kolvex::IniBrowser browser;
    int32_t key = 0;
    browser.SaveInfo(file, key, FiftyOneColumns());
    int64_t stamp = 0;
    for (auto _ : p_state) {
        MarkChanged(p_state, file, stamp);
        auto cols = browser.LoadInfo(file, key);
        if (!cols || cols->Count() != kColumns) {
            p_state.SkipWithError("layout did not load");
            break;
        }
        benchmark::DoNotOptimize(cols);
    }
}
BENCHMARK(BM_IniBrowserLoad)->Repetitions(5)->ReportAggregatesOnly(true);

void SyncToDisk(const std::string& p_sFile) {
    int fd = ::open(p_sFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::fdatasync(fd) != 0) {
        std::abort();
    }
    ::close(fd);
}

template <bool t_bSync> void BM_IniBrowserSave(benchmark::State& p_state) {
    std::string file = Files().File("layout.dat");
    auto cols = FiftyOneColumns();
    kolvex::IniBrowser browser;
    int32_t key = 0;
    browser.SaveInfo(file, key, cols);
    for (auto _ : p_state) {
        benchmark::DoNotOptimize(browser.SaveInfo(file, key, cols));
        if constexpr (t_bSync) {
            SyncToDisk(file);
        }
    }
}
BENCHMARK(BM_IniBrowserSave<true>)->Name("BM_IniBrowserSave")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_IniBrowserSave<false>)
    ->Name("BM_IniBrowserSaveNoSync")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The floors, in plain C: the least the file calls of a save and a load cost. In place: open,
// lock, read the directory, write the record, close. The journal's own: the same with exactly
// the calls the journal adds (the fstat whose mode the journal takes, creating it, writing it,
// removing it, closing it). Loads: open, lock, read the directory and the record, close.
constexpr size_t kRecord = 5308;
constexpr size_t kJournal = 16 + 4 + kRecord + 4;

// The floors' file: a directory and one layout record, as the benchmarks of IniBrowser have.
std::string FloorFile() {
    std::string file = Files().File("floor.dat");
    static unsigned char records[2 * kRecord];
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || ::pwrite(fd, records, sizeof records, 0) != static_cast<ssize_t>(sizeof records)) {
        std::abort();
    }
    ::close(fd);
    return file;
}

void BM_FloorSaveInPlace(benchmark::State& p_state) {
    std::string file = FloorFile();
    static unsigned char directory[kRecord], record[kRecord];
    for (auto _ : p_state) {
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ::flock(fd, LOCK_EX);
        if (::pread(fd, directory, kRecord, 0) < 0 || ::pwrite(fd, record, kRecord, kRecord) != kRecord) {
            std::abort();
        }
        ::close(fd);
    }
}
BENCHMARK(BM_FloorSaveInPlace)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FloorSaveJournal(benchmark::State& p_state) {
    std::string file = FloorFile();
    std::string journal = file + "-journal";
    static unsigned char directory[kRecord], record[kRecord], entry[kJournal];
    for (auto _ : p_state) {
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        struct stat info {};
        ::fstat(fd, &info);
        ::flock(fd, LOCK_EX);
        int jfd = ::open(journal.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, info.st_mode & 0666);
        if (jfd < 0 || ::pread(fd, directory, kRecord, 0) < 0 || ::pwrite(jfd, entry, kJournal, 0) != kJournal ||
            ::pwrite(fd, record, kRecord, kRecord) != kRecord || ::unlink(journal.c_str()) != 0) {
            std::abort();
        }
        ::close(jfd);
        ::close(fd);
    }
}
BENCHMARK(BM_FloorSaveJournal)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FloorLoadInPlace(benchmark::State& p_state) {
    std::string file = FloorFile();
    static unsigned char directory[kRecord], record[kRecord];
    int64_t stamp = 0;
    for (auto _ : p_state) {
        MarkChanged(p_state, file, stamp);
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ::flock(fd, LOCK_SH);
        if (::pread(fd, directory, kRecord, 0) < 0 || ::pread(fd, record, kRecord, kRecord) != kRecord) {
            std::abort();
        }
        ::close(fd);
    }
}
BENCHMARK(BM_FloorLoadInPlace)->Repetitions(5)->ReportAggregatesOnly(true);

// A load with the journal's own calls: the fstat, and the open that finds no journal.
void BM_FloorLoadJournal(benchmark::State& p_state) {
    std::string file = FloorFile();
    std::string journal = file + "-journal";
    static unsigned char directory[kRecord], record[kRecord];
    int64_t stamp = 0;
    for (auto _ : p_state) {
        MarkChanged(p_state, file, stamp);
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat info {};
        ::fstat(fd, &info);
        ::flock(fd, LOCK_SH);
        if (::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) >= 0 || ::pread(fd, directory, kRecord, 0) < 0 ||
            ::pread(fd, record, kRecord, kRecord) != kRecord) {
            std::abort();
        }
        ::close(fd);
    }
}
BENCHMARK(BM_FloorLoadJournal)->Repetitions(5)->ReportAggregatesOnly(true);

#ifdef KX_HAVE_QT
// The same layout in a header: sizes, hidden sections, reversed order.
struct QtHeader {
    QStandardItemModel oModel{0, kColumns};
    QHeaderView oHeader{Qt::Horizontal};
    QtHeader() {
        for (int i = 0; i < kColumns; ++i) {
            oModel.setHorizontalHeaderItem(i, new QStandardItem(QString("Caption of column %1").arg(i + 1)));
        }
        oHeader.setModel(&oModel);
        for (int i = 0; i < kColumns; ++i) {
            oHeader.resizeSection(i, 40 + i);
            oHeader.setSectionHidden(i, (i + 1) % 3 == 0);
        }
        for (int i = 0; i < kColumns / 2; ++i) {
            oHeader.swapSections(i, kColumns - 1 - i);
        }
    }
};

QString IniFile() {
    return QString::fromStdString(Files().File("layout.ini"));
}

void SaveQt(QHeaderView& p_oHeader) {
    QSettings settings(IniFile(), QSettings::IniFormat);
    settings.setValue("Layouts/1", p_oHeader.saveState());
    settings.sync();
}

void BM_QSettingsHeaderLoad(benchmark::State& p_state) {
    QtHeader saved;
    SaveQt(saved.oHeader);
    QtHeader header;
    header.oHeader.reset();
    int64_t stamp = 0;
    for (auto _ : p_state) {
        MarkChanged(p_state, IniFile().toStdString(), stamp);
        QSettings settings(IniFile(), QSettings::IniFormat);
        if (!header.oHeader.restoreState(settings.value("Layouts/1").toByteArray())) {
            p_state.SkipWithError("header state did not restore");
            break;
        }
    }
}
BENCHMARK(BM_QSettingsHeaderLoad)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_QSettingsHeaderSave(benchmark::State& p_state) {
    QtHeader header;
    SaveQt(header.oHeader);
    for (auto _ : p_state) {
        SaveQt(header.oHeader);
    }
}
BENCHMARK(BM_QSettingsHeaderSave)->Repetitions(5)->ReportAggregatesOnly(true);

#endif

// Keeps each benchmark's median time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& p_aRuns) override {
        for (const Run& run : p_aRuns) {
            if (run.error_occurred) {
                continue;
            }
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_mTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                m_mTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(p_aRuns);
    }
    void PrintRatio(const char* p_sWhat, const std::string& p_sOurs, const std::string& p_sPeer,
                    const char* p_sNames = "IniBrowser / QSettings+QHeaderView") const {
        auto ours = m_mTimes.find(p_sOurs), peer = m_mTimes.find(p_sPeer);
        if (ours != m_mTimes.end() && peer != m_mTimes.end() && peer->second > 0) {
            std::printf("%s: %s = %.3f\n", p_sWhat, p_sNames, ours->second / peer->second);
        }
    }

private:
    std::map<std::string, double> m_mTimes;
};

} // namespace

// Fixed loops for callgrind (--callgrind): each function's inclusive count divided by
// kCallgrindLoops is the instructions of one load, the collection let go included.
constexpr int kCallgrindLoops = 1000;

[[gnu::noinline]] void kx_cg_load(const std::string& p_sFile, int32_t p_nKey) {
    kolvex::IniBrowser browser;
    for (int i = 0; i < kCallgrindLoops; ++i) {
        benchmark::DoNotOptimize(browser.LoadInfo(p_sFile, p_nKey));
    }
}

[[gnu::noinline]] void kx_cg_floor(const std::string& p_sFile) {
    std::string journal = p_sFile + "-journal";
    static unsigned char directory[kRecord], record[kRecord];
    for (int i = 0; i < kCallgrindLoops; ++i) {
        int fd = ::open(p_sFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat info {};
        ::fstat(fd, &info);
        ::flock(fd, LOCK_SH);
        if (::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) >= 0 || ::pread(fd, directory, kRecord, 0) < 0 ||
            ::pread(fd, record, kRecord, kRecord) != kRecord) {
            std::abort();
        }
        ::close(fd);
    }
}

int RunForCallgrind() {
    std::string file = Files().File("layout.dat");
    kolvex::IniBrowser browser;
    int32_t key = 0;
    browser.SaveInfo(file, key, FiftyOneColumns());
    kx_cg_load(file, key);
    kx_cg_floor(FloorFile());
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--callgrind") {
        return RunForCallgrind();
    }
#ifdef KX_HAVE_QT
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("save", "BM_IniBrowserSave", "BM_QSettingsHeaderSave");
    reporter.PrintRatio("load", "BM_IniBrowserLoad", "BM_QSettingsHeaderLoad");
    reporter.PrintRatio("save, no sync", "BM_IniBrowserSaveNoSync", "BM_FloorSaveJournal",
                        "IniBrowser / floor of its journal's own I/O");
    reporter.PrintRatio("save, no sync", "BM_IniBrowserSaveNoSync", "BM_FloorSaveInPlace",
                        "IniBrowser / in-place floor");
    reporter.PrintRatio("crash safety", "BM_FloorSaveJournal", "BM_FloorSaveInPlace",
                        "journal floor / in-place floor");
    reporter.PrintRatio("load", "BM_IniBrowserLoad", "BM_FloorLoadInPlace", "IniBrowser / in-place floor");
    reporter.PrintRatio("load", "BM_FloorLoadJournal", "BM_FloorLoadInPlace", "journal's load floor / in-place floor");
    benchmark::Shutdown();
    return 0;
}
