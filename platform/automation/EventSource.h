#pragma once

#pragma GCC visibility push(default)
// An event source's one holder: the holder sets a non-owning sink and clears it before it
// goes; a raised event runs the holder's reaction at once, on the same thread.

namespace kx {

template <class TEvents>
class EventSource {
public:
    void SetEventSink(TEvents* p_oSink) { m_oSink = p_oSink; }
    TEvents* EventSink() const { return m_oSink; }

private:
    TEvents* m_oSink = nullptr;
};

} // namespace kx

#pragma GCC visibility pop
