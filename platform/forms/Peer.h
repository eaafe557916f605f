#pragma once

#pragma GCC visibility push(default)
// What a backend attaches to a form, control or menu to keep its own widget for it; the
// object owns it, so the widget goes when the object goes.

namespace kx::forms {

class Peer {
public:
    virtual ~Peer() = default;
};

} // namespace kx::forms

#pragma GCC visibility pop
