#pragma once
// What the stored form's reader and writer share: the settings a user control's place on its
// form holds (the extender's), and values to and from the file's JSON.

#include <string_view>

#include <nlohmann/json.hpp>

#include <kolvex/automation/Variant.h>
#include <kolvex/forms/Control.h>

namespace kx::container {

// Settings of a user control are those of the place it holds on its form.
inline constexpr const char* kExtenderSettings[] = {"Left", "Top", "Width", "Height", "Visible", "Enabled"};

bool IsExtenderSetting(std::string_view p_s);
Variant ExtenderGet(const forms::Control& p_ctl, std::string_view p_s);
void ExtenderLet(forms::Control& p_ctl, std::string_view p_s, const Variant& p_v);
Variant ToVariant(const nlohmann::json& p_j);
nlohmann::json ToJson(const Variant& p_v);

} // namespace kx::container
