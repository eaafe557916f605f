// A Qt program's own QTableView of 51 columns, 17 of them hidden by the stored layout: the view
// with kx::qt::HeaderAddon attached (the layout from the add-on's file) against the same view
// restoring QHeaderView::restoreState from QSettings, as the program does without Kolvex.
// Measured: attach (or restore) and the first frame of a new view; on a shown view, a column
// the model inserts and removes again, a divider drag, a section drag, a sorting click and the
// field chooser (beside the program's own chooser). Interleaved pairs of batches; the median
// of the pairs' ratios. With --once KIND-ours or KIND-peer (KIND attach, insert, resize, moves
// or sorts) one side alone, a batch to warm up and one counted, for callgrind
// (bench/callgrind_adopted.sh).
//
//   QT_QPA_PLATFORM=offscreen build-release/bin/bench_adopted [--pairs N]

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>

#include "bench/ChooserPeer.h"
#include "bench/HiddenLayout.h"
#include "bench/QtForms.h"
#include <kolvex/qt/HeaderAddon.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

namespace {

void ZeroCounts() {
#ifdef CALLGRIND_ZERO_STATS
    CALLGRIND_ZERO_STATS;
#endif
}

constexpr int kColumns = 51;
constexpr int kRows = 20;
constexpr int kAttaches = 4; // views made in an attach batch
constexpr int kInserts = 4;  // columns inserted and removed in a batch
constexpr int kSteps = 20;   // divider steps in a batch
constexpr int kMoves = 4;    // section drags, and caption clicks, in a batch

bool Hidden(int p_nIndex) {
    return kxbench::HiddenColumn(p_nIndex);
}

std::string LayoutFile() {
    return (kxbench::Folder() / "columns.layout").string();
}

void StoreLayout() {
    kxbench::StoreHiddenLayout(LayoutFile(), kColumns, 1);
}

kx::qt::HeaderAddonOptions Options() {
    kx::qt::HeaderAddonOptions o;
    o.sLayoutFile = LayoutFile();
    o.nLayoutKey = 1;
    o.nKeyRole = Qt::UserRole;
    return o;
}

struct Table {
    Table() {
        model.setColumnCount(kColumns);
        model.setRowCount(kRows);
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QStandardItem(QString("Column%1").arg(c + 1));
            item->setData(QString("K%1").arg(c + 1), Qt::UserRole);
            model.setHorizontalHeaderItem(c, item);
            for (int r = 0; r < kRows; ++r) {
                model.setItem(r, c, new QStandardItem(QString("r%1c%2").arg(r).arg(c)));
            }
        }
        view.setModel(&model);
        view.horizontalHeader()->setSectionsMovable(true);
        view.setGeometry(0, 0, 1200, 500);
    }
    void FirstFrame() {
        view.show();
        QCoreApplication::processEvents(); // laid out and painted
    }
    QStandardItemModel model;
    QTableView view;
};

QSettings& Settings() {
    static QSettings s((kxbench::Folder() / "program.ini").c_str(), QSettings::IniFormat);
    return s;
}

// The program's own saveState of the same header as the add-on leaves it.
void StoreState() {
    Table t;
    QHeaderView& h = *t.view.horizontalHeader();
    for (int i = 1; i <= kColumns; ++i) {
        h.resizeSection(i - 1, 60);
        if (Hidden(i)) {
            h.moveSection(h.visualIndex(i - 1), 0);
            h.hideSection(i - 1);
        }
    }
    Settings().setValue("orders/columns", h.saveState());
    Settings().sync();
}

// The measured steps, each a function of its own that is never inlined and holds no lambda:
// callgrind counts inside them by name (bench/callgrind_adopted.sh).
[[gnu::noinline]] void AttachAndShow(Table& p_t, std::unique_ptr<kx::qt::HeaderAddon>& p_oColumns) {
    p_oColumns = std::make_unique<kx::qt::HeaderAddon>(p_t.view.horizontalHeader(), Options());
    p_t.FirstFrame();
}

[[gnu::noinline]] void RestoreAndShow(Table& p_t) {
    p_t.view.horizontalHeader()->restoreState(Settings().value("orders/columns").toByteArray());
    p_t.FirstFrame();
}

double AttachOurs() {
    double total = 0.0;
    for (int i = 0; i < kAttaches; ++i) {
        Table t;
        std::unique_ptr<kx::qt::HeaderAddon> columns;
        total += kxbench::Seconds([&] { AttachAndShow(t, columns); });
    }
    return total / kAttaches;
}

double AttachPeer() {
    double total = 0.0;
    for (int i = 0; i < kAttaches; ++i) {
        Table t;
        total += kxbench::Seconds([&] { RestoreAndShow(t); });
    }
    return total / kAttaches;
}

