#pragma once
// Where class registrations live: for each class "Library.Class" its class identifier and
// the library's path, as DllRegisterServer records them and the container reads them.
// Behind this small interface so the registry store can take it over; until then a JSON
// file keeps them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::container {

struct ClassRegistration {
    std::string sProgId;      // "Library.Class"
    std::string sClsid;       // "{...}"
    std::string sLibraryPath; // absolute path of the shared library
};

class ClassStore {
public:
    virtual ~ClassStore() = default;
    virtual void Record(const ClassRegistration& p_oEntry) = 0;
    // Removes every class recorded for the library; answers how many went.
    virtual size_t RemoveLibrary(const std::string& p_sLibraryPath) = 0;
    // By class name, without regard to case.
    virtual std::optional<ClassRegistration> Find(std::string_view p_sProgId) const = 0;
    virtual std::vector<ClassRegistration> All() const = 0;
};

// Registrations in a JSON file, rewritten atomically at each change.
class FileClassStore : public ClassStore {
public:
    explicit FileClassStore(std::filesystem::path p_sPath) : m_sPath(std::move(p_sPath)) {}

    // KOLVEX_CLASSES; else beside the registry store KOLVEX_REGISTRY ("<file>.classes.json");
    // else $XDG_CONFIG_HOME/kolvex/classes.json (~/.config when unset).
    static std::filesystem::path DefaultPath();

    void Record(const ClassRegistration& p_oEntry) override;
    size_t RemoveLibrary(const std::string& p_sLibraryPath) override;
    std::optional<ClassRegistration> Find(std::string_view p_sProgId) const override;
    std::vector<ClassRegistration> All() const override;
    const std::filesystem::path& Path() const { return m_sPath; }

private:
    void Save(const std::vector<ClassRegistration>& p_aAll) const;
    std::filesystem::path m_sPath;
};

// The store the run time uses: the file store at its default path unless a host or test
// installs another (none restores the default).
ClassStore& CurrentClassStore();
ClassStore* SetClassStore(ClassStore* p_oStore);

} // namespace kx::container
