// Saving and loading one 51-column layout: IniBrowser against what a Qt program would do,
// QHeaderView::saveState of a 51-column header kept in a QSettings INI file, and the load
// against its floor in plain C. Each comparison runs the two sides in turn, in pairs of
// batches (the first side alternating), and prints the median of the pairs' ratios.
//
// Durability: a synced save is ours with KOLVEX_SYNC=1 against QSettings::sync as it comes
// (its lock file and its new copy each synced). Without sync, ours runs without KOLVEX_SYNC
// and Qt's own code runs with its sync calls answered at once: this program defines
// fdatasync and fsync, which Qt's libraries then call, and lets them through only when told.
//
//   build-release/bin/bench_layout [--pairs N]     bench/callgrind_layout.sh for instructions

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "model/IniBrowser.h"
#include "model/LColumns.h"
#include <filesystem>

#ifdef KX_HAVE_QT
#include <QApplication>
#include <QHeaderView>
#include <QSettings>
#include <QStandardItemModel>
#endif

// Sync calls of the whole process (ours and Qt's) come here; they reach the disk only while
// g_bSyncs is set, and are counted.
std::atomic<bool> g_bSyncs{true};
std::atomic<long> g_nSyncs{0};

extern "C" int fdatasync(int p_nFd) {
    if (!g_bSyncs) {
        return 0;
    }
    ++g_nSyncs;
    return static_cast<int>(::syscall(SYS_fdatasync, p_nFd));
}

extern "C" int fsync(int p_nFd) {
    if (!g_bSyncs) {
        return 0;
    }
    ++g_nSyncs;
    return static_cast<int>(::syscall(SYS_fsync, p_nFd));
}

namespace {

constexpr int kColumns = 51;

// A folder of this run, removed at the end: on the disk (/var/tmp unless KX_BENCH_DISK says
// otherwise) or in memory (/dev/shm, tmpfs).
class Folder {
public:
    explicit Folder(std::string p_sParent) {
        std::string pattern = p_sParent + "/kolvex-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror(p_sParent.c_str());
            std::exit(2);
        }
        m_sPath = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_sPath, ignored);
    }
    std::string File(const std::string& p_sName) const { return m_sPath + "/" + p_sName; }
    const std::string& Path() const { return m_sPath; }

private:
    std::string m_sPath;
};

Folder& DiskFolder() {
    static Folder folder(std::getenv("KX_BENCH_DISK") != nullptr ? std::getenv("KX_BENCH_DISK") : "/var/tmp");
    return folder;
}
Folder& MemoryFolder() {
    static Folder folder("/dev/shm");
    return folder;
}
Folder& Files() {
    return DiskFolder();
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
        col->SetVisible(kx::ToVBool(i % 3 != 0));
        col->SetPosition(kColumns + 1 - i);
        cols->Add(col);
    }
    return cols;
}

// Two sides run in turn: a pair is a batch of each (the first side alternating), its ratio
// ours / peer; the figure is the median ratio. p_fnBefore runs, untimed, before every call
// of either side.
struct Side {
    std::function<void()> fnCall;
    std::function<void()> fnBefore;
};

