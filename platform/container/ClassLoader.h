#pragma once
// Finds a control class by name for the container: the run time's own classes, classes a
// host registers in its own process, and classes "Library.Class" of control libraries.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <kolvex/container/ControlLibrary.h>
#include <kolvex/forms/Control.h>

#pragma GCC visibility push(default)

namespace kx::container {

using ControlCreator = std::function<std::shared_ptr<forms::Control>()>;

// The error a class that cannot be found or created raises.
inline constexpr int32_t kCannotCreateObject = 429;

class ClassLoader {
public:
    ClassLoader();
    virtual ~ClassLoader() = default;

    // A class of the host's own process, found before any library is asked.
    void RegisterClass(std::string p_sName, ObjectCreator p_fnCreate);
    // The creator of the class; a class it cannot find raises 429 naming it and why.
    // "Library.Class" is looked up in the registry (ClassStore); without a registration,
    // the library lib<Library>.so (or <Library>.so) in the host program's own folder
    // serves, else the one installed with the run time; the current directory is never
    // searched.
    ControlCreator Resolve(std::string_view p_sClassName);
    // Any object of a class, a control or not (a property page).
    ObjectCreator ResolveObject(std::string_view p_sClassName);
    // The host program's own folder.
    static std::filesystem::path ProgramFolder();
    // The folder the run time (libkxrt.so) was loaded from, symbolic links resolved.
    static std::filesystem::path RunTimeFolder();
    bool IsOwnClass(std::string_view p_sClassName) const;

    // A class name as a stored form may give it: "Name" or "Library.Name", letters, digits
    // and underscores, so that a name can never name a path.
    static bool IsValidClassName(std::string_view p_sClassName);

protected:
    // A class of a control library.
    virtual ObjectCreator ResolveLibraryClass(std::string_view p_sClassName);
    // The folders, in order, that serve a library no registration names:
    // LibraryFoldersOf(ProgramFolder(), RunTimeFolder()).
    virtual std::vector<std::filesystem::path> LibraryFolders() const;
    // The program's folder, then where the control libraries installed with the run time
    // are: the run time's kolvex/ folder once installed, else (a build tree, where
    // everything shares one folder) the run time's folder itself.
    static std::vector<std::filesystem::path> LibraryFoldersOf(const std::filesystem::path& p_sProgram,
                                                               const std::filesystem::path& p_sRunTime);

private:
    std::map<std::string, ObjectCreator, std::less<>> m_mClasses;
};

} // namespace kx::container

#pragma GCC visibility pop
