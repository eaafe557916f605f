/*
 * Chooses a popup menu's item on a left click, Space, Return or Enter without closing the menu,
 * when the item asks for that. The event filter sees the event before the QMenu does; when Kept
 * answers true the event is swallowed, so the menu does not act on it and stays up.
 */
#include <kolvex/qt/internal/MenuKeepOpen.h>

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <kolvex/forms/Menu.h>
#include <kolvex/qt/QtBackend.h>

namespace kx::qt {

MenuKeepOpen::MenuKeepOpen(QtBackend& p_oBackend, QMenu& p_wMenu, Find p_fnFind)
    : m_oBackend(p_oBackend), m_wMenu(p_wMenu), m_fnFind(std::move(p_fnFind)) {
    p_wMenu.installEventFilter(this);
}

bool MenuKeepOpen::Kept(QAction* p_pAction) {
    std::shared_ptr<forms::Menu> item = p_pAction != nullptr && p_pAction->isEnabled() ? m_fnFind(p_pAction) : nullptr;
    if (!item || !item->KeepsMenuOpen()) {
        return false;
    }
    // The item is captured by value, so the shared pointer keeps it alive until Choose has
    // returned.
    m_oBackend.Deliver([item] { item->Choose(); });
    return true;
}

bool MenuKeepOpen::eventFilter(QObject* p_pWatched, QEvent* p_pEvent) {
    if (p_pWatched != &m_wMenu) {
        return false;
    }
    switch (p_pEvent->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(p_pEvent);
        return e->button() == Qt::LeftButton && Kept(m_wMenu.actionAt(e->position().toPoint()));
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(p_pEvent)->key();
        return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && Kept(m_wMenu.activeAction());
    }
    default:
        return false;
    }
}

} // namespace kx::qt
