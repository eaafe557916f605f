#pragma once
// Class registrations in the registry store, laid out as control libraries register on the
// platform: DllRegisterServer writes them under HKEY_CLASSES_ROOT (so into the user's
// Software\Classes) and the container resolves a class name through them. Reads go through
// the merged HKEY_CLASSES_ROOT, so a machine-wide registration serves as well.
//
//   <ProgId>                              = description
//   <ProgId>\CLSID                        = {clsid}
//   CLSID\{clsid}                         = description
//   CLSID\{clsid}\InprocServer32          = the library's absolute path, as it was loaded
//   CLSID\{clsid}\ProgID                  = <ProgId>
//   CLSID\{clsid}\TypeLib                 = {libid}
//   TypeLib\{libid}\<major>.<minor>       = the library's help text (its name when it has none)
//   TypeLib\{libid}\<major>.<minor>\0\win32 = the library's absolute path
//
// Texts are stored as the single-byte registry calls store them (the ANSI code page, with a
// terminating zero byte); key names are class names and ids, plain ASCII in either form.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kolvex/automation/TypeDescription.h>

#pragma GCC visibility push(default)

namespace kx::container {

struct ClassRegistration {
    std::string sProgId;      // "Library.Class"
    std::string sClsid;       // "{...}"
    std::string sLibraryPath; // as registered; the loader refuses a relative one
};

class ClassStore {
public:
    // Records the classes (types of the library) and the library's type library under the
    // library's path. Raises when the store cannot be written or the path cannot be written
    // in the ANSI code page.
    static void RegisterLibrary(const TypeLibraryDescription& p_oTypeLib,
                                const std::vector<const TypeDescription*>& p_aClasses,
                                const std::string& p_sLibraryPath);
    // Removes what RegisterLibrary wrote for this library: entries that meanwhile name
    // another library (a copy registered later) stay.
    static void UnregisterLibrary(const TypeLibraryDescription& p_oTypeLib,
                                  const std::vector<const TypeDescription*>& p_aClasses,
                                  const std::string& p_sLibraryPath);
    // By class name, without regard to case; none when the class is not registered. A
    // registration without a class id or library path raises 429.
    static std::optional<ClassRegistration> Find(std::string_view p_sProgId);
    // Whether a registered library path names this library's file: the same name, or
    // another name (a link, the versioned file) of the same file.
    static bool NamesLibrary(const std::string& p_sRegistered, const std::string& p_sLibraryPath);
};

} // namespace kx::container

#pragma GCC visibility pop
