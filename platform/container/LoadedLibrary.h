#pragma once
// A control library loaded into the process: its entry points and type description. A
// library, once loaded, stays for the life of the process, since its objects may be held
// anywhere.

#include <filesystem>
#include <string>

#include <kolvex/container/ControlLibrary.h>

#pragma GCC visibility push(default)

namespace kx::container {

struct LoadedLibrary {
    std::string sPath;
    DllRegisterServerFn fnRegisterServer = nullptr;
    DllUnregisterServerFn fnUnregisterServer = nullptr;
    DllGetClassObjectFn fnGetClassObject = nullptr;
    DllCanUnloadNowFn fnCanUnloadNow = nullptr;
    const TypeLibraryDescription* pTypeLibrary = nullptr;
};

// Loads the library at an absolute path (a relative one is refused: it would depend on the
// current directory). Raises 53 for a missing file, 429 for one that is no control library.
const LoadedLibrary& OpenControlLibrary(const std::filesystem::path& p_sPath);

} // namespace kx::container

#pragma GCC visibility pop
