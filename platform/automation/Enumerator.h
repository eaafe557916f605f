#pragma once
// The standard enumerator a collection hands to a late-bound caller ("NewEnum"): each
// Next yields the following item until the collection is exhausted.

#include <functional>
#include <optional>

#include "platform/automation/Object.h"

namespace kx {

class Enumerator : public Object {
public:
    using NextFn = std::function<std::optional<Variant>()>;
    explicit Enumerator(NextFn p_fnNext) : m_fnNext(std::move(p_fnNext)) {}

    std::string TypeName() const override { return "Enumerator"; }
    // The next item, or none at the end.
    std::optional<Variant> Next() { return m_fnNext(); }

protected:
    const MemberTable& Members() const override;

private:
    NextFn m_fnNext;
};

} // namespace kx
