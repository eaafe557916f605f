#pragma once
// The standard enumerator a collection hands to a late-bound caller ("NewEnum"): each
// Next yields the following item until the collection is exhausted.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <kolvex/automation/Object.h>

#pragma GCC visibility push(default)

namespace kx {

class Enumerator : public Object {
public:
    using NextFn = std::function<std::optional<Variant>()>;
    explicit Enumerator(NextFn p_fnNext) : m_fnNext(std::move(p_fnNext)) {}

    // Walks a snapshot of the items: items added during the walk are not visited.
    template <class T>
    static std::shared_ptr<Enumerator> Over(std::vector<std::shared_ptr<T>> p_aItems) {
        auto all = std::make_shared<std::vector<std::shared_ptr<T>>>(std::move(p_aItems));
        auto at = std::make_shared<size_t>(0);
        return std::make_shared<Enumerator>([all, at]() -> std::optional<Variant> {
            if (*at >= all->size()) {
                return std::nullopt;
            }
            return Variant((*all)[(*at)++]);
        });
    }

    std::string TypeName() const override { return "Enumerator"; }
    // The next item, or none at the end.
    std::optional<Variant> Next() { return m_fnNext(); }

protected:
    const MemberTable& Members() const override;

private:
    NextFn m_fnNext;
};

} // namespace kx

#pragma GCC visibility pop