double BatchSeconds(const Side& p_oSide, int p_nCalls) {
    double total = 0;
    for (int i = 0; i < p_nCalls; ++i) {
        if (p_oSide.fnBefore) {
            p_oSide.fnBefore();
        }
        auto start = std::chrono::steady_clock::now();
        p_oSide.fnCall();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return total / p_nCalls;
}

double Median(std::vector<double> p_a) {
    std::sort(p_a.begin(), p_a.end());
    return p_a.empty() ? 0.0 : p_a[p_a.size() / 2];
}

int g_nPairs = 31;

void Compare(const std::string& p_sWhat, const std::string& p_sNames, const Side& p_oOurs, const Side& p_oPeer,
             int p_nBatch) {
    BatchSeconds(p_oOurs, 1); // warm both
    BatchSeconds(p_oPeer, 1);
    std::vector<double> ratios, ours, peer;
    for (int i = 0; i < g_nPairs; ++i) {
        double a = 0, b = 0;
        if (i % 2 == 0) {
            a = BatchSeconds(p_oOurs, p_nBatch);
            b = BatchSeconds(p_oPeer, p_nBatch);
        } else {
            b = BatchSeconds(p_oPeer, p_nBatch);
            a = BatchSeconds(p_oOurs, p_nBatch);
        }
        ours.push_back(a);
        peer.push_back(b);
        ratios.push_back(a / b);
    }
    std::printf("%-44s %-46s %6.3f   (%.1f / %.1f us, median of %d pairs)\n", p_sWhat.c_str(), p_sNames.c_str(),
                Median(ratios), Median(ours) * 1e6, Median(peer) * 1e6, g_nPairs);
    std::fflush(stdout);
}

// Sync calls of one call of a side, counted with syncs let through.
long SyncsOf(const std::function<void()>& p_fn) {
    long before = g_nSyncs;
    p_fn();
    return g_nSyncs - before;
}

// Another program's change, as QSettings sees one: a new modification time.
void MarkChanged(const std::string& p_sFile) {
    static int64_t stamp = 0;
    ++stamp;
    struct timespec times[2] = {{1'600'000'000 + stamp, 0}, {1'600'000'000 + stamp, 0}};
    if (::utimensat(AT_FDCWD, p_sFile.c_str(), times, 0) != 0) {
        std::abort();
    }
}

// The floors, in plain C: the least the file calls of a load cost. In place: open, lock,
// read the directory and the record, close. Crash-safe: the same with the journal's own
// calls (the fstat whose mode the journal takes, the open that finds no journal).
constexpr size_t kRecord = 5308;

// The floors' file: a directory and one layout record, as the loads of IniBrowser have.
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

void FloorLoadInPlace(const std::string& p_sFile) {
    static unsigned char directory[kRecord], record[kRecord];
    int fd = ::open(p_sFile.c_str(), O_RDONLY | O_CLOEXEC);
    ::flock(fd, LOCK_SH);
    if (::pread(fd, directory, kRecord, 0) < 0 || ::pread(fd, record, kRecord, kRecord) != kRecord) {
        std::abort();
    }
    ::close(fd);
}

void FloorLoadCrashSafe(const std::string& p_sFile, const std::string& p_sJournal) {
    static unsigned char directory[kRecord], record[kRecord];
    int fd = ::open(p_sFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat info {};
    ::fstat(fd, &info);
    ::flock(fd, LOCK_SH);
    if (::open(p_sJournal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) >= 0 || ::pread(fd, directory, kRecord, 0) < 0 ||
        ::pread(fd, record, kRecord, kRecord) != kRecord) {
        std::abort();
    }
    ::close(fd);
}

void LoadOurs(const std::string& p_sFile, int32_t p_nKey) {
    kolvex::IniBrowser browser;
    auto cols = browser.LoadInfo(p_sFile, p_nKey);
    if (!cols || cols->Count() != kColumns) {
        std::abort();
    }
    benchmark::DoNotOptimize(cols);
}

std::string SavedLayout(const Folder& p_oFolder, int32_t& p_nKey) {
    std::string file = p_oFolder.File("layout.dat");
    kolvex::IniBrowser browser;
    p_nKey = 0;
    browser.SaveInfo(file, p_nKey, FiftyOneColumns());
    return file;
}

void CompareLoadToFloors() {
    int32_t key = 0;
    const std::string file = SavedLayout(DiskFolder(), key);
    const std::string floor = FloorFile();
    const std::string journal = floor + "-journal";
    Side ours{[&] { LoadOurs(file, key); }, {}};
    Compare("load", "IniBrowser / crash-safe floor (goal 1.5)", ours,
            Side{[&] { FloorLoadCrashSafe(floor, journal); }, {}}, 200);
    Compare("load", "IniBrowser / in-place floor", ours, Side{[&] { FloorLoadInPlace(floor); }, {}}, 200);
    Compare("load", "crash-safe floor / in-place floor", Side{[&] { FloorLoadCrashSafe(floor, journal); }, {}},
            Side{[&] { FloorLoadInPlace(floor); }, {}}, 200);
}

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

void SaveQt(QHeaderView& p_oHeader, const QString& p_sFile) {
    QSettings settings(p_sFile, QSettings::IniFormat);
    settings.setValue("Layouts/1", p_oHeader.saveState());
    settings.sync();
}

void LoadQt(QHeaderView& p_oHeader, const QString& p_sFile) {
    QSettings settings(p_sFile, QSettings::IniFormat);
    if (!p_oHeader.restoreState(settings.value("Layouts/1").toByteArray())) {
        std::abort();
    }
}

void CompareSaves(const char* p_sWhere, const Folder& p_oFolder) {
    QtHeader header;
    const QString ini = QString::fromStdString(p_oFolder.File("layout.ini"));
    const std::string file = p_oFolder.File("layout.dat");
    auto cols = FiftyOneColumns();
    int32_t key = 0;
    kolvex::IniBrowser browser;
    browser.SaveInfo(file, key, cols);
    SaveQt(header.oHeader, ini);
    auto saveOurs = [&] { benchmark::DoNotOptimize(browser.SaveInfo(file, key, cols)); };
    auto saveQt = [&] { SaveQt(header.oHeader, ini); };

    ::setenv("KOLVEX_SYNC", "1", 1);
    g_bSyncs = true;
    long ourSyncs = SyncsOf(saveOurs), qtSyncs = SyncsOf(saveQt);
    Compare(std::string("save, synced, ") + p_sWhere,
            "KOLVEX_SYNC=1 / QSettings::sync (" + std::to_string(ourSyncs) + " / " + std::to_string(qtSyncs) +
                " syncs)",
            Side{saveOurs, {}}, Side{saveQt, {}}, 3);
    ::unsetenv("KOLVEX_SYNC");
    g_bSyncs = false;
    Compare(std::string("save, no sync, ") + p_sWhere, "IniBrowser / QSettings::sync, syncs answered at once",
            Side{saveOurs, {}}, Side{saveQt, {}}, 50);
    g_bSyncs = true;
}

void CompareLoads() {
    QtHeader saved;
    const QString ini = QString::fromStdString(DiskFolder().File("layout.ini"));
    SaveQt(saved.oHeader, ini);
    QtHeader header;
    header.oHeader.reset();
    int32_t key = 0;
    const std::string file = SavedLayout(DiskFolder(), key);
    Side ours{[&] { LoadOurs(file, key); }, {}};
    Compare("load, Qt's cache warm", "IniBrowser / QSettings+restoreState", ours,
            Side{[&] { LoadQt(header.oHeader, ini); }, {}}, 100);
    const std::string iniPath = ini.toStdString();
    Compare("load, file changed by another program", "IniBrowser / QSettings+restoreState",
            Side{ours.fnCall, [&] { MarkChanged(file); }},
            Side{[&] { LoadQt(header.oHeader, ini); }, [&] { MarkChanged(iniPath); }}, 100);
}
#endif

// Fixed loops for callgrind (--callgrind): each function's inclusive count divided by
// kCallgrindLoops is the instructions of one load, the collection let go included.
constexpr int kCallgrindLoops = 1000;

[[gnu::noinline]] void kx_cg_load(const std::string& p_sFile, int32_t p_nKey) {
    for (int i = 0; i < kCallgrindLoops; ++i) {
        LoadOurs(p_sFile, p_nKey);
    }
}

[[gnu::noinline]] void kx_cg_floor(const std::string& p_sFile) {
    const std::string journal = p_sFile + "-journal";
    for (int i = 0; i < kCallgrindLoops; ++i) {
        FloorLoadCrashSafe(p_sFile, journal);
    }
}

int RunForCallgrind() {
    int32_t key = 0;
    const std::string file = SavedLayout(DiskFolder(), key);
    kx_cg_load(file, key);
    kx_cg_floor(FloorFile());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--callgrind") {
        return RunForCallgrind();
    }
    if (argc == 3 && std::string(argv[1]) == "--pairs" && std::atoi(argv[2]) > 0) {
        g_nPairs = std::atoi(argv[2]);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: bench_layout [--pairs N | --callgrind]\n");
        return 2;
    }
    std::printf("disk folder %s, memory folder %s\n", DiskFolder().Path().c_str(), MemoryFolder().Path().c_str());
    CompareLoadToFloors();
#ifdef KX_HAVE_QT
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    CompareLoads();
    CompareSaves("disk", DiskFolder());
    CompareSaves("tmpfs", MemoryFolder());
#endif
    return 0;
}
