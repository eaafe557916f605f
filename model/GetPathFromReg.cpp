#include "model/GetPathFromReg.h"

#include "model/Registry.h"
#include <kolvex/automation/CaseFold.h>
#include <kolvex/registry/RegistryTypes.h>

namespace kolvex {

std::string GetPathFromReg(const std::string& p_sText) {
    try {
        size_t first = p_sText.find('\\');
        if (first == std::string::npos) {
            return {};
        }
        // An unknown root gives handle 0, which no key has.
        std::string rootName = kx::text::ToUpper(p_sText.substr(0, first));
        int32_t root = 0;
        for (const auto& r : kx::registry::kPredefinedRoots) {
            if (rootName == r.sName) {
                root = r.hKey;
                break;
            }
        }
        std::string rest = p_sText.substr(first + 1);
        size_t last = rest.rfind('\\');
        std::string keyPath = last == std::string::npos ? std::string() : rest.substr(0, last);
        std::string valueName = last == std::string::npos ? rest : rest.substr(last + 1);
        std::string result;
        Registry().GetKeyValue(root, keyPath, valueName, result);
        return result;
    } catch (...) {
        return {};
    }
}

} // namespace kolvex
