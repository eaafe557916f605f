#pragma once
// What the pages' tests share: a property sheet run as the developer works it, and a column
// model written out for comparison.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/LColumns.h"
#include <kolvex/container/PropertySheet.h>
#include <kolvex/headless/HeadlessBackend.h>

namespace kxtest {

using SheetStep = std::function<void(kx::container::PropertySheet&, kx::headless::ScriptedUser&)>;

// Shows a property sheet of the pages on the control; the step acts as the user on the open
// sheet and must close it. Raises when the script failed.
inline void RunSheet(kx::headless::HeadlessBackend& p_ui,
                     std::vector<std::shared_ptr<kx::container::PropertyPage>> p_aPages,
                     const std::shared_ptr<kx::forms::Control>& p_oControl, const SheetStep& p_fnStep) {
    auto sheet = std::make_shared<kx::container::PropertySheet>(
        p_oControl->Name() + " Properties", std::move(p_aPages),
        std::vector<std::shared_ptr<kx::forms::Control>>{p_oControl});
    p_ui.ExpectModal("PropertySheet",
                     [&](kx::forms::Form&, kx::headless::ScriptedUser& user) { p_fnStep(*sheet, user); });
    sheet->Show(kx::forms::vbModal);
    p_ui.Verify();
}

// "Text Visible Position Width" of each model column, in model order; none for no model.
inline std::vector<std::string> ModelState(const std::shared_ptr<kolvex::LColumns>& p_oColumns) {
    std::vector<std::string> out;
    if (p_oColumns) {
        for (const auto& c : *p_oColumns) {
            out.push_back(c->Text() + " " + std::to_string(c->Visible()) + " " +
                          std::to_string(c->Position()) + " " + std::to_string(c->Width()));
        }
    }
    return out;
}

} // namespace kxtest
