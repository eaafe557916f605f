/*
 * Ties a handler to the table of ids and makes its members callable by name. The id calls pass
 * straight to HandlerTable, and the member table turns Variant arguments into a virtual call and
 * its answer back into a Variant, so a derived handler's overrides are reached without a table of
 * their own.
 */
#include "hook/ISubclass.h"

#include "hook/HandlerTable.h"
#include "hook/MessageValue.h"

namespace kolvex {

// Runs for derived handlers too, so they need not release the id themselves. A list entry left
// behind then resolves to no handler, and the dispatch calls the previous procedure in its place.
ISubclass::~ISubclass() {
    HandlerTable::Release(*this);
}

intptr_t ISubclass::HandlerId() {
    return HandlerTable::IdOf(*this);
}

const kx::MemberTable& ISubclass::ClassMembers() {
    using B = kx::Bind<ISubclass>;
    static const kx::MemberTable table{
        B::Raw(
            "MsgResponse",
            [](kx::Object& o, kx::Args a) -> kx::Variant {
                kx::detail::ExpectArgs(a, 0);
                return kx::Variant(static_cast<int32_t>(static_cast<ISubclass&>(o).MsgResponse()));
            },
            [](kx::Object& o, kx::Args a) -> kx::Variant {
                kx::detail::ExpectArgs(a, 1);
                static_cast<ISubclass&>(o).SetMsgResponse(static_cast<EMsgResponse>(a[0].ToLong()));
                return {};
            })
            .Params(" As EMsgResponse")
            .Help("Get/set how you will respond to a message.  Raised whenever a message is encountered.  "
                  "Call the CurrentMessage property to determine what message you are currently responding "
                  "to."),
        B::Method("WindowProc",
                  [](ISubclass& self, kx::Args a) -> kx::Variant {
                      kx::detail::ExpectArgs(a, 4);
                      // wParam and lParam are pointer-sized, so they and the answer go through the
                      // MessageValue conversions, not ToLong, which serves the 32-bit hwnd and
                      // iMsg.
                      return MessageValueToVariant(self.WindowProc(a[0].ToLong(), a[1].ToLong(),
                                                                   MessageValueFromVariant(a[2]),
                                                                   MessageValueFromVariant(a[3])));
                  })
            .Params("(ByVal hwnd As Long, ByVal iMsg As Long, ByVal wParam As Long, ByVal lParam As Long) As "
                    "Long")
            .Help("Raised whenever a message you have subclassed is sent."),
    };
    return table;
}

} // namespace kolvex
