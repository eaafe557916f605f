#pragma once
// The message box: a modal question with a text, buttons and an icon, and a title.

#include <cstdint>
#include <string>

#include <kolvex/forms/Backend.h>

#pragma GCC visibility push(default)

namespace kx::forms {

// Shows the box through the current backend and answers the button pressed.
int32_t MsgBox(const std::string& p_sPrompt, int32_t p_nStyle = vbOKOnly, const std::string& p_sTitle = {});

} // namespace kx::forms

#pragma GCC visibility pop
