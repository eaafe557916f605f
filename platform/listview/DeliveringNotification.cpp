#include <kolvex/listview/internal/DeliveringNotification.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace kx::listview {

namespace {
// Records being delivered on this thread, innermost last (a reaction may cause another).
std::vector<const HeaderNotification*>& Delivering() {
    thread_local std::vector<const HeaderNotification*> stack;
    return stack;
}
} // namespace

DeliveringNotification::DeliveringNotification(const HeaderNotification& p_oRecord) : m_pRecord(&p_oRecord) {
    Delivering().push_back(m_pRecord);
}

DeliveringNotification::~DeliveringNotification() {
    auto& stack = Delivering();
    auto it = std::find(stack.rbegin(), stack.rend(), m_pRecord);
    if (it != stack.rend()) {
        stack.erase(std::next(it).base());
    }
}

const HeaderNotification* DeliveringNotification::Find(intptr_t p_nLParam) {
    const auto& stack = Delivering();
    // Compared as numbers: nothing is read through an lParam that is not on the stack.
    auto it = std::find_if(stack.rbegin(), stack.rend(), [p_nLParam](const HeaderNotification* r) {
        return reinterpret_cast<intptr_t>(r) == p_nLParam;
    });
    return it == stack.rend() ? nullptr : *it;
}

} // namespace kx::listview
