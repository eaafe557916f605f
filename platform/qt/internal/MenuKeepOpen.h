#pragma once
// Items of a popup that keep it open: a mouse release on one, or Space or Enter while it is
// the active one, runs the item's choice (through the backend's Deliver) instead of closing
// the menu. Every other input is the menu's own.

#include <functional>
#include <memory>

#include <QObject>

#include <kolvex/qt/QtBackend.h>

class QAction;
class QMenu;

namespace kx::forms {
class Menu;
}

namespace kx::qt {

class MenuKeepOpen : public QObject {
public:
    using Find = std::function<std::shared_ptr<forms::Menu>(QAction*)>;
    MenuKeepOpen(QtBackend& p_oBackend, QMenu& p_wMenu, Find p_fnFind);

protected:
    bool eventFilter(QObject* p_pWatched, QEvent* p_pEvent) override;

private:
    // Chooses the action's item when it keeps the menu open; false when it does not.
    bool Kept(QAction* p_pAction);

    QtBackend& m_oBackend;
    QMenu& m_wMenu;
    Find m_fnFind;
};

} // namespace kx::qt
