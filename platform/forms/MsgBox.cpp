/*
 * Packs its arguments into one request and returns the current backend's answer.
 */
#include <kolvex/forms/MsgBox.h>

namespace kx::forms {

int32_t MsgBox(const std::string& p_sPrompt, int32_t p_nStyle, const std::string& p_sTitle) {
    return CurrentBackend().MsgBox(MsgBoxRequest{p_sPrompt, p_nStyle, p_sTitle});
}

} // namespace kx::forms
