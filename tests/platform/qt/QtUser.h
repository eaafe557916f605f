#pragma once
// What the Qt tests share: steps run from inside whatever Qt loop is running (a modal form,
// a popup menu, a message box), a recorder of the header notifications a list's window
// gets, and where on a header a mouse must go.

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Mouse events go through the window system, as a user's do: defined for the whole test
// program (tests/CMakeLists.txt), since a file including <QTest> before this one would differ.
#ifndef QTEST_QPA_MOUSE_HANDLING
#error "the Qt tests are built with QTEST_QPA_MOUSE_HANDLING (tests/CMakeLists.txt)"
#endif
#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>

#include <kolvex/listview/HeaderNotification.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/window/Window.h>

namespace kxqttest {

// Steps a user takes once something is on the screen: each runs from the Qt loop that is
// running when its condition first holds (so a step can act inside a modal loop another
// step opened). A step that never comes fails the test, and open popups and modal windows
// are closed so that nothing hangs.
class Later {
public:
    Later() { Arm(); }
    ~Later() { m_aSteps.clear(); }
    Later(const Later&) = delete;
    Later& operator=(const Later&) = delete;

    void When(std::string p_sWhat, std::function<bool()> p_fnReady, std::function<void()> p_fnAct) {
        m_aSteps.push_back({std::move(p_sWhat), std::move(p_fnReady), std::move(p_fnAct)});
        m_oDeadline = QDeadlineTimer(20000);
    }
    bool Done() const { return m_aSteps.empty() && m_aMissed.empty(); }
    // What never came, for the failure message.
    std::string Why() const {
        std::string s;
        for (const auto& m : m_aMissed) {
            s += m + "; ";
        }
        for (const auto& st : m_aSteps) {
            s += st.sWhat + " (still waiting); ";
        }
        return s;
    }

private:
    struct Step {
        std::string sWhat;
        std::function<bool()> fnReady;
        std::function<void()> fnAct;
    };
    void Arm() { QTimer::singleShot(2, &m_oContext, [this] { Tick(); }); }
    void Tick() {
        if (m_aSteps.empty()) {
            // A window the last step should have closed and did not: close it, do not hang.
            if (m_oDeadline.hasExpired() && (QApplication::activePopupWidget() || QApplication::activeModalWidget())) {
                m_aMissed.push_back("the windows to close after the last step");
                Rescue();
            }
            Arm();
            return;
        }
        if (m_aSteps.front().fnReady()) {
            Step s = std::move(m_aSteps.front());
            m_aSteps.pop_front();
            m_oDeadline = QDeadlineTimer(20000);
            Arm(); // before acting: the action may run a loop of its own
            s.fnAct();
            return;
        }
        if (m_oDeadline.hasExpired()) {
            for (const auto& s : m_aSteps) {
                m_aMissed.push_back(s.sWhat);
            }
            m_aSteps.clear();
            Rescue();
        }
        Arm();
    }
    void Rescue() {
        m_oDeadline = QDeadlineTimer(20000);
        if (QWidget* p = QApplication::activePopupWidget()) {
            p->close();
        }
        if (QWidget* m = QApplication::activeModalWidget()) {
            m->close();
        }
    }

    QObject m_oContext;
    std::deque<Step> m_aSteps;
    std::vector<std::string> m_aMissed;
    QDeadlineTimer m_oDeadline{20000};
};

// One notification as the list's window saw it.
struct Seen {
    kx::listview::EHeaderAction eAction;
    int32_t nColumn;
    float fWidth;
    int16_t nPosition;
    bool operator==(const Seen&) const = default;
};

inline std::string ToString(const std::vector<Seen>& p_a) {
    static const char* names[] = {"resizing", "resized", "dropped", "rightclick", "leftdown"};
    std::string s;
    for (const auto& e : p_a) {
        s += std::string(names[static_cast<int>(e.eAction)]) + "(" + std::to_string(e.nColumn) + "," +
             std::to_string(static_cast<int>(e.fWidth)) + "," + std::to_string(e.nPosition) + ") ";
    }
    return s;
}

// Hooks a list's window and records the header notifications it gets (one list at a time),
// then lets the list's own procedure handle them; a reaction may run in between.
class HeaderRecorder {
public:
    explicit HeaderRecorder(const kx::listview::ListView& p_lv) : m_nHwnd(p_lv.hwnd()) {
        s_pCurrent = this;
        m_nOld = kx::window::SetWindowLong(m_nHwnd, kx::window::GWL_WNDPROC, reinterpret_cast<intptr_t>(&Proc));
    }
    ~HeaderRecorder() {
        kx::window::SetWindowLong(m_nHwnd, kx::window::GWL_WNDPROC, m_nOld);
        s_pCurrent = nullptr;
    }
    HeaderRecorder(const HeaderRecorder&) = delete;
    HeaderRecorder& operator=(const HeaderRecorder&) = delete;

    const std::vector<Seen>& Notifications() const { return m_aSeen; }
    std::function<void(const kx::listview::HeaderNotification&)> OnNotification;

private:
    static intptr_t Proc(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nW, intptr_t p_nL) {
        HeaderRecorder* r = s_pCurrent;
        if (r != nullptr && p_nMsg == kx::listview::WM_NOTIFY) {
            if (const auto* n = kx::listview::FindHeaderNotification(p_nL)) {
                r->m_aSeen.push_back({n->eAction, n->nColumn, n->fWidth, n->nPosition});
                if (r->OnNotification) {
                    r->OnNotification(*n);
                }
            }
        }
        return r != nullptr ? kx::window::CallWindowProc(r->m_nOld, p_nHwnd, p_nMsg, p_nW, p_nL) : 0;
    }
    static inline HeaderRecorder* s_pCurrent = nullptr;
    int32_t m_nHwnd;
    intptr_t m_nOld = 0;
    std::vector<Seen> m_aSeen;
};

// Points on a header's viewport: the middle of a section, its right divider.
inline QPoint SectionMiddle(const QHeaderView& p_h, int p_nLogical) {
    return {p_h.sectionViewportPosition(p_nLogical) + p_h.sectionSize(p_nLogical) / 2, p_h.height() / 2};
}
inline QPoint Divider(const QHeaderView& p_h, int p_nLogical) {
    return {p_h.sectionViewportPosition(p_nLogical) + p_h.sectionSize(p_nLogical) - 1, p_h.height() / 2};
}

// The check box of a row of a list, where the style draws it.
inline QPoint CheckPoint(QTreeWidget& p_tree, int p_nRow) {
    QStyleOptionViewItem opt;
    opt.initFrom(p_tree.viewport());
    opt.rect = p_tree.visualItemRect(p_tree.topLevelItem(p_nRow));
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    return p_tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &p_tree).center();
}

} // namespace kxqttest
