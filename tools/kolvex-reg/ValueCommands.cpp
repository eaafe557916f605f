// add, query, delete and resolve: the commands on single keys and values.

#include <iostream>

#include "model/GetPathFromReg.h"
#include "tools/common/Commands.h"
#include "tools/kolvex-reg/Commands.h"
#include "tools/kolvex-reg/ValueText.h"
#include <kolvex/automation/CaseFold.h>
#include <kolvex/registry/RegKey.h>

namespace kolvex::regtool {

namespace reg = kx::registry;

namespace {

constexpr uint32_t kReadWrite = reg::KEY_READ | reg::KEY_WRITE;

// For output only: the default value is stored under an empty name, and lookups use that.
std::string ValueLabel(const std::string& p_sName) {
    return p_sName.empty() ? "(Default)" : p_sName;
}

void PrintValue(const reg::RegValue& p_v) {
    std::cout << "    " << ValueLabel(p_v.sName) << "    " << TypeName(p_v.nType) << "    "
              << DataText(p_v.nType, p_v.sData) << "\n";
}

} // namespace

int Failed(const std::string& p_sMessage) {
    return kolvex::tools::Error(kTool, p_sMessage);
}

// Too many words are as wrong as too few. Since counting starts at 0, index p_nCount is the first
// surplus word, the one the message names.
void NeedPositional(const CommandLine& p_line, size_t p_nCount, const char* p_sWhat) {
    if (p_line.aPositional.size() < p_nCount) {
        throw UsageError(std::string("missing ") + p_sWhat);
    }
    if (p_line.aPositional.size() > p_nCount) {
        throw UsageError("unexpected argument \"" + p_line.aPositional[p_nCount] + "\"");
    }
}

// Creates the key, and sets a value only if a switch asks for one; a bare KEY stops after Create.
// An existing value is left alone unless /f is given.
int RunAdd(const CommandLine& p_line) {
    NeedPositional(p_line, 1, "KEY");
    KeyName key = ParseKeyName(p_line.aPositional[0]);
    // /t or /d without a value name set the default value.
    bool setValue = p_line.sValueName || p_line.sType || p_line.sData;
    std::string name = p_line.sValueName.value_or("");
    uint32_t type = p_line.sType ? ParseTypeName(*p_line.sType) : reg::REG_SZ;
    // Type and data are converted before the store is opened, so a usage error changes nothing.
    // Without /d the data are an empty text: that gives a lone zero byte for REG_SZ, no bytes for
    // REG_BINARY and a usage error for REG_DWORD.
    std::string bytes = DataBytes(type, p_line.sData.value_or(""));
    if (setValue && !p_line.bForce) {
        reg::Key existing;
        uint32_t oldType = 0;
        std::string oldData;
        // Both calls must succeed for the value to count as existing. If either fails, the code
        // goes on to Create, which reports its own error.
        if (reg::Key::Open(key.hRoot, key.sPath, reg::KEY_READ, existing) == reg::ERROR_SUCCESS &&
            existing.Query(name, oldType, oldData) == reg::ERROR_SUCCESS) {
            return Failed("the value " + ValueLabel(name) + " of " + key.Full() +
                          " exists; nothing changed (add /f to overwrite it)");
        }
    }
    reg::Key k;
    int32_t rc = reg::Key::Create(key.hRoot, key.sPath, kReadWrite, k);
    if (rc != reg::ERROR_SUCCESS) {
        return Failed("cannot create " + key.Full() + ": " + ResultText(rc));
    }
    if (setValue && (rc = k.Set(name, type, bytes)) != reg::ERROR_SUCCESS) {
        return Failed("cannot write " + ValueLabel(name) + " of " + key.Full() + ": " + ResultText(rc));
    }
    std::cout << "The operation completed successfully.\n";
    return 0;
}

// With a value name prints that one value, otherwise the values of the key and the names of its
// direct subkeys.
int RunQuery(const CommandLine& p_line) {
    NeedPositional(p_line, 1, "KEY");
    KeyName key = ParseKeyName(p_line.aPositional[0]);
    reg::Key k;
    int32_t rc = reg::Key::Open(key.hRoot, key.sPath, reg::KEY_READ, k);
    if (rc != reg::ERROR_SUCCESS) {
        return Failed("cannot open " + key.Full() + ": " + ResultText(rc));
    }
    if (p_line.sValueName) {
        reg::RegValue v{*p_line.sValueName, 0, {}};
        if ((rc = k.Query(v.sName, v.nType, v.sData)) != reg::ERROR_SUCCESS) {
            return Failed("cannot read " + ValueLabel(v.sName) + " of " + key.Full() + ": " + ResultText(rc));
        }
        std::vector<reg::RegValue> all; // for the name as it is stored
        if (k.Values(all) == reg::ERROR_SUCCESS) {
            // The lookup succeeded with the name as typed; the listing replaces it by the stored
            // spelling. If the values cannot be listed, the typed name is printed and the query
            // still succeeds.
            for (const auto& stored : all) {
                if (kx::text::EqualsNoCase(stored.sName, v.sName)) {
                    v.sName = stored.sName;
                }
            }
        }
        std::cout << "\n" << key.Full() << "\n";
        PrintValue(v);
        std::cout << "\n";
        return 0;
    }
    std::vector<reg::RegValue> values;
    std::vector<std::string> subKeys;
    // Both lists are read before anything is printed, so a failure leaves no half listing on
    // stdout.
    if ((rc = k.Values(values)) != reg::ERROR_SUCCESS ||
        (rc = k.SubKeyNames(subKeys)) != reg::ERROR_SUCCESS) {
        return Failed("cannot read " + key.Full() + ": " + ResultText(rc));
    }
    std::cout << "\n" << key.Full() << "\n";
    for (const auto& v : values) {
        PrintValue(v);
    }
    std::cout << "\n";
    for (const auto& sub : subKeys) {
        // Subkeys are printed with their full names, which can be passed back as KEY.
        std::cout << key.Full() << "\\" << sub << "\n";
    }
    return 0;
}

int RunDelete(const CommandLine& p_line) {
    NeedPositional(p_line, 1, "KEY");
    KeyName key = ParseKeyName(p_line.aPositional[0]);
    std::string what = p_line.sValueName ? "the value " + ValueLabel(*p_line.sValueName) + " of " + key.Full()
                                         : "the key " + key.Full() + " with all its subkeys";
    // This comes before the test for /f, so /f does not override it. A value directly under a root
    // can still be deleted.
    if (!p_line.sValueName && key.sPath.empty()) {
        return Failed("a root key cannot be deleted");
    }
    if (!p_line.bForce) { // no prompt: the deletion needs /f
        return Failed("this would delete " + what + "; nothing changed (add /f to delete)");
    }
    int32_t rc = reg::ERROR_SUCCESS;
    if (p_line.sValueName) {
        reg::Key k;
        // Open rather than Create, so a missing key is reported and not made. Unlike import, this
        // command treats a missing key or value as a failure.
        rc = reg::Key::Open(key.hRoot, key.sPath, reg::KEY_QUERY_VALUE | reg::KEY_SET_VALUE, k);
        if (rc == reg::ERROR_SUCCESS) {
            rc = k.DeleteValue(*p_line.sValueName);
        }
    } else {
        rc = reg::Key::DeleteTree(key.hRoot, key.sPath);
    }
    if (rc != reg::ERROR_SUCCESS) {
        return Failed("cannot delete " + what + ": " + ResultText(rc));
    }
    std::cout << "The operation completed successfully.\n";
    return 0;
}

// Passes the location on as typed, without ParseKeyName, so the root forms that other commands
// accept do not apply here.
int RunResolve(const CommandLine& p_line) {
    NeedPositional(p_line, 1, "LOCATION");
    std::string path = GetPathFromReg(p_line.aPositional[0]);
    // An empty result still prints its line feed on stdout; the explanation goes to stderr with
    // status 1.
    std::cout << path << "\n";
    if (path.empty()) {
        return Failed(
            "\"" + p_line.aPositional[0] +
            "\" gives no path (no such value, not a text or number, a text that the ANSI code page cannot "
            "carry, or not ROOT\\KEY PATH\\VALUE with a full root name)");
    }
    return 0;
}

} // namespace kolvex::regtool
