/*
 * Turns a class name into a function that creates objects of that class. ResolveObject checks the
 * name, looks in the map that the constructor fills and RegisterClass extends, and otherwise
 * passes the name to ResolveLibraryClass. That method takes a library path from ClassStore or from
 * a folder search, opens the library and asks it for a class factory. Resolve adds a check that
 * the created object is a control. An unknown name raises at once, while a failing creation raises
 * only when the returned function is called.
 */
#include <kolvex/container/ClassLoader.h>

#include <cctype>

#include <dlfcn.h>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>
#include <kolvex/container/ClassStore.h>
#include <kolvex/container/LoadedLibrary.h>
#include <kolvex/forms/CheckBox.h>
#include <kolvex/forms/ComboBox.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/FileDialog.h>
#include <kolvex/forms/Frame.h>
#include <kolvex/forms/Image.h>
#include <kolvex/forms/Label.h>
#include <kolvex/forms/OptionButton.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/listview/ListView.h>

namespace kx::container {

namespace {
template <class T> ControlCreator Creator() {
    return [] { return std::make_shared<T>(); };
}
} // namespace

ClassLoader::ClassLoader()
    : m_mClasses{
          {"ListView", Creator<listview::ListView>()},
          {"CommandButton", Creator<forms::CommandButton>()},
          {"TextBox", Creator<forms::TextBox>()},
          {"ComboBox", Creator<forms::ComboBox>()},
          {"OptionButton", Creator<forms::OptionButton>()},
          {"CheckBox", Creator<forms::CheckBox>()},
          {"Frame", Creator<forms::Frame>()},
          {"Label", Creator<forms::Label>()},
          {"Image", Creator<forms::Image>()},
          {"CommonDialog", Creator<forms::FileDialog>()},
      } {}

// An entry under the same name is replaced, even one the constructor made. A dotted name is
// accepted too and then hides the library class of that name, as ResolveObject asks the map first.
void ClassLoader::RegisterClass(std::string p_sName, ObjectCreator p_fnCreate) {
    if (!IsValidClassName(p_sName)) {
        RaiseRunTime(rteInvalidCall, "\"" + p_sName + "\" is not a class name");
    }
    m_mClasses[std::move(p_sName)] = std::move(p_fnCreate);
}

bool ClassLoader::IsOwnClass(std::string_view p_sClassName) const {
    return m_mClasses.contains(p_sClassName);
}

ObjectCreator ClassLoader::ResolveObject(std::string_view p_sClassName) {
    if (!IsValidClassName(p_sClassName)) {
        RaiseRunTime(kCannotCreateObject, "\"" + std::string(p_sClassName) + "\" is not a class name",
                     "kxrt");
    }
    // The map compares names exactly: "textbox" does not find "TextBox" and, having no dot, ends
    // in error 429 in ResolveLibraryClass.
    if (auto it = m_mClasses.find(p_sClassName); it != m_mClasses.end()) {
        return it->second;
    }
    return ResolveLibraryClass(p_sClassName);
}

ControlCreator ClassLoader::Resolve(std::string_view p_sClassName) {
    ObjectCreator create = ResolveObject(p_sClassName);
    std::string name(p_sClassName);
    // The creator can outlive the caller's text, so it captures a copy of the name. The cast also
    // gives null for a null object, which raises the same error.
    return [create, name]() -> std::shared_ptr<forms::Control> {
        ObjectRef o = create();
        auto ctl = std::dynamic_pointer_cast<forms::Control>(o);
        if (!ctl) {
            RaiseRunTime(kCannotCreateObject, "the class " + name + " is not a control", "kxrt");
        }
        return ctl;
    };
}

std::filesystem::path ClassLoader::ProgramFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An empty path stands for failure; ResolveLibraryClass skips it in its search.
    return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path ClassLoader::RunTimeFolder() {
    // Worked out once, on the first call; an empty result after a failure is kept as well.
    static const std::filesystem::path folder = [] {
        static const char anchor = 0; // an object of this library, whose file dladdr names
        Dl_info info{};
        if (::dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) {
            return std::filesystem::path();
        }
        std::error_code ec;
        std::filesystem::path file = std::filesystem::canonical(info.dli_fname, ec);
        return ec ? std::filesystem::path() : file.parent_path();
    }();
    return folder;
}

std::vector<std::filesystem::path> ClassLoader::LibraryFolders() const {
    return LibraryFoldersOf(ProgramFolder(), RunTimeFolder());
}

// With the program in /opt/app and the run time in /usr/lib, the result is /opt/app, then the
// KX_INSTALLED_LIBRARY_FOLDER below /usr/lib if it exists, else /usr/lib itself. If both are in
// /build and it has no such subfolder, /build is listed once.
std::vector<std::filesystem::path> ClassLoader::LibraryFoldersOf(const std::filesystem::path& p_sProgram,
                                                                 const std::filesystem::path& p_sRunTime) {
    std::vector<std::filesystem::path> folders{p_sProgram};
    if (p_sRunTime.empty()) {
        return folders;
    }
    // Installed, the run time's own folder is the system's library folder: only its kolvex/
    // folder is ours to search.
    std::error_code ec;
    std::filesystem::path installed = p_sRunTime / KX_INSTALLED_LIBRARY_FOLDER;
    if (!std::filesystem::is_directory(installed, ec)) {
        installed = p_sRunTime;
    }
    if (installed != p_sProgram) {
        folders.push_back(std::move(installed));
    }
    return folders;
}

ObjectCreator ClassLoader::ResolveLibraryClass(std::string_view p_sClassName) {
    // "Kx.Grid" splits into library "Kx" and class "Grid". ResolveObject has already checked the
    // name, so neither part holds a slash and both can go into a file name.
    size_t dot = p_sClassName.find('.');
    std::string name(p_sClassName);
    if (dot == std::string_view::npos) {
        RaiseRunTime(kCannotCreateObject, "the class " + name + " is not known", "kxrt");
    }
    std::string library(p_sClassName.substr(0, dot));
    std::string cls(p_sClassName.substr(dot + 1));
    std::filesystem::path path;
    // Find raises for an incomplete registration, so the folder search runs only when the name is
    // not registered at all.
    if (std::optional<ClassRegistration> reg = ClassStore::Find(name)) {
        path = reg->sLibraryPath; // a relative path is refused when it is opened
    } else {
        std::string searched;
        for (const std::filesystem::path& folder : LibraryFolders()) {
            if (folder.empty() || folder.is_relative()) {
                continue; // never a folder that depends on the current directory
            }
            for (const std::string& file : {"lib" + library + ".so", library + ".so"}) {
                std::error_code ec;
                if (std::filesystem::is_regular_file(folder / file, ec)) {
                    path = folder / file;
                    break;
                }
            }
            if (!path.empty()) {
                break;
            }
            searched += (searched.empty() ? "" : ", ") + folder.string();
        }
        if (path.empty()) {
            RaiseRunTime(kCannotCreateObject,
                         "the class " + name + " is not registered, and no lib" + library +
                             ".so is in the program's folder or the run time's (" + searched + ")",
                         "kxrt");
        }
    }
    const LoadedLibrary& lib = OpenControlLibrary(path);
    const TypeDescription* t = lib.pTypeLibrary->Find(cls);
    // The library must itself carry the name asked for, whatever its file is called: a libKx.so
    // whose type library is named Other is refused for "Kx.Grid".
    if (t == nullptr || !text::EqualsNoCase(lib.pTypeLibrary->sName, library) || !t->bCreatable) {
        RaiseRunTime(kCannotCreateObject, "the library " + lib.sPath + " offers no creatable class " + name,
                     "kxrt");
    }
    ClassFactory* factory = nullptr;
    if (lib.fnGetClassObject(t->sClsid.c_str(), &factory) != kS_OK || factory == nullptr) {
        RaiseRunTime(kCannotCreateObject, "the library " + lib.sPath + " gives no class object for " + name,
                     "kxrt");
    }
    // Captures the bare factory pointer without owning it, so the creator works only as long as
    // the library stays loaded.
    return [factory, name]() -> ObjectRef {
        ObjectRef o = factory->CreateInstance();
        if (!o) {
            RaiseRunTime(kCannotCreateObject, "the class " + name + " created nothing", "kxrt");
        }
        return o;
    };
}

// Each part must start with a letter: "Kx.Grid_2" passes, while "Kx.2Grid", "Kx." and "Kx.Grid.1"
// fail, the last because all that follows the first dot is checked as one part.
bool ClassLoader::IsValidClassName(std::string_view p_sClassName) {
    auto part = [](std::string_view p) {
        if (p.empty() || std::isalpha(static_cast<unsigned char>(p[0])) == 0) {
            return false;
        }
        for (char c : p) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') {
                return false;
            }
        }
        return true;
    };
    size_t dot = p_sClassName.find('.');
    if (dot == std::string_view::npos) {
        return part(p_sClassName);
    }
    return part(p_sClassName.substr(0, dot)) && part(p_sClassName.substr(dot + 1));
}

} // namespace kx::container
