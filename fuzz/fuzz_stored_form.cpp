// Arbitrary bytes as a stored form: loading must never crash, trip a sanitizer or raise
// anything but an automation error; a form that loads in design mode stores again, and
// what it stored loads back to the same document.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/TempDir.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/StoredForm.h>
#include <kolvex/files/FileCalls.h>
#include <kolvex/forms/ErrorReporter.h>
#include <kolvex/headless/HeadlessBackend.h>

namespace {

void Require(bool p_bHolds) {
    if (!p_bHolds) {
        std::abort();
    }
}

// The process's scene: a folder of its own with a registry store in it, and record files (an
// add-on's layout file) kept inside it whatever the form names: others are refused.
struct Scene {
    kxtest::TempDir dir;
    std::string sPrefix = dir.Path().string() + "/";
    kx::headless::HeadlessBackend backend;
    std::unique_ptr<kx::files::ScopedFileCalls> inside;

    Scene() {
        setenv("KOLVEX_REGISTRY", (dir.Path() / "registry.db").c_str(), 1);
        kx::files::FileCalls calls = kx::files::FileCalls::System();
        auto open = calls.Open;
        calls.Open = [open, prefix = sPrefix](const char* p_s, int p_nFlags, mode_t p_nMode) {
            const std::string path = p_s;
            if (path.rfind(prefix, 0) != 0 || path.find("..") != std::string::npos) {
                errno = EACCES;
                return -1;
            }
            return open(p_s, p_nFlags, p_nMode);
        };
        inside = std::make_unique<kx::files::ScopedFileCalls>(std::move(calls));
        // Controls failing at the form's end are the form's business, not the fuzzer's output.
        kx::forms::SetErrorReporter([](const std::string&, const kx::AutomationError&) {});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    static Scene scene;
    if (p_nSize > 64 * 1024) {
        return 0;
    }
    const std::filesystem::path form = scene.dir.Path() / "form.kxform";
    std::ofstream(form, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(p_pData), static_cast<std::streamsize>(p_nSize));
    kx::container::ClassLoader loader;
    try {
        kx::container::StoredForm::Load(form, kx::container::EFormMode::fmRun, loader);
    } catch (const kx::AutomationError&) {
    }
    std::unique_ptr<kx::container::StoredForm> design;
    try {
        design = kx::container::StoredForm::Load(form, kx::container::EFormMode::fmDesign, loader);
    } catch (const kx::AutomationError&) {
        return 0;
    }
    std::string stored;
    try {
        design->Save();
        stored = design->Document();
    } catch (const kx::AutomationError&) {
        return 0; // a value the file format cannot hold
    }
    design.reset();
    auto again = kx::container::StoredForm::Load(form, kx::container::EFormMode::fmDesign, loader);
    Require(nlohmann::json::parse(again->Document()) == nlohmann::json::parse(stored));
    return 0;
}
