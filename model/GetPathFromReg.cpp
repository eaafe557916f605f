#include "model/GetPathFromReg.h"

namespace kolvex {

// Placeholder until the registry store lands: no location resolves.
std::string GetPathFromReg(const std::string& p_sText) {
    return {};
}

} // namespace kolvex
