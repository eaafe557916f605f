// Arbitrary bytes as a registry value and a registry location: the value's type and data
// (first byte, and the bytes up to the first line break) are stored under a key, then read
// through the location notation. A string (type 1) reads as its text in the code page less
// one trailing zero byte, a number (type 4) as its decimal text, any other type as nothing;
// the rest of the input, as a location of its own, must never crash, trip a sanitizer or
// leave a key open, and through the layout file reader names no file when it gives nothing.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/GetPathFromReg.h"
#include "model/IniBrowser.h"
#include "tests/support/TempDir.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CodePage.h>
#include <kolvex/registry/RegKey.h>
#include <kolvex/registry/RegistryStore.h>

namespace {

namespace reg = kx::registry;

void Require(bool p_bHolds, const char* p_sWhat) {
    if (!p_bHolds) {
        std::fprintf(stderr, "broken: %s\n", p_sWhat);
        std::abort();
    }
}

struct Scene {
    kxtest::TempDir dir;
    Scene() { setenv("KOLVEX_REGISTRY", (dir.Path() / "registry.db").c_str(), 1); }
};

// What reading the value through the location gives. The store keeps text values as UTF-8;
// the reader gets them in the code page, as the ANSI calls do, and nothing for a text the
// code page cannot carry (a '?' in its place would name another file).
std::string Expected(uint32_t p_nType, const std::string& p_sData) {
    if (p_nType == reg::REG_SZ) {
        const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
        std::string bytes = codec.Encode(p_sData);
        if (bytes.size() > 1024 || codec.Decode(bytes) != p_sData) {
            return {};
        }
        if (!bytes.empty() && bytes.back() == '\0') {
            bytes.pop_back();
        }
        return codec.Decode(bytes);
    }
    if (p_nType == reg::REG_DWORD && p_sData.size() <= 1024) {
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
        Require(reg::Key::Create(reg::HKEY_CURRENT_USER, "Software\\Fuzz", reg::KEY_ALL_ACCESS, key) == 0,
            "the key is made");
        const int32_t set = key.Set("Value", type, data);
        if (set != 0) {
            // Only text that is not UTF-8 is refused, and the value is then as it was.
            Require(reg::IsTextType(type) && set == reg::ERROR_INVALID_PARAMETER, "only text not in UTF-8 is refused");
            return 0;
        }
    }
    Require(kolvex::GetPathFromReg("HKEY_CURRENT_USER\\Software\\Fuzz\\Value") == Expected(type, data),
            "the value reads as stored");
    Require(kolvex::GetPathFromReg("hkey_current_user\\software\\fuzz\\value") == Expected(type, data),
            "names compare without regard to case");

    const std::string path = kolvex::GetPathFromReg(location);
    Require(location.find('\\') != std::string::npos || path.empty(), "no backslash gives nothing");
    if (path.empty()) {
        kolvex::IniBrowser browser;
        int32_t fileKey = 0;
        try {
            Require(browser.LoadInfo(location, 1, true) == nullptr, "nothing loads");
            Require(browser.SaveInfo(location, fileKey, std::make_shared<kolvex::LColumns>(), true) == 0,
                    "nothing saves");
        } catch (const kx::AutomationError&) {
            std::abort(); // an empty name touches no file, so nothing can fail
        }
        Require(fileKey == 0, "the key stays");
    }
    Require(reg::RegistryStore::Instance().OpenHandles() == 0, "no key is left open");
    return 0;
}
