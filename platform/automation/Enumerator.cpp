#include <kolvex/automation/Enumerator.h>

namespace kx {

const MemberTable& Enumerator::Members() const {
    // Next(item) answers whether an item was written to its by-reference argument.
    static const MemberTable table{Bind<Enumerator>::Method("Next", [](Enumerator& self, Args a) -> Variant {
        detail::ExpectArgs(a, 1);
        std::optional<Variant> item = self.Next();
        if (!item) {
            return false;
        }
        a[0] = std::move(*item);
        return true;
    })};
    return table;
}

} // namespace kx
