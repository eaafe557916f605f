// import and export: registry editor files in and out of the store.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "tools/kolvex-reg/Commands.h"
#include "tools/kolvex-reg/ValueText.h"
#include <kolvex/registry/RegFile.h>
#include <kolvex/registry/RegKey.h>

namespace kolvex::regtool {

namespace reg = kx::registry;

namespace {

// Walks the tree depth first and adds a key's section before those of its subkeys, so parents
// precede children in the file. The first error ends the walk and is returned; p_aOut may then
// hold part of the tree, which RunExport does not write.
int32_t Collect(const reg::Key& p_key, const std::string& p_sName, std::vector<reg::RegFileSection>& p_aOut) {
    reg::RegFileSection section{p_sName, {}};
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
        // The child is opened relative to its parent's handle, while p_sName carries the full name
        // for the file. Assigning rc inside the condition keeps the code of whichever step failed.
        if ((rc = reg::Key::Open(p_key.Get(), sub, reg::KEY_READ, child)) != reg::ERROR_SUCCESS ||
            (rc = Collect(child, p_sName + "\\" + sub, p_aOut)) != reg::ERROR_SUCCESS) {
            return rc;
        }
    }
    return reg::ERROR_SUCCESS;
}

// The file's bytes, or the errno of the call that failed (a missing file, a folder, no
// permission).
int ReadWholeFile(const std::string& p_sFile, std::string& p_sBytes) {
    errno = 0;
    std::FILE* f = std::fopen(p_sFile.c_str(), "rb");
    if (f == nullptr) {
        return errno != 0 ? errno : EIO;
    }
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
        p_sBytes.append(buffer, got);
    }
    const int error = std::ferror(f) != 0 ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(f);
    return error;
}

int WriteWholeFile(const std::string& p_sFile, const std::string& p_sBytes) {
    errno = 0;
    std::FILE* f = std::fopen(p_sFile.c_str(), "wb");
    if (f == nullptr) {
        return errno != 0 ? errno : EIO;
    }
    int error = std::fwrite(p_sBytes.data(), 1, p_sBytes.size(), f) == p_sBytes.size() ? 0 : (errno != 0 ? errno : EIO);
    if (std::fclose(f) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
    }
    return error;
}

// Carries out one entry on the store. Deleting a key or value that is not there counts as success,
// so importing the same deletions twice works.
int32_t Apply(const reg::RegFileEntry& p_e, const KeyName& p_key) {
    using EKind = reg::RegFileEntry::EKind;
    if (p_e.eKind == EKind::rfDeleteKey) {
        int32_t rc = reg::Key::DeleteTree(p_key.hRoot, p_key.sPath);
        return rc == reg::ERROR_FILE_NOT_FOUND ? reg::ERROR_SUCCESS : rc;
    }
    reg::Key k;
    // Value entries come through here too, so Create has to accept a key that an earlier entry has
    // already made.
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
    std::string text;
    if (int error = ReadWholeFile(file, text); error != 0) {
        return Failed("cannot read " + file + ": " + std::strerror(error) + " (nothing imported)");
    }
    auto refuse = [&](int p_nLine, const std::string& p_sWhy) {
        return Failed(file + ": " + (p_nLine > 0 ? "line " + std::to_string(p_nLine) + ": " : "") + p_sWhy +
                      " (nothing imported)");
    };
    std::vector<reg::RegFileEntry> entries;
    try {
        entries = reg::ParseRegFile(text);
    } catch (const reg::RegFileError& e) {
        return Failed(file + ": " + e.what() + " (nothing imported)");
    }
    // The whole file is checked before the store changes.
    std::vector<KeyName> keys;
    for (const auto& e : entries) {
        auto key = TryParseKeyName(e.sKey);
        if (!key) {
            return refuse(e.nLine, "\"" + e.sKey + "\" is not a registry key");
        }
        if (e.eKind == reg::RegFileEntry::EKind::rfDeleteKey && key->sPath.empty()) {
            return refuse(e.nLine, "a root key cannot be deleted");
        }
        keys.push_back(*key);
    }
    // Then applied in one transaction: a failure leaves the store as it was.
    size_t failedAt = entries.size();
    int32_t rc = entries.empty() ? reg::ERROR_SUCCESS : reg::RegistryStore::Instance().InOneTransaction([&] {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (int32_t step = Apply(entries[i], keys[i]); step != reg::ERROR_SUCCESS) {
                failedAt = i;
                return step;
            }
        }
        return static_cast<int32_t>(reg::ERROR_SUCCESS);
    });
    if (rc != reg::ERROR_SUCCESS) {
        return refuse(failedAt < entries.size() ? entries[failedAt].nLine : 0, ResultText(rc));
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
    std::vector<reg::RegFileSection> sections;
    if (rc == reg::ERROR_SUCCESS) {
        rc = Collect(k, key.Full(), sections);
    }
    if (rc != reg::ERROR_SUCCESS) {
        return Failed("cannot read " + key.Full() + ": " + ResultText(rc));
    }
    std::string text;
    try {
        text = reg::WriteRegFile(sections);
    } catch (const reg::RegFileError& e) {
        return Failed("cannot export " + key.Full() + ": " + e.what() + " (nothing written)");
    }
    if (int error = WriteWholeFile(file, text); error != 0) {
        return Failed("cannot write " + file + ": " + std::strerror(error));
    }
    std::cout << "The operation completed successfully.\n";
    return 0;
}

} // namespace kolvex::regtool
