// The field chooser as a user meets it, at 3, 17 and 51 columns, on the Qt backend
// (offscreen): a right click on the list's header (its context-menu event), the popup menu, its one item clicked, until
// the Field Chooser is shown (the opening); then one entry's tick changed and OK clicked,
// until the layout is applied to the header and saved and the right click has returned (the
// OK). Ours: the form with the Kolvex add-on (from libKolvex.so, as Harnix loads it). The Qt
// peer: a QTreeWidget whose header's context menu is a QMenu with one item, opening a QDialog
// with a QListWidget of checkable items (shown sections first in display order, then the
// hidden ones), Up, Down, OK and Cancel; its OK shows, hides and moves the header's sections
// in the list's order and saves QHeaderView::saveState into a QSettings INI file.
// Durability is equal: neither side syncs (ours without KOLVEX_SYNC; Qt's sync calls are
// answered at once by this program's fdatasync and fsync). Each pair is one use of each
// side, the first alternating; printed as the median of the pairs' ratios.
//
//   QT_QPA_PLATFORM=offscreen build-release/bin/bench_chooser [--pairs N] [--columns N]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "bench/ChooserPeer.h"
#include "bench/QtForms.h"
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/QtBackend.h>

namespace {

using kxbench::PeerChooser;
using kxbench::RightClick;
using kxbench::Use;

kx::qt::QtBackend* g_pUi = nullptr;

class Ours {
public:
    explicit Ours(int p_nColumns) {
        kxbench::ListForm f;
        f.nColumns = p_nColumns;
        f.bAddOn = true;
        f.sName = "frmOurs" + std::to_string(p_nColumns);
        m_oStored = kxbench::LoadForm(f, m_oLoader);
        m_oForm = m_oStored->GetForm();
        m_oForm->Show();
        auto lv = m_oForm->ControlOf<kx::listview::ListView>("ListView1");
        auto* tree = qobject_cast<QTreeWidget*>(g_pUi->WidgetOf(*lv));
        if (tree == nullptr || !QTest::qWaitForWindowExposed(tree->window())) {
            std::fprintf(stderr, "our form did not show\n");
            std::exit(1);
        }
        m_pHeader = tree->header();
    }
    ~Ours() { m_oForm->Unload(); }
    Ours(const Ours&) = delete;
    Ours& operator=(const Ours&) = delete;
    Use Once() { return RightClick(*m_pHeader); }

private:
    kx::container::ClassLoader m_oLoader;
    std::unique_ptr<kx::container::StoredForm> m_oStored;
    std::shared_ptr<kx::forms::Form> m_oForm;
    QHeaderView* m_pHeader = nullptr;
};

class Peer {
public:
    explicit Peer(int p_nColumns) : m_sFile((kxbench::Folder() / ("peer" + std::to_string(p_nColumns) + ".ini")).string()) {
        m_oWindow.setObjectName("peerForm");
        m_oWindow.resize(600, 200);
        auto* tree = new QTreeWidget(&m_oWindow);
        tree->setGeometry(0, 0, 600, 200);
        tree->setColumnCount(p_nColumns);
        QStringList labels;
        for (int i = 1; i <= p_nColumns; ++i) {
            labels << QString("Column%1").arg(i);
        }
        tree->setHeaderLabels(labels);
        m_pHeader = tree->header();
        m_pHeader->setStretchLastSection(false);
        m_pHeader->setSectionsMovable(true);
        m_pHeader->setMinimumSectionSize(0);
        for (int i = 0; i < p_nColumns; ++i) {
            m_pHeader->resizeSection(i, 60);
        }
        m_pHeader->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(m_pHeader, &QHeaderView::customContextMenuRequested, &m_oWindow, [this](const QPoint& p_pt) {
            QMenu menu(&m_oWindow);
            QAction* item = menu.addAction("Field Chooser...");
            if (menu.exec(m_pHeader->viewport()->mapToGlobal(p_pt)) != item) {
                return;
            }
            PeerChooser dlg(*m_pHeader);
            if (dlg.exec() == QDialog::Accepted) {
                dlg.Apply();
                QSettings settings(QString::fromStdString(m_sFile), QSettings::IniFormat);
                settings.setValue("Layout/header", m_pHeader->saveState());
                settings.sync();
            }
        });
        m_oWindow.show();
        if (!QTest::qWaitForWindowExposed(&m_oWindow)) {
            std::fprintf(stderr, "the peer did not show\n");
            std::exit(1);
        }
    }
    Use Once() { return RightClick(*m_pHeader); }

private:
    std::string m_sFile;
    QWidget m_oWindow;
    QHeaderView* m_pHeader = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    kxbench::OffscreenWithOwnRegistry();
    ::unsetenv("KOLVEX_SYNC");
    const int pairs = kxbench::PairsArg(argc, argv, 21);
    int qtArgc = 1;
    kx::qt::QtBackend ui(qtArgc, argv);
    g_pUi = &ui;
    kxbench::User user;
    kxbench::g_pUser = &user;
    qApp->installEventFilter(&user);
    // A stuck menu or dialog ends the run rather than hanging it.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "no progress for 30 s\n");
        std::_Exit(1);
    });
    std::printf("times in milliseconds (median), ours / Qt peer, %d pairs each\n", pairs);
    std::printf("%8s %10s %10s %8s   %10s %10s %8s\n", "columns", "opening", "peer", "ratio", "OK", "peer", "ratio");
    std::vector<int> sizes{3, 17, 51};
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--columns") { // one size only (for callgrind)
            sizes = {std::max(1, std::min(51, std::atoi(argv[i + 1])))};
        }
    }
    for (int columns : sizes) {
        Ours ours(columns);
        Peer peer(columns);
        watchdog.start(30000);
        for (int i = 0; i < 2; ++i) { // warm up, and one tick changed and back
            ours.Once();
            peer.Once();
        }
        // Each pair: one use of each side, the first alternating; the opening and the OK of
        // the same uses give the two ratios.
        const auto [open, ok] = kxbench::ChooserPairs(
            pairs, [&] { return ours.Once(); }, [&] { return peer.Once(); }, [&] { watchdog.start(30000); });
        std::printf("%8d %10.3f %10.3f %8.3f   %10.3f %10.3f %8.3f%s\n", columns, open.dOurs * 1e3, open.dPeer * 1e3,
                    open.dRatio, ok.dOurs * 1e3, ok.dPeer * 1e3, ok.dRatio,
                    columns == 51 ? "   (goals at most 1.2 and 1.5)" : "");
    }
    std::printf("sync calls answered without a sync: %ld\n", kxbench::g_nSyncs.load());
    std::error_code ec;
    kxbench::fs::remove_all(kxbench::Folder(), ec);
    return 0;
}
