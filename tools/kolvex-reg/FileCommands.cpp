// import and export: registry editor files in and out of the store.

#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/registry/RegKey.h"
#include "tools/kolvex-reg/Commands.h"
#include "tools/kolvex-reg/RegFile.h"
#include "tools/kolvex-reg/ValueText.h"

namespace kolvex::regtool {

namespace reg = kx::registry;

namespace {

int32_t Collect(const reg::Key& p_key, const std::string& p_sName, std::vector<RegFileSection>& p_aOut) {
    RegFileSection section{p_sName, {}};
    std::vector<std::string> subKeys;
    int32_t rc = p_key.Values(section.aValues);
    if (rc == reg::ERROR_SUCCESS) {
        rc = p_key.SubKeyNames(subKeys);
    }
    if (rc != reg::ERROR_SUCCESS) {
        return rc;
    }
    p_aOut.push_back(std::move(section));
    for (const auto& sub : subKeys) {
        reg::Key child;
        if ((rc = reg::Key::Open(p_key.Get(), sub, reg::KEY_READ, child)) != reg::ERROR_SUCCESS ||
            (rc = Collect(child, p_sName + "\\" + sub, p_aOut)) != reg::ERROR_SUCCESS) {
            return rc;
        }
    }
    return reg::ERROR_SUCCESS;
}

int32_t Apply(const RegFileEntry& p_e, const KeyName& p_key) {
    using EKind = RegFileEntry::EKind;
    if (p_e.eKind == EKind::rfDeleteKey) {
        int32_t rc =
            p_key.sPath.empty() ? reg::ERROR_ACCESS_DENIED : reg::Key::DeleteTree(p_key.hRoot, p_key.sPath);
        return rc == reg::ERROR_FILE_NOT_FOUND ? reg::ERROR_SUCCESS : rc;
    }
    reg::Key k;
    int32_t rc = reg::Key::Create(p_key.hRoot, p_key.sPath, reg::KEY_READ | reg::KEY_WRITE, k);
    if (rc != reg::ERROR_SUCCESS || p_e.eKind == EKind::rfKey) {
        return rc;
    }
    if (p_e.eKind == EKind::rfDeleteValue) {
        rc = k.DeleteValue(p_e.sName);
        return rc == reg::ERROR_FILE_NOT_FOUND ? reg::ERROR_SUCCESS : rc;
    }
    return k.Set(p_e.sName, p_e.nType, p_e.sData);
}

} // namespace

int RunImport(const CommandLine& p_line) {
    NeedPositional(p_line, 1, "FILE");
    const std::string& file = p_line.aPositional[0];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Failed("cannot read " + file);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::vector<RegFileEntry> entries;
    try {
        entries = ParseRegFile(bytes.str());
    } catch (const RegFileError& e) {
        return Failed(file + ": " + e.what() + " (nothing imported)");
    }
    // Every key name is checked before the store changes.
    std::vector<KeyName> keys;
    for (const auto& e : entries) {
        auto key = TryParseKeyName(e.sKey);
        if (!key) {
            return Failed(file + ": line " + std::to_string(e.nLine) + ": \"" + e.sKey +
                          "\" is not a registry key (nothing imported)");
        }
        keys.push_back(*key);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        int32_t rc = Apply(entries[i], keys[i]);
        if (rc != reg::ERROR_SUCCESS) {
            return Failed(file + ": line " + std::to_string(entries[i].nLine) + ": " + ResultText(rc));
        }
    }
    std::cout << "The operation completed successfully.\n";
    return 0;
}

int RunExport(const CommandLine& p_line) {
    NeedPositional(p_line, 2, p_line.aPositional.empty() ? "KEY and FILE" : "FILE");
    KeyName key = ParseKeyName(p_line.aPositional[0]);
    const std::string& file = p_line.aPositional[1];
    reg::Key k;
    int32_t rc = reg::Key::Open(key.hRoot, key.sPath, reg::KEY_READ, k);
    std::vector<RegFileSection> sections;
    if (rc == reg::ERROR_SUCCESS) {
        rc = Collect(k, key.Full(), sections);
    }
    if (rc != reg::ERROR_SUCCESS) {
        return Failed("cannot read " + key.Full() + ": " + ResultText(rc));
    }
    std::string text = WriteRegFile(sections);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        return Failed("cannot write " + file);
    }
    std::cout << "The operation completed successfully.\n";
    return 0;
}

} // namespace kolvex::regtool
