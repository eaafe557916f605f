#include "model/LColumn.h"

namespace kolvex {

const kx::MemberTable& LColumn::ClassMembers() {
    using B = kx::Bind<LColumn>;
    static const kx::MemberTable table{
        B::Prop("Text", &LColumn::Text, &LColumn::SetText),
        B::Prop("Key", &LColumn::Key, &LColumn::SetKey),
        B::Prop("Tag", &LColumn::Tag, &LColumn::SetTag),
        B::Prop("Index", &LColumn::Index, &LColumn::SetIndex),
        B::Prop("Width", &LColumn::Width, &LColumn::SetWidth),
        // Kept as a 16-bit number so that a stored value other than -1 or 0 survives.
        B::Raw(
            "Visible",
            [](kx::Object& o, kx::Args a) -> kx::Variant {
                kx::detail::ExpectArgs(a, 0);
                return kx::Variant::Boolean(static_cast<LColumn&>(o).Visible());
            },
            [](kx::Object& o, kx::Args a) -> kx::Variant {
                kx::detail::ExpectArgs(a, 1);
                static_cast<LColumn&>(o).SetVisible(a[0].ToBool());
                return {};
            }),
        B::Prop("Position", &LColumn::Position, &LColumn::SetPosition),
    };
    return table;
}

} // namespace kolvex
