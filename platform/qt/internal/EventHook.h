#pragma once
// An event filter that runs a function: a peer installs one on its widgets and owns it, so
// the filter goes with the peer.

#include <functional>

#include <QObject>

namespace kx::qt {

class [[gnu::visibility("hidden")]] EventHook final : public QObject {
public:
    using Fn = std::function<bool(QObject* p_pTarget, QEvent* p_pEvent)>;
    explicit EventHook(Fn p_fn) : m_fn(std::move(p_fn)) {}

protected:
    bool eventFilter(QObject* p_pTarget, QEvent* p_pEvent) override { return m_fn(p_pTarget, p_pEvent); }

private:
    Fn m_fn;
};

} // namespace kx::qt
