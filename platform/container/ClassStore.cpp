#include "platform/container/ClassStore.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/automation/AutomationError.h"
#include "platform/automation/CaseFold.h"
#include "platform/container/AtomicFile.h"

namespace kx::container {

using nlohmann::json;

std::filesystem::path FileClassStore::DefaultPath() {
    if (const char* p = std::getenv("KOLVEX_CLASSES"); p != nullptr && *p != '\0') {
        return p;
    }
    if (const char* p = std::getenv("KOLVEX_REGISTRY"); p != nullptr && *p != '\0') {
        return std::string(p) + ".classes.json";
    }
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x != nullptr && *x != '\0') {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
        base = std::filesystem::path(h) / ".config";
    } else {
        base = "/tmp";
    }
    return base / "kolvex" / "classes.json";
}

std::vector<ClassRegistration> FileClassStore::All() const {
    std::ifstream in(m_sPath, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<ClassRegistration> out;
    try {
        json doc = json::parse(text.str());
        for (const auto& e : doc.at("classes")) {
            out.push_back({e.at("progId").get<std::string>(), e.at("clsid").get<std::string>(),
                           e.at("library").get<std::string>()});
        }
    } catch (const json::exception& e) {
        RaiseRunTime(321, "the class registrations in " + m_sPath.string() + " are damaged: " + e.what(),
                     "kxrt");
    }
    return out;
}

void FileClassStore::Save(const std::vector<ClassRegistration>& p_aAll) const {
    json classes = json::array();
    for (const auto& e : p_aAll) {
        classes.push_back({{"progId", e.sProgId}, {"clsid", e.sClsid}, {"library", e.sLibraryPath}});
    }
    std::error_code ec;
    if (m_sPath.has_parent_path()) {
        std::filesystem::create_directories(m_sPath.parent_path(), ec);
    }
    WriteFileAtomically(m_sPath, json({{"classes", classes}}).dump(2) + "\n");
}

void FileClassStore::Record(const ClassRegistration& p_oEntry) {
    std::vector<ClassRegistration> all = All();
    std::erase_if(
        all, [&](const ClassRegistration& e) { return text::EqualsNoCase(e.sProgId, p_oEntry.sProgId); });
    all.push_back(p_oEntry);
    Save(all);
}

size_t FileClassStore::RemoveLibrary(const std::string& p_sLibraryPath) {
    std::vector<ClassRegistration> all = All();
    size_t gone =
        std::erase_if(all, [&](const ClassRegistration& e) { return e.sLibraryPath == p_sLibraryPath; });
    if (gone > 0) {
        Save(all);
    }
    return gone;
}

std::optional<ClassRegistration> FileClassStore::Find(std::string_view p_sProgId) const {
    for (const auto& e : All()) {
        if (text::EqualsNoCase(e.sProgId, p_sProgId)) {
            return e;
        }
    }
    return std::nullopt;
}

namespace {
std::mutex& StoreMutex() {
    static std::mutex m;
    return m;
}
ClassStore*& Installed() {
    static ClassStore* s = nullptr;
    return s;
}
} // namespace

ClassStore& CurrentClassStore() {
    std::lock_guard lock(StoreMutex());
    if (Installed() != nullptr) {
        return *Installed();
    }
    // The default follows the environment, which a test may point elsewhere meanwhile.
    thread_local std::unique_ptr<FileClassStore> byPath;
    std::filesystem::path path = FileClassStore::DefaultPath();
    if (!byPath || byPath->Path() != path) {
        byPath = std::make_unique<FileClassStore>(path);
    }
    return *byPath;
}

ClassStore* SetClassStore(ClassStore* p_oStore) {
    std::lock_guard lock(StoreMutex());
    return std::exchange(Installed(), p_oStore);
}

} // namespace kx::container
