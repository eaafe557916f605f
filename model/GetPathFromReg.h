#pragma once
// Turns a registry location written as text (root\key path\value name) into the file path
// held in that registry value; every failure gives the empty string.

#include <string>

namespace kolvex {

std::string GetPathFromReg(const std::string& p_sText);

} // namespace kolvex
