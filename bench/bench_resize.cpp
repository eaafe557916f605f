// One header resize step and one section move at 51 columns, on the Qt backend (offscreen),
// made by real mouse events on the list's header: the form with the Kolvex add-on attached
// (created by the container from libKolvex.so, as Harnix does) against the same form without
// it, each with no column hidden and with 17 hidden (width 0, parked at the far left: by the
// add-on's stored layout, or by the program's own writes on the form without it). Each step
// is followed by the events it posted (the repaint), on both sides. Interleaved pairs of
// batches; printed as the median of the pairs' ratios.
//
//   QT_QPA_PLATFORM=offscreen build-release/bin/bench_resize [--pairs N]

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include "bench/HiddenLayout.h"
#include "bench/QtForms.h"
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/QtBackend.h>

namespace {

constexpr int kColumns = 51;
constexpr int kDragged = 3;    // the logical section whose divider is dragged, shown and inside the window
constexpr int kMoved = 4;      // the logical section dragged to and fro among the shown ones
constexpr int kSteps = 20;     // resize steps in a batch
constexpr int kMoves = 4;      // section moves in a batch

kx::qt::QtBackend* g_pUi = nullptr;

bool Hidden(int p_nIndex) {
    return kxbench::HiddenColumn(p_nIndex);
}

int32_t StoreHiddenLayout(const std::string& p_sFile) {
    return kxbench::StoreHiddenLayout(p_sFile, kColumns, 0);
}

class Side {
public:
    Side(bool p_bAddOn, bool p_bHidden) {
        kxbench::ListForm f;
        f.bAddOn = p_bAddOn;
        f.sName = std::string("frm") + (p_bAddOn ? "With" : "Without") + (p_bHidden ? "Hidden" : "");
        if (p_bAddOn && p_bHidden) {
            f.nFileKey = StoreHiddenLayout((kxbench::Folder() / (f.sName + ".dat")).string());
        }
        m_oStored = kxbench::LoadForm(f, m_oLoader);
        m_oForm = m_oStored->GetForm();
        auto lv = m_oForm->ControlOf<kx::listview::ListView>("ListView1");
        if (p_bHidden && !p_bAddOn) {
            // The same header as the add-on leaves it: hidden ones closed and parked, the one
            // met last leftmost.
            for (int i = 1; i <= kColumns; ++i) {
                if (Hidden(i)) {
                    lv->ColumnHeaders()->Item(i)->SetWidth(0.0f);
                    lv->ColumnHeaders()->Item(i)->SetPosition(1);
                }
            }
        }
        m_oForm->Show();
        auto* tree = qobject_cast<QTreeWidget*>(g_pUi->WidgetOf(*lv));
        if (tree == nullptr || !QTest::qWaitForWindowExposed(tree->window())) {
            std::fprintf(stderr, "the form's window did not show\n");
            std::exit(1);
        }
        m_pHeader = tree->header();
        m_nMovedAt = m_pHeader->visualIndex(kMoved);
    }
    ~Side() { m_oForm->Unload(); }
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;

    // A batch of resize steps, to and fro by 8 pixels, the button held on the divider.
    double ResizeSteps() {
        QWidget* vp = m_pHeader->viewport();
        const int y = m_pHeader->height() / 2;
        const int x0 = m_pHeader->sectionViewportPosition(kDragged) + m_pHeader->sectionSize(kDragged) - 1;
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(x0, y));
        const double s = kxbench::Seconds([&] {
            for (int step = 1; step <= kSteps; ++step) {
                QTest::mouseMove(vp, QPoint(x0 + 8 * (step % 2), y));
                QCoreApplication::processEvents();
            }
        });
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(x0, y));
        QCoreApplication::processEvents();
        return s / kSteps;
    }

    // A batch of section moves: the section dragged onto the one three places right, then back
    // onto its first place (Qt drops it a place short of the middle it is let go on).
    double Moves() {
        QWidget* vp = m_pHeader->viewport();
        const int y = m_pHeader->height() / 2;
        return kxbench::Seconds([&] {
                   for (int m = 0; m < kMoves; ++m) {
                       const int to = m_nMovedAt + (m % 2 == 0 ? 3 : 0);
                       const int from = m_pHeader->sectionViewportPosition(kMoved) + m_pHeader->sectionSize(kMoved) / 2;
                       const int target = m_pHeader->sectionViewportPosition(m_pHeader->logicalIndex(to)) +
                                          m_pHeader->sectionSize(m_pHeader->logicalIndex(to)) / 2;
                       const int before = m_pHeader->visualIndex(kMoved);
                       QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(from, y));
                       QTest::mouseMove(vp, QPoint(from + (target > from ? 20 : -20), y));
                       QTest::mouseMove(vp, QPoint(target, y));
                       QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(target, y));
                       QCoreApplication::processEvents();
                       m_nMissed += m_pHeader->visualIndex(kMoved) == before ? 1 : 0;
                   }
               }) /
               kMoves;
    }
    int Missed() const { return m_nMissed; } // drags that moved nothing

private:
    kx::container::ClassLoader m_oLoader;
    std::unique_ptr<kx::container::StoredForm> m_oStored;
    std::shared_ptr<kx::forms::Form> m_oForm;
    QHeaderView* m_pHeader = nullptr;
    int m_nMovedAt = 0;
    int m_nMissed = 0;
};

} // namespace

int main(int argc, char** argv) {
    kxbench::OffscreenWithOwnRegistry();
    const int pairs = kxbench::PairsArg(argc, argv, 31);
    int qtArgc = 1;
    kx::qt::QtBackend ui(qtArgc, argv);
    g_pUi = &ui;
    {
        Side with0(true, false);
        Side without0(false, false);
        Side with17(true, true);
        Side without17(false, true);
        for (Side* s : {&with0, &without0, &with17, &without17}) { // warm up
            s->ResizeSteps();
            s->Moves();
        }
        const auto r0 = kxbench::Pairs(pairs, [&] { return with0.ResizeSteps(); }, [&] { return without0.ResizeSteps(); });
        const auto r17 = kxbench::Pairs(pairs, [&] { return with17.ResizeSteps(); }, [&] { return without17.ResizeSteps(); });
        const auto m0 = kxbench::Pairs(pairs, [&] { return with0.Moves(); }, [&] { return without0.Moves(); });
        const auto m17 = kxbench::Pairs(pairs, [&] { return with17.Moves(); }, [&] { return without17.Moves(); });
        std::printf("%d columns, %d pairs; times per step in microseconds (median batch), with the add-on / without\n",
                    kColumns, pairs);
        auto line = [](const char* p_sWhat, const kxbench::PairResult& p_r, const char* p_sGoal) {
            std::printf("%-34s %8.1f %8.1f   ratio %.3f%s\n", p_sWhat, p_r.dOurs * 1e6, p_r.dPeer * 1e6, p_r.dRatio,
                        p_sGoal);
        };
        line("resize step, none hidden", r0, "");
        line("resize step, 17 hidden", r17, "  (goal at most 1.1)");
        line("section move, none hidden", m0, "");
        line("section move, 17 hidden", m17, "  (goal at most 1.1)");
        for (Side* s : {&with0, &without0, &with17, &without17}) {
            if (s->Missed() != 0) {
                std::printf("warning: %d section drags moved nothing\n", s->Missed());
            }
        }
    }
    std::error_code ec;
    kxbench::fs::remove_all(kxbench::Folder(), ec);
    return 0;
}
