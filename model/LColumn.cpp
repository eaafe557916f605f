#include "model/LColumn.h"

#include <kolvex/automation/CaseFold.h>

namespace kolvex {

const kx::MemberTable& LColumn::ClassMembers() {
    using B = kx::Bind<LColumn>;
    static const kx::MemberTable table{
        B::Prop("Text", &LColumn::Text, &LColumn::SetText).Params(" As String"),
        B::Prop("Key", &LColumn::Key, &LColumn::SetKey).Params(" As String"),
        B::Prop("Tag", &LColumn::Tag, &LColumn::SetTag).Params(" As String"),
        B::Prop("Index", &LColumn::Index, &LColumn::SetIndex).Params(" As Long"),
        B::Prop("Width", &LColumn::Width, &LColumn::SetWidth).Params(" As Long"),
        // Kept as a 16-bit number so that a stored value other than -1 or 0 survives.
        B::Raw(
            "Visible",
            [](kx::Object& o, kx::Args a) -> kx::Variant {
                kx::detail::ExpectArgs(a, 0);
                return kx::Variant::BooleanBits(static_cast<LColumn&>(o).Visible());
            },
            [](kx::Object& o, kx::Args a) -> kx::Variant {
                kx::detail::ExpectArgs(a, 1);
                const kx::Variant& v = a[0];
                bool word = v.IsString() && (kx::text::EqualsNoCase(v.ToString(), "True") ||
                                             kx::text::EqualsNoCase(v.ToString(), "False"));
                // A Boolean keeps its bits, a number its value; only the words True and False
                // mean -1 and 0.
                static_cast<LColumn&>(o).SetVisible(v.Type() == kx::Variant::EType::vtBoolean || word
                                                        ? v.ToBool()
                                                        : v.ToInteger());
                return {};
            })
            .Params(" As Boolean"),
        B::Prop("Position", &LColumn::Position, &LColumn::SetPosition).Params(" As Long"),
    };
    return table;
}

} // namespace kolvex
