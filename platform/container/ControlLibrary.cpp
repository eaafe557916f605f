/*
 * Implements a control library's side of its entry points: registering, handing out class
 * factories and telling whether the library may be unloaded. A ControlLibrary keeps one Factory
 * per class id, and each Factory tracks the objects it made. The Serve functions reach these
 * methods through AtEdge, which turns exceptions into a failure result so that none leaves the
 * library. The reason for a caught failure is kept per thread, and LastRegistrationError returns
 * it.
 */
#include <kolvex/container/ControlLibrary.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <dlfcn.h>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>
#include <kolvex/container/ClassStore.h>

namespace kx::container {

namespace {
// Success does not clear the text, so it is meaningful only right after a failed call on the same
// thread.
std::string& LastError() {
    thread_local std::string text;
    return text;
}

// The name the library was loaded by (an unversioned link stays a link), made absolute.
std::string LibraryPathOf(const void* p_pSymbol) {
    Dl_info info{};
    if (::dladdr(p_pSymbol, &info) == 0 || info.dli_fname == nullptr) {
        RaiseRunTime(rteFileNotFound, "cannot tell the library's own path");
    }
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(info.dli_fname, ec);
    // A relative name was completed with the current directory, which may have changed since
    // loading; this catches a path that leads nowhere.
    if (ec || !std::filesystem::exists(path, ec)) {
        RaiseRunTime(rteFileNotFound, std::string("cannot resolve the library path ") + info.dli_fname);
    }
    return path.lexically_normal().string();
}

// What a failure says: an automation error's description with its number, as the tools show it.
std::string FailureText(const std::exception& p_e) {
    if (const auto* error = dynamic_cast<const AutomationError*>(&p_e)) {
        return error->Description() + " (error " + std::to_string(error->Number()) + ")";
    }
    return p_e.what();
}
} // namespace

// Creates the class's objects and keeps an eye on them, for DllCanUnloadNow.
class ControlLibrary::Factory : public ClassFactory {
public:
    explicit Factory(ObjectCreator p_fnCreate) : m_fnCreate(std::move(p_fnCreate)) {}
    ObjectRef CreateInstance() override {
        ObjectRef o = m_fnCreate();
        // Weak pointers let the objects die while still listed, and dropping the dead ones here
        // bounds the list: after three objects of which two are released, the next call leaves one
        // and adds one. A null object counts as expired, so it never holds the library.
        std::erase_if(m_aMade, [](const std::weak_ptr<Object>& w) { return w.expired(); });
        m_aMade.push_back(o);
        return o;
    }
    bool AnyAlive() const {
        return std::any_of(m_aMade.begin(), m_aMade.end(), [](const auto& w) { return !w.expired(); });
    }

private:
    ObjectCreator m_fnCreate;
    std::vector<std::weak_ptr<Object>> m_aMade;
};

ControlLibrary::ControlLibrary(const TypeLibraryDescription& p_oTypeLib,
                               std::vector<std::pair<std::string, ObjectCreator>> p_aClasses)
    : m_oTypeLib(p_oTypeLib) {
    for (auto& [name, create] : p_aClasses) {
        const TypeDescription* t = p_oTypeLib.Find(name);
        if (t == nullptr || t->sClsid.empty()) {
            RaiseRunTime(rteInvalidCall,
                         "the class " + name + " is not in the type description of " + p_oTypeLib.sName);
        }
        // Ids are folded here and again at each lookup, so their letter case does not matter. A
        // second class with the same id replaces the first.
        m_mByClsid[text::FoldCase(t->sClsid)] = std::make_unique<Factory>(std::move(create));
    }
}

// Defined here, where Factory is a complete type, as destroying the unique_ptr members requires.
ControlLibrary::~ControlLibrary() = default;

std::vector<const TypeDescription*> ControlLibrary::RegisteredClasses() const {
    std::vector<const TypeDescription*> out;
    for (const TypeDescription& t : m_oTypeLib.aTypes) {
        // Leaves out types that are described as creatable but have no factory in this library, as
        // registering them would promise objects it cannot make.
        if (t.bCreatable && m_mByClsid.contains(text::FoldCase(t.sClsid))) {
            out.push_back(&t);
        }
    }
    return out;
}

int32_t ControlLibrary::RegisterServer(const void* p_pSymbol) const {
    try {
        ClassStore::RegisterLibrary(m_oTypeLib, RegisteredClasses(), LibraryPathOf(p_pSymbol));
        return kS_OK;
    } catch (const std::exception& e) {
        LastError() = FailureText(e);
        return kSELFREG_E_CLASS;
    }
}

int32_t ControlLibrary::UnregisterServer(const void* p_pSymbol) const {
    try {
        ClassStore::UnregisterLibrary(m_oTypeLib, RegisteredClasses(), LibraryPathOf(p_pSymbol));
        return kS_OK;
    } catch (const std::exception& e) {
        LastError() = FailureText(e);
        return kSELFREG_E_CLASS;
    }
}

// The factory handed out stays owned by the library, so the caller must not delete it. A null or
// unknown id leaves the caller's pointer null.
int32_t ControlLibrary::GetClassObject(const char* p_sClsid, ClassFactory** p_ppFactory) const {
    if (p_ppFactory == nullptr) {
        return kE_POINTER;
    }
    *p_ppFactory = nullptr;
    if (p_sClsid == nullptr) {
        return kCLASS_E_CLASSNOTAVAILABLE;
    }
    auto it = m_mByClsid.find(text::FoldCase(p_sClsid));
    if (it == m_mByClsid.end()) {
        return kCLASS_E_CLASSNOTAVAILABLE;
    }
    *p_ppFactory = it->second.get();
    return kS_OK;
}

// Objects still alive are what counts here, not factory pointers a caller holds.
int32_t ControlLibrary::CanUnloadNow() const {
    bool alive =
        std::any_of(m_mByClsid.begin(), m_mByClsid.end(), [](const auto& f) { return f.second->AnyAlive(); });
    return alive ? kS_FALSE : kS_OK;
}

std::string LastRegistrationError() {
    return LastError();
}

namespace {
// Keeps why an entry point failed; even a failure to keep it stays inside.
void NoteFailure(const char* p_sWhy) noexcept {
    // Copying the text can itself throw, and leaving a noexcept function that way would end the
    // process. Clearing keeps an older message from passing for this failure.
    try {
        LastError() = p_sWhy;
    } catch (...) {
        LastError().clear();
    }
}
void NoteFailure(const std::exception& p_e) noexcept {
    try {
        LastError() = FailureText(p_e);
    } catch (...) {
        LastError().clear();
    }
}

// The library is fetched inside the body the callers pass, so an exception thrown while it is
// being set up is caught here too.
template <class R, class F> R AtEdge(R p_rFailure, F&& p_fnBody) noexcept {
    try {
        return p_fnBody();
    } catch (const std::exception& e) {
        NoteFailure(e);
    } catch (...) {
        NoteFailure("an unknown exception");
    }
    return p_rFailure;
}
} // namespace

int32_t ServeRegisterServer(LibraryFn p_fnLibrary, const void* p_pSymbol) noexcept {
    return AtEdge(kSELFREG_E_CLASS, [&] { return p_fnLibrary().RegisterServer(p_pSymbol); });
}

int32_t ServeUnregisterServer(LibraryFn p_fnLibrary, const void* p_pSymbol) noexcept {
    return AtEdge(kSELFREG_E_CLASS, [&] { return p_fnLibrary().UnregisterServer(p_pSymbol); });
}

int32_t ServeGetClassObject(LibraryFn p_fnLibrary, const char* p_sClsid, ClassFactory** p_ppFactory) noexcept {
    // Cleared before the library is fetched: if that throws, GetClassObject never runs and could
    // not clear it.
    if (p_ppFactory != nullptr) {
        *p_ppFactory = nullptr;
    }
    return AtEdge(kE_UNEXPECTED, [&] { return p_fnLibrary().GetClassObject(p_sClsid, p_ppFactory); });
}

int32_t ServeCanUnloadNow(LibraryFn p_fnLibrary) noexcept {
    // A library that cannot tell stays loaded.
    return AtEdge(kS_FALSE, [&] { return p_fnLibrary().CanUnloadNow(); });
}

const TypeLibraryDescription* ServeGetTypeLibrary(LibraryFn p_fnLibrary) noexcept {
    // The result type is spelled out because nullptr alone would be deduced as nullptr_t.
    return AtEdge<const TypeLibraryDescription*>(nullptr, [&] { return &p_fnLibrary().TypeLibrary(); });
}

} // namespace kx::container
