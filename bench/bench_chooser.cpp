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

#include "bench/QtForms.h"
#include "platform/listview/ListView.h"
#include "platform/qt/QtBackend.h"

// Both sides save without sync: the calls Qt's QSaveFile makes are counted and answered.
std::atomic<long> g_nSyncs{0};
extern "C" int fdatasync(int) {
    ++g_nSyncs;
    return 0;
}
extern "C" int fsync(int) {
    ++g_nSyncs;
    return 0;
}

namespace {

using Clock = std::chrono::steady_clock;

kx::qt::QtBackend* g_pUi = nullptr;

// What a user does once the menu or the chooser is on the screen, on both sides alike: the
// menu's one item clicked; in the chooser, the first entry's tick changed and OK clicked.
// The moment the chooser has shown (its show and the events that follow) ends the opening.
class User : public QObject {
public:
    Clock::time_point tShown;
    Clock::time_point tOk;
    int nShown = 0;

protected:
    bool eventFilter(QObject* p_pObject, QEvent* p_pEvent) override {
        if (p_pEvent->type() != QEvent::Show || !p_pObject->isWidgetType()) {
            return false;
        }
        auto* w = static_cast<QWidget*>(p_pObject);
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            QTimer::singleShot(0, menu, [menu] {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
            });
        } else if (w->isWindow() && (w->objectName() == "frmFieldChooser" || w->objectName() == "peerChooser")) {
            QTimer::singleShot(0, w, [this, w] {
                tShown = Clock::now();
                ++nShown;
                if (auto* tree = w->findChild<QTreeWidget*>("lvColumns")) {
                    QTreeWidgetItem* first = tree->topLevelItem(0);
                    first->setCheckState(0, first->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                } else if (auto* list = w->findChild<QListWidget*>()) {
                    QListWidgetItem* first = list->item(0);
                    first->setCheckState(first->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                }
                tOk = Clock::now();
                QTest::mouseClick(w->findChild<QWidget*>("btOk"), Qt::LeftButton);
            });
        }
        return false;
    }
};

User* g_pUser = nullptr;

struct Use {
    double dOpen = 0.0;
    double dOk = 0.0;
};

// A right click near the header's left end (on the first shown section), as the context-menu
// event the window system sends for it (QTest's right clicks in a row on one window open no
// second menu after a modal dialog), the rest by the user.
Use RightClick(QHeaderView& p_h) {
    const int shown = g_pUser->nShown;
    const Clock::time_point t0 = Clock::now();
    const QPoint at(5, p_h.height() / 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, p_h.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(p_h.viewport(), &e);
    const Clock::time_point tEnd = Clock::now();
    if (g_pUser->nShown != shown + 1) {
        std::fprintf(stderr, "the field chooser did not show\n");
        std::exit(1);
    }
    return {std::chrono::duration<double>(g_pUser->tShown - t0).count(),
            std::chrono::duration<double>(tEnd - g_pUser->tOk).count()};
}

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

// The peer's chooser: shown sections ticked in display order, then the hidden ones.
class PeerChooser : public QDialog {
public:
    explicit PeerChooser(QHeaderView& p_h) : m_h(p_h) {
        setObjectName("peerChooser");
        setWindowTitle("Field Chooser");
        setFixedSize(202, 326);
        auto* rows = new QVBoxLayout(this);
        auto* top = new QHBoxLayout();
        m_pList = new QListWidget(this);
        top->addWidget(m_pList);
        auto* side = new QVBoxLayout();
        auto* up = new QPushButton(QString::fromUtf8("\u25b2"), this);
        auto* down = new QPushButton(QString::fromUtf8("\u25bc"), this);
        side->addWidget(up);
        side->addWidget(down);
        top->addLayout(side);
        rows->addLayout(top);
        auto* buttons = new QHBoxLayout();
        auto* ok = new QPushButton("Ok", this);
        ok->setObjectName("btOk");
        ok->setDefault(true);
        auto* cancel = new QPushButton("Cancel", this);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        rows->addLayout(buttons);
        QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        QObject::connect(up, &QPushButton::clicked, this, [this] { Move(-1); });
        QObject::connect(down, &QPushButton::clicked, this, [this] { Move(+1); });
        QAbstractItemModel* model = m_h.model();
        auto add = [&](int p_nLogical, bool p_bShown) {
            auto* item = new QListWidgetItem(model->headerData(p_nLogical, Qt::Horizontal).toString(), m_pList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(p_bShown ? Qt::Checked : Qt::Unchecked);
            item->setData(Qt::UserRole, p_nLogical);
        };
        for (int v = 0; v < m_h.count(); ++v) {
            if (!m_h.isSectionHidden(m_h.logicalIndex(v))) {
                add(m_h.logicalIndex(v), true);
            }
        }
        for (int l = 0; l < m_h.count(); ++l) {
            if (m_h.isSectionHidden(l)) {
                add(l, false);
            }
        }
    }
    // The list's order becomes the header's, its ticks the shown sections.
    void Apply() {
        for (int r = 0; r < m_pList->count(); ++r) {
            QListWidgetItem* item = m_pList->item(r);
            const int logical = item->data(Qt::UserRole).toInt();
            if (m_h.visualIndex(logical) != r) {
                m_h.moveSection(m_h.visualIndex(logical), r);
            }
            m_h.setSectionHidden(logical, item->checkState() != Qt::Checked);
        }
    }

private:
    void Move(int p_nStep) {
        const int r = m_pList->currentRow();
        if (r < 0 || r + p_nStep < 0 || r + p_nStep >= m_pList->count()) {
            return;
        }
        m_pList->insertItem(r + p_nStep, m_pList->takeItem(r));
        m_pList->setCurrentRow(r + p_nStep);
    }
    QHeaderView& m_h;
    QListWidget* m_pList = nullptr;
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
    ::setenv("QT_QPA_PLATFORM",
             std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
    ::setenv("KOLVEX_REGISTRY", (kxbench::Folder() / "registry.db").c_str(), 1);
    ::unsetenv("KOLVEX_SYNC");
    const int pairs = kxbench::PairsArg(argc, argv, 21);
    int qtArgc = 1;
    kx::qt::QtBackend ui(qtArgc, argv);
    g_pUi = &ui;
    User user;
    g_pUser = &user;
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
        std::vector<double> openRatios, okRatios, openOurs, openPeer, okOurs, okPeer;
        for (int i = 0; i < pairs; ++i) {
            watchdog.start(30000);
            Use a;
            Use b;
            if (i % 2 == 0) {
                a = ours.Once();
                b = peer.Once();
            } else {
                b = peer.Once();
                a = ours.Once();
            }
            openOurs.push_back(a.dOpen);
            openPeer.push_back(b.dOpen);
            okOurs.push_back(a.dOk);
            okPeer.push_back(b.dOk);
            openRatios.push_back(a.dOpen / b.dOpen);
            okRatios.push_back(a.dOk / b.dOk);
        }
        const kxbench::PairResult open{kxbench::Median(openRatios), kxbench::Median(openOurs), kxbench::Median(openPeer)};
        const kxbench::PairResult ok{kxbench::Median(okRatios), kxbench::Median(okOurs), kxbench::Median(okPeer)};
        std::printf("%8d %10.3f %10.3f %8.3f   %10.3f %10.3f %8.3f%s\n", columns, open.dOurs * 1e3, open.dPeer * 1e3,
                    open.dRatio, ok.dOurs * 1e3, ok.dPeer * 1e3, ok.dRatio,
                    columns == 51 ? "   (goals at most 1.2 and 1.5)" : "");
    }
    std::printf("sync calls answered without a sync: %ld\n", g_nSyncs.load());
    std::error_code ec;
    kxbench::fs::remove_all(kxbench::Folder(), ec);
    return 0;
}
