// Arbitrary bytes as a layout file: loading a few keys and saving into a copy must never
// crash, trip a sanitizer or leave the file open; errors of the run time are fine.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "model/IniBrowser.h"
#include "platform/automation/AutomationError.h"

namespace {

// A temporary folder of this process, removed at exit.
class Workspace {
public:
    Workspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kolvex-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_sDir = pattern;
        m_nFreeFd = LowestFreeFd();
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(m_sDir, ignored);
    }
    std::string File(const char* p_sName) const { return m_sDir + "/" + p_sName; }
    // Every file the operations opened was closed again when the lowest free descriptor is unchanged.
    void CheckNothingLeftOpen() const {
        if (LowestFreeFd() != m_nFreeFd) {
            std::abort();
        }
    }

private:
    static int LowestFreeFd() {
        int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(fd);
        return fd;
    }
    std::string m_sDir;
    int m_nFreeFd = -1;
};

void WriteFile(const std::string& p_sPath, const uint8_t* p_pData, size_t p_nSize) {
    std::ofstream out(p_sPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(p_pData), static_cast<std::streamsize>(p_nSize));
}

int32_t Le32At(const uint8_t* p_pData, size_t p_nSize, size_t p_nAt) {
    if (p_nAt + 4 > p_nSize) {
        return 1;
    }
    return static_cast<int32_t>(p_pData[p_nAt] | (p_pData[p_nAt + 1] << 8) | (p_pData[p_nAt + 2] << 16) |
                                (static_cast<uint32_t>(p_pData[p_nAt + 3]) << 24));
}

std::shared_ptr<kolvex::LColumns> SomeColumns() {
    auto cols = std::make_shared<kolvex::LColumns>();
    for (int i = 1; i <= 3; ++i) {
        auto col = std::make_shared<kolvex::LColumn>();
        col->SetKey("k" + std::to_string(i));
        col->SetText("Größe " + std::to_string(i));
        col->SetIndex(i);
        col->SetWidth(100 * i);
        col->SetVisible(-1);
        col->SetPosition(i);
        cols->Add(col);
    }
    return cols;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    static Workspace workspace;
    if (p_nSize > 8 * 5308) {
        return 0; // records past the first few add nothing the directory can reach cheaply
    }
    std::string input = workspace.File("input.dat");
    std::string copy = workspace.File("copy.dat");
    WriteFile(input, p_pData, p_nSize);
    WriteFile(copy, p_pData, p_nSize);

    kolvex::IniBrowser browser;
    // Keys the directory may hold: its first entries, and a few plain ones.
    const int32_t keys[] = {1, 2, -1, Le32At(p_pData, p_nSize, 5104), Le32At(p_pData, p_nSize, 5108)};
    for (int32_t key : keys) {
        try {
            browser.LoadInfo(input, key);
        } catch (const kx::AutomationError&) {
        }
    }
    for (int32_t key : {int32_t{0}, keys[3]}) {
        try {
            browser.SaveInfo(copy, key, SomeColumns());
            browser.LoadInfo(copy, key);
        } catch (const kx::AutomationError&) {
        }
    }
    workspace.CheckNothingLeftOpen();
    return 0;
}
