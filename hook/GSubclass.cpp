/*
 * Offers the MSubclass routines both as static C++ calls and as late-bound members. The static
 * methods pass their arguments on unchanged and keep no state, so it makes no difference which
 * instance a late-bound call goes through. For such calls the lambdas and LateBoundRegistration
 * check the argument count and convert the variants before calling the same static methods.
 */
#include "hook/GSubclass.h"

#include "hook/MSubclass.h"
#include "hook/MessageValue.h"

namespace kolvex {

namespace {

// The handler argument of a late-bound call; none is error 91 as for any unset object.
ISubclass& HandlerArgument(const kx::Variant& p_vHandler, std::shared_ptr<ISubclass>& p_oHold) {
    // The returned reference is only as good as p_oHold, which shares ownership of the handler.
    // The caller must keep it until it has finished with the reference.
    p_oHold = p_vHandler.ToObjectOf<ISubclass>();
    if (!p_oHold) {
        kx::RaiseRunTime(kx::rteObjectNotSet);
    }
    return *p_oHold;
}

// Attaching and detaching take the same arguments, so one wrapper serves both, with the routine
// fixed at compile time. Its hold on the handler ends when the call returns or throws.
template <void (*Routine)(ISubclass&, int32_t, int32_t)>
kx::Variant LateBoundRegistration(GSubclass&, kx::Args p_aArgs) {
    kx::detail::ExpectArgs(p_aArgs, 3);
    std::shared_ptr<ISubclass> hold;
    ISubclass& handler = HandlerArgument(p_aArgs[0], hold);
    Routine(handler, p_aArgs[1].ToLong(), p_aArgs[2].ToLong());
    return {};
}

} // namespace

const std::shared_ptr<GSubclass>& GSubclass::Global() {
    // Made at the first call and shared by every later one; the language runs this initialisation
    // once even when threads arrive together.
    static const std::shared_ptr<GSubclass> global = std::make_shared<GSubclass>();
    return global;
}

void GSubclass::AttachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) {
    MSubclass::AttachMessage(iwp, hwnd, iMsg);
}

void GSubclass::DetachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) {
    MSubclass::DetachMessage(iwp, hwnd, iMsg);
}

int32_t GSubclass::CurrentMessage() {
    return MSubclass::CurrentMessage();
}

intptr_t GSubclass::CallOldWindowProc(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam) {
    return MSubclass::CallOldWindowProc(hwnd, iMsg, wParam, lParam);
}

const kx::MemberTable& GSubclass::ClassMembers() {
    using B = kx::Bind<GSubclass>;
    static const kx::MemberTable table{
        B::Method("AttachMessage", &LateBoundRegistration<&GSubclass::AttachMessage>)
            .Params("(iwp As ISubclass, ByVal hwnd As Long, ByVal iMsg As Long)")
            .Help("Start subclassing for a particular message."),
        B::Method("DetachMessage", &LateBoundRegistration<&GSubclass::DetachMessage>)
            .Params("(iwp As ISubclass, ByVal hwnd As Long, ByVal iMsg As Long)")
            .Help("Stop subclassing for a particular message."),
        B::Get("CurrentMessage", [](GSubclass&) { return GSubclass::CurrentMessage(); })
            .Params(" As Long")
            .Help("Returns the message currently being worked on.  Only valid in the MsgResponse and "
                  "WindowProc "
                  "items of your implemented interface."),
        B::Method("CallOldWindowProc",
                  [](GSubclass&, kx::Args a) -> kx::Variant {
                      kx::detail::ExpectArgs(a, 4);
                      // The window and message are 32-bit and go through ToLong. wParam, lParam
                      // and the result are intptr_t, which can be wider, so they use the message
                      // value conversions instead; ToLong would limit them to 32 bits.
                      return MessageValueToVariant(GSubclass::CallOldWindowProc(
                          a[0].ToLong(), a[1].ToLong(), MessageValueFromVariant(a[2]),
                          MessageValueFromVariant(a[3])));
                  })
            .Params("(ByVal hwnd As Long, ByVal iMsg As Long, ByVal wParam As Long, ByVal lParam As Long) As "
                    "Long")
            .Help("Calls the window procedure for this handle which was installed before you added the "
                  "subclass."),
    };
    return table;
}

} // namespace kolvex