// One shown view of each side, for what the user and the model do to it, each followed by
// the events it posted: a column appended and removed again (at the end both show it last;
// in the middle Qt shows a new section at its model index, the add-on beside its left
// neighbour, and the views would paint other columns); a divider dragged; a section dragged
// three places right and back; a click on a caption, which sorts; the field chooser (a right
// click, its menu's item, the first entry's tick changed, OK). Without Kolvex the program's
// own header menu opens its own chooser, whose OK saves saveState.
struct Shown {
    explicit Shown(bool p_bOurs) {
        QHeaderView& h = *t.view.horizontalHeader();
        t.view.setSortingEnabled(true);
        if (p_bOurs) {
            columns = std::make_unique<kx::qt::HeaderAddon>(&h, Options());
        } else {
            h.restoreState(Settings().value("orders/columns").toByteArray());
            h.setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(&h, &QHeaderView::customContextMenuRequested, &t.view,
                             [this, &h](const QPoint& p_pt) {
                                 QMenu menu(&t.view);
                                 QAction* item = menu.addAction("Field Chooser...");
                                 if (menu.exec(h.viewport()->mapToGlobal(p_pt)) != item) {
                                     return;
                                 }
                                 kxbench::PeerChooser dlg(h);
                                 if (dlg.exec() == QDialog::Accepted) {
                                     dlg.Apply();
                                     Settings().setValue("orders/columns", h.saveState());
                                     Settings().sync();
                                 }
                             });
        }
        t.FirstFrame();
        if (!QTest::qWaitForWindowExposed(&t.view)) {
            std::fprintf(stderr, "bench_adopted: the view did not show\n");
            std::exit(1);
        }
    }
    QHeaderView& Header() { return *t.view.horizontalHeader(); }
    // The logical section shown at a visual place counted from the first shown one.
    int ShownAt(int p_nPlace) {
        QHeaderView& h = Header();
        for (int v = 0, n = 0; v < h.count(); ++v) {
            if (!h.isSectionHidden(h.logicalIndex(v)) && n++ == p_nPlace) {
                return h.logicalIndex(v);
            }
        }
        return -1;
    }
    [[gnu::noinline]] void InsertColumn() {
        t.model.insertColumn(kColumns);
        QCoreApplication::processEvents();
    }
    [[gnu::noinline]] void RemoveColumn() {
        t.model.removeColumn(kColumns);
        QCoreApplication::processEvents();
    }
    double Inserts(bool p_bInsert) {
        double total = 0.0;
        for (int i = 0; i < kInserts; ++i) {
            if (p_bInsert) {
                total += kxbench::Seconds([&] { InsertColumn(); });
                RemoveColumn();
            } else {
                InsertColumn();
                total += kxbench::Seconds([&] { RemoveColumn(); });
            }
        }
        return total / kInserts;
    }
    [[gnu::noinline]] void DividerStep(int p_nX, int p_nY) {
        QTest::mouseMove(Header().viewport(), QPoint(p_nX, p_nY));
        QCoreApplication::processEvents();
    }
    // A batch of steps of one divider drag, 8 pixels to and fro, each with its events.
    double ResizeSteps() {
        QHeaderView& h = Header();
        QWidget* vp = h.viewport();
        const int l = ShownAt(2);
        const int y = h.height() / 2;
        const int x = h.sectionViewportPosition(l) + h.sectionSize(l) - 1;
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(x, y));
        const double t0 = kxbench::Seconds([&] {
            for (int s = 1; s <= kSteps; ++s) {
                DividerStep(x + (s % 2 == 1 ? 8 : 0), y);
            }
        });
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(x, y));
        QCoreApplication::processEvents();
        return t0 / kSteps;
    }
    int Middle(int p_nLogical) {
        return Header().sectionViewportPosition(p_nLogical) + Header().sectionSize(p_nLogical) / 2;
    }
    // A section dragged from one place onto another, dropped, with the events after it.
    [[gnu::noinline]] void DragSection(int p_nFrom, int p_nTo) {
        QWidget* vp = Header().viewport();
        const int y = Header().height() / 2;
        const int from = Middle(ShownAt(p_nFrom));
        const int to = Middle(ShownAt(p_nTo));
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(from, y));
        QTest::mouseMove(vp, QPoint(from + (to > from ? 20 : -20), y));
        QTest::mouseMove(vp, QPoint(to, y));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(to, y));
        QCoreApplication::processEvents();
    }
    // A section dragged onto the one three places right, then back.
    double Moves() {
        return kxbench::Seconds([&] {
                   for (int m = 0; m < kMoves; ++m) {
                       DragSection(m % 2 == 0 ? 1 : 4, m % 2 == 0 ? 4 : 1);
                   }
               }) /
               kMoves;
    }
    [[gnu::noinline]] void ClickCaption(QPoint p_pt) {
        QTest::mouseClick(Header().viewport(), Qt::LeftButton, {}, p_pt);
        QCoreApplication::processEvents();
    }
    // Clicks on a caption: the rows sorted one way, then the other.
    double Sorts() {
        QHeaderView& h = Header();
        const int l = ShownAt(3);
        const QPoint at(h.sectionViewportPosition(l) + h.sectionSize(l) / 2, h.height() / 2);
        return kxbench::Seconds([&] {
                   for (int c = 0; c < kMoves; ++c) {
                       ClickCaption(at);
                   }
               }) /
               kMoves;
    }
    kxbench::Use Chooser() { return kxbench::RightClick(Header()); }

    Table t;
    std::unique_ptr<kx::qt::HeaderAddon> columns;
};

} // namespace

