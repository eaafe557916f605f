/*
 * Records control classes in the registry, finds them again by name and removes them. Find follows
 * the chain that RegisterLibrary writes, from class name to class id and from class id to library
 * path. UnregisterLibrary visits the same keys but reads and deletes in the user's branch, and
 * only where an entry still names the given library. Ids and names are checked before they become
 * part of a key path, since a backslash in one would lead to a different key.
 */
#include <kolvex/container/ClassStore.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CodePage.h>
#include <kolvex/container/ClassLoader.h>
#include <kolvex/registry/RegKey.h>

namespace kx::container {

namespace reg = kx::registry;

namespace {

// Where HKEY_CLASSES_ROOT writes land: what registering wrote is removed from there only.
constexpr const char* kUserClasses = "Software\\Classes\\";

[[noreturn]] void Fail(const std::string& p_sWhat, int32_t p_nCode) {
    RaiseRunTime(rtePermissionDenied,
                 "cannot write the class registration " + p_sWhat + " (registry error " +
                     std::to_string(p_nCode) + ")",
                 "kxrt");
}

// The result serves only the round-trip test in RegisterLibrary; WriteDefault hands on its text as
// it gets it.
std::string Ansi(std::string_view p_sText) {
    return AnsiCodec::Current().Encode(p_sText);
}

// The key's default value as text, or none when the key or value is missing or no text.
std::optional<std::string> ReadDefault(reg::HKEY p_hRoot, const std::string& p_sPath) {
    reg::Key key;
    uint32_t type = 0;
    std::string bytes;
    if (reg::Key::Open(p_hRoot, p_sPath, reg::KEY_QUERY_VALUE, key) != reg::ERROR_SUCCESS ||
        key.Query("", type, bytes) != reg::ERROR_SUCCESS ||
        (type != reg::REG_SZ && type != reg::REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // Cuts at the first zero byte, so the four bytes WriteDefault stores for "abc" come back as
    // three.
    if (size_t end = bytes.find('\0'); end != std::string::npos) {
        bytes.resize(end);
    }
    return bytes; // the store keeps texts as UTF-8
}

// Creates the key and sets its default value, a string with its terminating zero byte as
// the registry tools write it.
void WriteDefault(const std::string& p_sPath, std::string_view p_sText) {
    reg::Key key;
    int32_t rc = reg::Key::Create(reg::HKEY_CLASSES_ROOT, p_sPath, reg::KEY_WRITE, key);
    if (rc != reg::ERROR_SUCCESS) {
        Fail(p_sPath, rc);
    }
    std::string bytes(p_sText);
    // The extra byte is the terminator that c_str() guarantees.
    rc = key.Set("", reg::REG_SZ, std::string_view(bytes.c_str(), bytes.size() + 1));
    if (rc != reg::ERROR_SUCCESS) {
        Fail(p_sPath, rc);
    }
}

// Removes a key of the user's classes with all below it; a missing key is no failure.
void DeleteUserKey(const std::string& p_sPath) {
    // Callers build the path from checked ids and names, so the tree removed here is that of one
    // entry.
    int32_t rc = reg::Key::DeleteTree(reg::HKEY_CURRENT_USER, kUserClasses + p_sPath);
    if (rc != reg::ERROR_SUCCESS && rc != reg::ERROR_FILE_NOT_FOUND) {
        Fail(p_sPath, rc);
    }
}

// Reads the user's branch instead of the merged view, so UnregisterLibrary judges the very entry
// that DeleteUserKey would remove.
std::optional<std::string> ReadUserDefault(const std::string& p_sPath) {
    return ReadDefault(reg::HKEY_CURRENT_USER, kUserClasses + p_sPath);
}

bool HasSubKeys(const std::string& p_sPath) {
    reg::Key key;
    std::vector<std::string> names;
    return reg::Key::Open(reg::HKEY_CURRENT_USER, kUserClasses + p_sPath, reg::KEY_READ, key) ==
               reg::ERROR_SUCCESS &&
           key.SubKeyNames(names) == reg::ERROR_SUCCESS && !names.empty();
}

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}": an identifier read back can name no other key.
bool IsGuid(std::string_view p_s) {
    // 32 hex digits, 4 dashes and 2 braces make 38 characters.
    if (p_s.size() != 38 || p_s.front() != '{' || p_s.back() != '}') {
        return false;
    }
    for (size_t i = 1; i < 37; ++i) {
        // The brace is index 0, so the first group fills 1 to 8 and its dash is at 9; groups of
        // four put the others at 14, 19 and 24.
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? p_s[i] != '-' : std::isxdigit(static_cast<unsigned char>(p_s[i])) == 0) {
            return false;
        }
    }
    return true;
}

// Both numbers are written in hexadecimal: major 1 and minor 10 give "1.a".
std::string VersionKey(const TypeLibraryDescription& p_oTypeLib) {
    char version[16];
    std::snprintf(version, sizeof(version), "%x.%x", p_oTypeLib.nMajor, p_oTypeLib.nMinor);
    return "TypeLib\\" + p_oTypeLib.sLibid + "\\" + version;
}

std::string ProgIdOf(const TypeLibraryDescription& p_oTypeLib, const TypeDescription& p_oType) {
    return p_oTypeLib.sName + "." + p_oType.sName;
}

} // namespace

void ClassStore::RegisterLibrary(const TypeLibraryDescription& p_oTypeLib,
                                 const std::vector<const TypeDescription*>& p_aClasses,
                                 const std::string& p_sLibraryPath) {
    // A path the code page cannot carry would be registered as another path.
    if (AnsiCodec::Current().Decode(Ansi(p_sLibraryPath)) != p_sLibraryPath) {
        RaiseRunTime(rteInvalidCall,
                     "the library path " + p_sLibraryPath + " cannot be written in the code page " +
                         AnsiCodec::Current().Name(),
                     "kxrt");
    }
    if (!IsGuid(p_oTypeLib.sLibid)) {
        RaiseRunTime(rteInvalidCall, "the library " + p_oTypeLib.sName + " has no valid library id", "kxrt");
    }
    // Classes are written one after another with no rollback: if one fails, the entries before it
    // remain, and a later registration writes over them.
    for (const TypeDescription* t : p_aClasses) {
        std::string progId = ProgIdOf(p_oTypeLib, *t);
        if (!IsGuid(t->sClsid) || !ClassLoader::IsValidClassName(progId)) {
            RaiseRunTime(rteInvalidCall, "the class " + progId + " has no valid name or class id", "kxrt");
        }
        const std::string& description = t->sHelp.empty() ? progId : t->sHelp;
        const std::string clsidKey = "CLSID\\" + t->sClsid;
        WriteDefault(progId, description);
        WriteDefault(progId + "\\CLSID", t->sClsid);
        WriteDefault(clsidKey, description);
        WriteDefault(clsidKey + "\\InprocServer32", p_sLibraryPath);
        WriteDefault(clsidKey + "\\ProgID", progId);
        WriteDefault(clsidKey + "\\TypeLib", p_oTypeLib.sLibid);
    }
    const std::string version = VersionKey(p_oTypeLib);
    WriteDefault(version, p_oTypeLib.sHelp.empty() ? p_oTypeLib.sName : p_oTypeLib.sHelp);
    WriteDefault(version + "\\0\\win32", p_sLibraryPath);
}

void ClassStore::UnregisterLibrary(const TypeLibraryDescription& p_oTypeLib,
                                   const std::vector<const TypeDescription*>& p_aClasses,
                                   const std::string& p_sLibraryPath) {
    for (const TypeDescription* t : p_aClasses) {
        if (!IsGuid(t->sClsid)) {
            continue; // never registered
        }
        const std::string progId = ProgIdOf(p_oTypeLib, *t);
        const std::string clsidKey = "CLSID\\" + t->sClsid;
        // Tested before anything is deleted, because the path is stored below the key to be
        // removed. A missing value becomes an empty text, for which NamesLibrary returns false.
        if (!NamesLibrary(ReadUserDefault(clsidKey + "\\InprocServer32").value_or(""), p_sLibraryPath)) {
            continue; // not ours, or no longer
        }
        DeleteUserKey(clsidKey);
        // The class name may by now lead to another class id; then its key is kept.
        if (ClassLoader::IsValidClassName(progId) && ReadUserDefault(progId + "\\CLSID") == t->sClsid) {
            DeleteUserKey(progId);
        }
    }
    if (!IsGuid(p_oTypeLib.sLibid)) {
        return;
    }
    const std::string version = VersionKey(p_oTypeLib);
    if (NamesLibrary(ReadUserDefault(version + "\\0\\win32").value_or(""), p_sLibraryPath)) {
        DeleteUserKey(version);
        // The library id's key is shared by all versions: with 1.0 and 1.1 registered, removing
        // 1.0 leaves it in place for 1.1.
        if (!HasSubKeys("TypeLib\\" + p_oTypeLib.sLibid)) {
            DeleteUserKey("TypeLib\\" + p_oTypeLib.sLibid);
        }
    }
}

bool ClassStore::NamesLibrary(const std::string& p_sRegistered, const std::string& p_sLibraryPath) {
    if (p_sRegistered.empty()) {
        return false;
    }
    std::error_code ec;
    // Equal texts match even when the file is gone. For differing texts equivalent compares the
    // files themselves, and with ec it returns false instead of throwing when they cannot be
    // examined.
    return p_sRegistered == p_sLibraryPath || std::filesystem::equivalent(p_sRegistered, p_sLibraryPath, ec);
}

std::optional<ClassRegistration> ClassStore::Find(std::string_view p_sProgId) {
    // A name with a backslash would walk to another key.
    if (!ClassLoader::IsValidClassName(p_sProgId)) {
        return std::nullopt;
    }
    std::string progId(p_sProgId);
    reg::Key key;
    // Opened only to learn whether the name is registered. Without the key the caller gets none
    // and may look elsewhere, as ClassLoader does; with it, a missing class id or library path is
    // an error.
    if (reg::Key::Open(reg::HKEY_CLASSES_ROOT, progId, reg::KEY_QUERY_VALUE, key) != reg::ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<std::string> clsid = ReadDefault(reg::HKEY_CLASSES_ROOT, progId + "\\CLSID");
    // The id read from the store goes into the next key path, so its form is checked first.
    if (!clsid || !IsGuid(*clsid)) {
        RaiseRunTime(kCannotCreateObject, "the registration of the class " + progId + " names no class id",
                     "kxrt");
    }
    std::optional<std::string> path =
        ReadDefault(reg::HKEY_CLASSES_ROOT, "CLSID\\" + *clsid + "\\InprocServer32");
    if (!path || path->empty()) {
        RaiseRunTime(kCannotCreateObject,
                     "the registration of the class " + progId + " names no library for " + *clsid, "kxrt");
    }
    return ClassRegistration{progId, *clsid, *path};
}

} // namespace kx::container
