#pragma once
// The field chooser as a user meets it, for the benchmarks that time it: what the user does
// once the menu or the chooser is on the screen (the same on both sides), a right click on a
// header as the window system sends it, and the Qt program's own chooser that stands beside
// ours (a QDialog with a QListWidget of checkable items, shown sections first in display
// order, then the hidden ones; its Apply shows, hides and moves the sections in its order).
// Include it in one source of a program: it answers the program's fsync and fdatasync.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "bench/QtForms.h"

namespace kxbench {
// Both sides save without sync: the calls Qt's QSaveFile makes are counted and answered (ours
// runs without KOLVEX_SYNC). One program of each benchmark includes this.
inline std::atomic<long> g_nSyncs{0};
} // namespace kxbench

extern "C" int fdatasync(int) {
    ++kxbench::g_nSyncs;
    return 0;
}
extern "C" int fsync(int) {
    ++kxbench::g_nSyncs;
    return 0;
}

namespace kxbench {

using Clock = std::chrono::steady_clock;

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
                QTest::mouseClick(menu, Qt::LeftButton, {},
                                  menu->actionGeometry(menu->actions().front()).center());
            });
        } else if (w->isWindow() &&
                   (w->objectName() == "frmFieldChooser" || w->objectName() == "peerChooser")) {
            QTimer::singleShot(0, w, [this, w] {
                tShown = Clock::now();
                ++nShown;
                if (auto* tree = w->findChild<QTreeWidget*>("lvColumns")) {
                    QTreeWidgetItem* first = tree->topLevelItem(0);
                    first->setCheckState(0,
                                         first->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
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

inline User* g_pUser = nullptr; // installed on the application by the program

struct Use {
    double dOpen = 0.0;
    double dOk = 0.0;
};

// A right click near the header's left end (on the first shown section), as the context-menu
// event the window system sends for it (QTest's right clicks in a row on one window open no
// second menu after a modal dialog), the rest by the user.
inline Use RightClick(QHeaderView& p_h) {
    const int shown = g_pUser->nShown;
    const Clock::time_point t0 = Clock::now();
    const QPoint at(5, p_h.height() / 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, p_h.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(p_h.viewport(), &e);
    // The adopted header opens its menu from the event loop, after the event's delivery.
    const Clock::time_point giveUp = t0 + std::chrono::seconds(10);
    while (g_pUser->nShown == shown && Clock::now() < giveUp) {
        QCoreApplication::processEvents();
    }
    const Clock::time_point tEnd = Clock::now();
    if (g_pUser->nShown != shown + 1) {
        std::fprintf(stderr, "the field chooser did not show\n");
        std::exit(1);
    }
    return {std::chrono::duration<double>(g_pUser->tShown - t0).count(),
            std::chrono::duration<double>(tEnd - g_pUser->tOk).count()};
}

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
            auto* item =
                new QListWidgetItem(model->headerData(p_nLogical, Qt::Horizontal).toString(), m_pList);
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

// Pairs of uses, one of each side, the first alternating (p_fnEachPair first, when given):
// the opening's and the OK's medians of the same uses' ratios.
struct ChooserResult {
    PairResult oOpen;
    PairResult oOk;
};
inline ChooserResult ChooserPairs(int p_nPairs, const std::function<Use()>& p_fnOurs,
                                  const std::function<Use()>& p_fnPeer,
                                  const std::function<void()>& p_fnEachPair = {}) {
    std::vector<double> openRatios, okRatios, openOurs, openPeer, okOurs, okPeer;
    for (int i = 0; i < p_nPairs; ++i) {
        if (p_fnEachPair) {
            p_fnEachPair();
        }
        const auto [a, b] = InTurn(i, p_fnOurs, p_fnPeer);
        openOurs.push_back(a.dOpen);
        openPeer.push_back(b.dOpen);
        okOurs.push_back(a.dOk);
        okPeer.push_back(b.dOk);
        openRatios.push_back(a.dOpen / b.dOpen);
        okRatios.push_back(a.dOk / b.dOk);
    }
    return {{Median(openRatios), Median(openOurs), Median(openPeer)},
            {Median(okRatios), Median(okOurs), Median(okPeer)}};
}

} // namespace kxbench