int main(int argc, char** argv) {
    kxbench::OffscreenWithOwnRegistry();
    const int pairs = kxbench::PairsArg(argc, argv, 31);
    std::string once;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--once") {
            once = argv[i + 1];
        }
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    ::unsetenv("KOLVEX_SYNC");
    StoreLayout();
    StoreState();
    kxbench::User user;
    kxbench::g_pUser = &user;
    app.installEventFilter(&user);
    {
        Shown ours(true);
        Shown peer(false);
        if (!once.empty()) {
            // One side alone, warmed up by one batch, then one batch measured.
            const bool mine = once.ends_with("-ours");
            Shown& side = mine ? ours : peer;
            const std::string kind = once.substr(0, once.rfind('-'));
            std::function<void()> batch;
            if (kind == "attach") {
                batch = [mine] { mine ? AttachOurs() : AttachPeer(); };
            } else if (kind == "insert") {
                batch = [&side] {
                    side.Inserts(true);
                    side.Inserts(false);
                };
            } else if (kind == "resize") {
                batch = [&side] { side.ResizeSteps(); };
            } else if (kind == "moves") {
                batch = [&side] { side.Moves(); };
            } else if (kind == "sorts") {
                batch = [&side] { side.Sorts(); };
            }
            if (!batch || (!mine && !once.ends_with("-peer"))) {
                std::fprintf(stderr, "bench_adopted: unknown side %s\n", once.c_str());
                return 2;
            }
            batch();
            ZeroCounts(); // the warm-up batch is not counted
            batch();
        } else {
            for (Shown* s : {&ours, &peer}) {
                s->ResizeSteps();
                s->Moves();
                s->Sorts();
            }
            const auto attach = kxbench::Pairs(pairs, AttachOurs, AttachPeer);
            const auto insert = kxbench::Pairs(
                pairs, [&] { return ours.Inserts(true); }, [&] { return peer.Inserts(true); });
            const auto remove = kxbench::Pairs(
                pairs, [&] { return ours.Inserts(false); }, [&] { return peer.Inserts(false); });
            const auto resize = kxbench::Pairs(
                pairs, [&] { return ours.ResizeSteps(); }, [&] { return peer.ResizeSteps(); });
            const auto moves = kxbench::Pairs(
                pairs, [&] { return ours.Moves(); }, [&] { return peer.Moves(); });
            const auto sorts = kxbench::Pairs(
                pairs, [&] { return ours.Sorts(); }, [&] { return peer.Sorts(); });
            // The chooser last: the program's own puts the hidden sections after the shown ones.
            for (Shown* s : {&ours, &peer}) {
                s->Chooser();
                s->Chooser(); // the first entry's tick changed and back
            }
            const auto [opening, confirm] = kxbench::ChooserPairs(
                pairs, [&] { return ours.Chooser(); }, [&] { return peer.Chooser(); });
            std::printf("%d columns, %d hidden, %d pairs; microseconds (median batch), with the add-on / "
                        "restoreState\n",
                        kColumns, kColumns / 3, pairs);
            auto line = [](const char* p_sWhat, const kxbench::PairResult& p_r, const char* p_sGoal) {
                std::printf("%-30s %9.1f %9.1f   ratio %.3f%s\n", p_sWhat, p_r.dOurs * 1e6, p_r.dPeer * 1e6,
                            p_r.dRatio, p_sGoal);
            };
            line("attach and first frame", attach, "  (goal at most 1.15)");
            line("column inserted", insert, "  (goal at most 1.05)");
            line("column removed", remove, "  (goal at most 1.05)");
            line("divider step", resize, "  (goal at most 1.05)");
            line("section drag", moves, "  (goal at most 1.05)");
            line("sorting click", sorts, "  (goal at most 1.05)");
            line("chooser opening", opening, "  (goal at most 1.05)");
            line("chooser OK", confirm, "  (goal at most 1.05)");
        }
    }
    std::error_code ec;
    kxbench::fs::remove_all(kxbench::Folder(), ec);
    return 0;
}
