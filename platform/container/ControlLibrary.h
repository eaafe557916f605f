#pragma once
// The automation entry points of a control library and the run time's service behind them.
// A library describes itself (its type description and a creator per creatable class) in a
// ControlLibrary and exports the entry points with KX_EXPORT_CONTROL_LIBRARY; the run time
// serves DllRegisterServer (recording the library's classes and path in the registry store),
// DllUnregisterServer, DllGetClassObject and DllCanUnloadNow.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <kolvex/automation/Object.h>
#include <kolvex/automation/TypeDescription.h>

#pragma GCC visibility push(default)

namespace kx::container {

using ObjectCreator = std::function<ObjectRef()>;

// Result codes of the entry points.
inline constexpr int32_t kS_OK = 0;
inline constexpr int32_t kS_FALSE = 1;
inline constexpr int32_t kE_POINTER = static_cast<int32_t>(0x80004003u);
inline constexpr int32_t kE_UNEXPECTED = static_cast<int32_t>(0x8000FFFFu);
inline constexpr int32_t kCLASS_E_CLASSNOTAVAILABLE = static_cast<int32_t>(0x80040111u);
inline constexpr int32_t kSELFREG_E_CLASS = static_cast<int32_t>(0x80040201u);

// What DllGetClassObject hands out: it creates instances of one class.
class ClassFactory {
public:
    virtual ~ClassFactory() = default;
    virtual ObjectRef CreateInstance() = 0;
};

class ControlLibrary {
public:
    // The classes by their names in the type description.
    ControlLibrary(const TypeLibraryDescription& p_oTypeLib,
                   std::vector<std::pair<std::string, ObjectCreator>> p_aClasses);
    ~ControlLibrary();
    ControlLibrary(const ControlLibrary&) = delete;
    ControlLibrary& operator=(const ControlLibrary&) = delete;

    const TypeLibraryDescription& TypeLibrary() const { return m_oTypeLib; }
    // p_pSymbol is any address inside the library; it tells the library's own path.
    int32_t RegisterServer(const void* p_pSymbol) const;
    int32_t UnregisterServer(const void* p_pSymbol) const;
    int32_t GetClassObject(const char* p_sClsid, ClassFactory** p_ppFactory) const;
    // S_OK when no object the library made is alive, else S_FALSE.
    int32_t CanUnloadNow() const;

private:
    class [[gnu::visibility("hidden")]] Factory; // not exported
    // The creatable classes it has a creator for: those it registers.
    std::vector<const TypeDescription*> RegisteredClasses() const;
    const TypeLibraryDescription& m_oTypeLib;
    std::map<std::string, std::unique_ptr<Factory>> m_mByClsid;
};

// Why the last entry point of this thread that failed did (DllRegisterServer,
// DllUnregisterServer, or another that could not reach its library).
std::string LastRegistrationError();

// The entry points' bodies, run at the library's edge: no exception crosses it. A failure is
// the entry point's result (SELFREG_E_CLASS, E_UNEXPECTED; DllCanUnloadNow answers S_FALSE,
// DllGetTypeLibrary none) and its text is kept for LastRegistrationError.
using LibraryFn = ControlLibrary& (*)();
int32_t ServeRegisterServer(LibraryFn p_fnLibrary, const void* p_pSymbol) noexcept;
int32_t ServeUnregisterServer(LibraryFn p_fnLibrary, const void* p_pSymbol) noexcept;
int32_t ServeGetClassObject(LibraryFn p_fnLibrary, const char* p_sClsid, ClassFactory** p_ppFactory) noexcept;
int32_t ServeCanUnloadNow(LibraryFn p_fnLibrary) noexcept;
const TypeLibraryDescription* ServeGetTypeLibrary(LibraryFn p_fnLibrary) noexcept;

// The entry points as a library exports them.
using DllRegisterServerFn = int32_t (*)();
using DllUnregisterServerFn = int32_t (*)();
using DllGetClassObjectFn = int32_t (*)(const char* p_sClsid, ClassFactory** p_ppFactory);
using DllCanUnloadNowFn = int32_t (*)();
using DllGetTypeLibraryFn = const TypeLibraryDescription* (*)();

} // namespace kx::container

// Exports the entry points of the library served by LIBRARY_FN(), a function returning its
// ControlLibrary.
#define KX_EXPORT_CONTROL_LIBRARY(LIBRARY_FN)                                                                \
    extern "C" __attribute__((visibility("default"))) int32_t DllRegisterServer() {                          \
        return kx::container::ServeRegisterServer(LIBRARY_FN,                                                \
                                                  reinterpret_cast<const void*>(&DllRegisterServer));        \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) int32_t DllUnregisterServer() {                        \
        return kx::container::ServeUnregisterServer(LIBRARY_FN,                                              \
                                                    reinterpret_cast<const void*>(&DllUnregisterServer));    \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) int32_t DllGetClassObject(                             \
        const char* p_sClsid, kx::container::ClassFactory** p_ppFactory) {                                   \
        return kx::container::ServeGetClassObject(LIBRARY_FN, p_sClsid, p_ppFactory);                        \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) int32_t DllCanUnloadNow() {                            \
        return kx::container::ServeCanUnloadNow(LIBRARY_FN);                                                 \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) const kx::TypeLibraryDescription*                      \
    DllGetTypeLibrary() {                                                                                    \
        return kx::container::ServeGetTypeLibrary(LIBRARY_FN);                                               \
    }

#pragma GCC visibility pop
