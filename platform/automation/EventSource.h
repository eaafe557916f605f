#pragma once

#pragma GCC visibility push(default)
// An event source's one holder: the holder sets a non-owning sink and clears it before it
// goes; a raised event runs the holder's reaction at once, on the same thread.

namespace kx {

template <class TEvents>
class EventSource {
public:
    void SetEventSink(TEvents* p_pSink) { m_pSink = p_pSink; }
    TEvents* EventSink() const { return m_pSink; }

private:
    TEvents* m_pSink = nullptr;
};

} // namespace kx

#pragma GCC visibility pop
