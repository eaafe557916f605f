// A Qt program's own QTableView of 51 columns, 17 of them hidden by the stored layout: the view
// with kx::qt::HeaderAddon attached (the layout from the add-on's file) against the same view
// restoring QHeaderView::restoreState from QSettings, as the program does without Kolvex.
// Measured: attach (or restore) and the first frame of a new view; a column the model inserts
// and removes again on a shown view. Interleaved pairs of batches; the median of the pairs'
// ratios. With --once SIDE (attach-ours, attach-peer, insert-ours, insert-peer) one batch of one
// side only, for callgrind (bench/callgrind_adopted.sh).
//
//   QT_QPA_PLATFORM=offscreen build-release/bin/bench_adopted [--pairs N]

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QHeaderView>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>

#include "bench/QtForms.h"
#include "model/IniBrowser.h"
#include "model/LColumns.h"
#include "platform/qt/HeaderAddon.h"

namespace {

constexpr int kColumns = 51;
constexpr int kRows = 20;
constexpr int kAttaches = 4; // views made in an attach batch
constexpr int kInserts = 4;  // columns inserted and removed in a batch

bool Hidden(int p_nIndex) {
    return p_nIndex % 3 == 0; // every third: 17 of the 51
}

std::string LayoutFile() {
    return (kxbench::Folder() / "columns.layout").string();
}

// The add-on's layout: every third column hidden, the rest in their own order, 900 twips.
void StoreLayout() {
    auto cols = std::make_shared<kolvex::LColumns>();
    int32_t place = 1;
    for (int i = 1; i <= kColumns; ++i) {
        auto col = std::make_shared<kolvex::LColumn>();
        col->SetKey("K" + std::to_string(i));
        col->SetText("Column" + std::to_string(i));
        col->SetIndex(i);
        col->SetWidth(900);
        col->SetVisible(Hidden(i) ? kx::vbFalse : kx::vbTrue);
        col->SetPosition(Hidden(i) ? 1 : place++);
        cols->Add(col);
    }
    int32_t key = 1;
    kolvex::IniBrowser().SaveInfo(LayoutFile(), key, cols);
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

double AttachOurs() {
    double total = 0.0;
    for (int i = 0; i < kAttaches; ++i) {
        Table t;
        std::unique_ptr<kx::qt::HeaderAddon> columns;
        total += kxbench::Seconds([&] {
            columns = std::make_unique<kx::qt::HeaderAddon>(t.view.horizontalHeader(), Options());
            t.FirstFrame();
        });
    }
    return total / kAttaches;
}

double AttachPeer() {
    double total = 0.0;
    for (int i = 0; i < kAttaches; ++i) {
        Table t;
        total += kxbench::Seconds([&] {
            t.view.horizontalHeader()->restoreState(Settings().value("orders/columns").toByteArray());
            t.FirstFrame();
        });
    }
    return total / kAttaches;
}

// A column inserted in the middle and removed again, each followed by the events it posted.
struct Inserts {
    explicit Inserts(bool p_bOurs) {
        if (p_bOurs) {
            columns = std::make_unique<kx::qt::HeaderAddon>(t.view.horizontalHeader(), Options());
        } else {
            t.view.horizontalHeader()->restoreState(Settings().value("orders/columns").toByteArray());
        }
        t.FirstFrame();
    }
    double Run(bool p_bInsert) {
        double total = 0.0;
        for (int i = 0; i < kInserts; ++i) {
            if (p_bInsert) {
                total += kxbench::Seconds([&] {
                    t.model.insertColumn(25);
                    QCoreApplication::processEvents();
                });
                t.model.removeColumn(25);
            } else {
                t.model.insertColumn(25);
                total += kxbench::Seconds([&] {
                    t.model.removeColumn(25);
                    QCoreApplication::processEvents();
                });
            }
            QCoreApplication::processEvents();
        }
        return total / kInserts;
    }
    Table t;
    std::unique_ptr<kx::qt::HeaderAddon> columns;
};

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM",
             std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
    ::setenv("KOLVEX_REGISTRY", (kxbench::Folder() / "registry.db").c_str(), 1);
    const int pairs = kxbench::PairsArg(argc, argv, 31);
    std::string once;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--once") {
            once = argv[i + 1];
        }
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    StoreLayout();
    StoreState();
    {
        Inserts ours(true);
        Inserts peer(false);
        // Warm up: both sides, or the one side measured alone.
        if (once.empty() || once == "attach-ours") {
            AttachOurs();
        }
        if (once.empty() || once == "attach-peer") {
            AttachPeer();
        }
        if (once.empty() || once == "insert-ours") {
            ours.Run(true);
        }
        if (once.empty() || once == "insert-peer") {
            peer.Run(true);
        }
        if (!once.empty()) {
            if (once == "attach-ours") {
                AttachOurs();
            } else if (once == "attach-peer") {
                AttachPeer();
            } else if (once == "insert-ours") {
                ours.Run(true);
                ours.Run(false);
            } else if (once == "insert-peer") {
                peer.Run(true);
                peer.Run(false);
            } else {
                std::fprintf(stderr, "bench_adopted: unknown side %s\n", once.c_str());
                return 2;
            }
        } else {
            const auto attach = kxbench::Pairs(pairs, AttachOurs, AttachPeer);
            const auto insert = kxbench::Pairs(pairs, [&] { return ours.Run(true); }, [&] { return peer.Run(true); });
            const auto remove = kxbench::Pairs(pairs, [&] { return ours.Run(false); }, [&] { return peer.Run(false); });
            std::printf("%d columns, %d hidden, %d pairs; microseconds (median batch), with the add-on / restoreState\n",
                        kColumns, kColumns / 3, pairs);
            auto line = [](const char* p_sWhat, const kxbench::PairResult& p_r, const char* p_sGoal) {
                std::printf("%-30s %9.1f %9.1f   ratio %.3f%s\n", p_sWhat, p_r.dOurs * 1e6, p_r.dPeer * 1e6, p_r.dRatio,
                            p_sGoal);
            };
            line("attach and first frame", attach, "  (goal at most 1.15)");
            line("column inserted", insert, "  (goal at most 1.05)");
            line("column removed", remove, "  (goal at most 1.05)");
        }
    }
    std::error_code ec;
    kxbench::fs::remove_all(kxbench::Folder(), ec);
    return 0;
}
