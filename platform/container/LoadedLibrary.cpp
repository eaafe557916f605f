/*
 * Loads each control library once per process and hands out a lasting reference to its entry
 * points. The path is resolved to the real file and looked up in a shared map under a mutex; on a
 * miss the library is loaded, its exports are looked up and the record is added. A record enters
 * the map only when complete, and nothing here takes one out.
 */
#include <kolvex/container/LoadedLibrary.h>

#include <map>
#include <memory>
#include <mutex>

#include <dlfcn.h>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/ClassLoader.h>

namespace kx::container {

namespace {
std::mutex& LibrariesMutex() {
    static std::mutex m;
    return m;
}
// Keyed by the real path, so different links to one file share a record. Use it only with
// LibrariesMutex held.
std::map<std::string, std::unique_ptr<LoadedLibrary>>& Libraries() {
    static std::map<std::string, std::unique_ptr<LoadedLibrary>> libraries;
    return libraries;
}

template <class F> F Symbol(void* p_pHandle, const char* p_sName, const std::string& p_sPath) {
    void* s = ::dlsym(p_pHandle, p_sName);
    if (s == nullptr) {
        RaiseRunTime(kCannotCreateObject, p_sPath + " is no control library: it does not export " + p_sName,
                     "kxrt");
    }
    return reinterpret_cast<F>(s);
}
} // namespace

const LoadedLibrary& OpenControlLibrary(const std::filesystem::path& p_sPath) {
    if (!p_sPath.is_absolute()) {
        RaiseRunTime(kCannotCreateObject,
                     "the library path " + p_sPath.string() +
                         " is relative and would load from the current directory",
                     "kxrt");
    }
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(p_sPath, ec);
    if (ec || !std::filesystem::is_regular_file(real)) {
        RaiseRunTime(rteFileNotFound, "File not found: " + p_sPath.string(), "kxrt");
    }
    // Held through loading, so two threads cannot load the same library twice. The mutex is not
    // recursive: code that runs while a library loads must not call this function.
    std::lock_guard lock(LibrariesMutex());
    auto& libraries = Libraries();
    if (auto it = libraries.find(real.string()); it != libraries.end()) {
        return *it->second;
    }
    // Loaded by the name given, links and all: the library's DllRegisterServer records the
    // name it was loaded by, and an unversioned link stays right after the next minor version.
    const std::filesystem::path given = p_sPath.lexically_normal();
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
    // the entry points, named alike in each library, from being bound across libraries.
    void* handle = ::dlopen(given.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        RaiseRunTime(kCannotCreateObject,
                     "cannot load " + real.string() + ": " + (why != nullptr ? why : "?"), "kxrt");
    }
    auto lib = std::make_unique<LoadedLibrary>();
    try {
        lib->sPath = real.string();
        lib->fnRegisterServer = Symbol<DllRegisterServerFn>(handle, "DllRegisterServer", lib->sPath);
        lib->fnUnregisterServer = Symbol<DllUnregisterServerFn>(handle, "DllUnregisterServer", lib->sPath);
        lib->fnGetClassObject = Symbol<DllGetClassObjectFn>(handle, "DllGetClassObject", lib->sPath);
        lib->fnCanUnloadNow = Symbol<DllCanUnloadNowFn>(handle, "DllCanUnloadNow", lib->sPath);
        // The trailing call runs DllGetTypeLibrary at once; only its result is kept.
        lib->pTypeLibrary = Symbol<DllGetTypeLibraryFn>(handle, "DllGetTypeLibrary", lib->sPath)();
        if (lib->pTypeLibrary == nullptr) {
            RaiseRunTime(kCannotCreateObject, lib->sPath + " has no type description", "kxrt");
        }
    } catch (...) {
        ::dlclose(handle); // nothing of it was used yet
        throw;
    }
    // Taken before the move empties lib; the record itself does not move.
    const LoadedLibrary& ref = *lib;
    libraries.emplace(lib->sPath, std::move(lib));
    return ref;
}

} // namespace kx::container
