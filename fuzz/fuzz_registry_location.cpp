// Arbitrary bytes as a registry value and a registry location: the value's type and data
// (first byte, and the bytes up to the first line break) are stored under a key, then read
// through the location notation. A string (type 1) reads as its bytes less one trailing
// zero byte, a number (type 4) as its decimal text, any other type as nothing; the rest of
// the input, as a location of its own, must never crash, trip a sanitizer or leave a key
// open, and through the layout file reader names no file when it gives nothing.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/GetPathFromReg.h"
#include "model/IniBrowser.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/CodePage.h"
#include "platform/registry/RegKey.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/TempDir.h"

namespace {

namespace reg = kx::registry;

void Require(bool p_bHolds) {
    if (!p_bHolds) {
        std::abort();
    }
}

struct Scene {
    kxtest::TempDir dir;
    Scene() { setenv("KOLVEX_REGISTRY", (dir.Path() / "registry.db").c_str(), 1); }
};

std::string Expected(uint32_t p_nType, const std::string& p_sData) {
    if (p_sData.size() > 1024) {
        return {};
    }
    if (p_nType == reg::REG_SZ) {
        std::string bytes =
            !p_sData.empty() && p_sData.back() == '\0' ? p_sData.substr(0, p_sData.size() - 1) : p_sData;
        return kx::AnsiCodec::Current().Decode(bytes);
    }
    if (p_nType == reg::REG_DWORD) {
        uint32_t raw = 0;
        for (size_t i = 0; i < 4 && i < p_sData.size(); ++i) {
            raw |= static_cast<uint32_t>(static_cast<uint8_t>(p_sData[i])) << (8 * i);
        }
        return std::to_string(static_cast<int32_t>(raw));
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    static Scene scene;
    if (p_nSize == 0 || p_nSize > 16 * 1024) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(p_pData), p_nSize);
    const uint32_t type = static_cast<uint8_t>(input[0]) % 12;
    const size_t cut = input.find('\n', 1);
    const std::string data = input.substr(1, cut == std::string::npos ? std::string::npos : cut - 1);
    const std::string location = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    {
        reg::Key key;
        Require(reg::Key::Create(reg::HKEY_CURRENT_USER, "Software\\Fuzz", reg::KEY_ALL_ACCESS, key) == 0);
        Require(key.Set("Value", type, data) == 0);
    }
    Require(kolvex::GetPathFromReg("HKEY_CURRENT_USER\\Software\\Fuzz\\Value") == Expected(type, data));
    Require(kolvex::GetPathFromReg("hkey_current_user\\software\\fuzz\\value") == Expected(type, data));

    const std::string path = kolvex::GetPathFromReg(location);
    Require(location.find('\\') != std::string::npos || path.empty());
    if (path.empty()) {
        kolvex::IniBrowser browser;
        int32_t fileKey = 0;
        try {
            Require(browser.LoadInfo(location, 1, true) == nullptr);
            Require(browser.SaveInfo(location, fileKey, std::make_shared<kolvex::LColumns>(), true) == 0);
        } catch (const kx::AutomationError&) {
            std::abort(); // an empty name touches no file, so nothing can fail
        }
        Require(fileKey == 0);
    }
    Require(reg::RegistryStore::Instance().OpenHandles() == 0);
    return 0;
}
