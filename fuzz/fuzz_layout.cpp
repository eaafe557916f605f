// Arbitrary bytes as a layout file: loading a few keys and saving into a copy must never
// crash, trip a sanitizer or leave the file open; errors of the run time are fine.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "model/IniBrowser.h"
#include "tests/support/TempDir.h"
#include <kolvex/automation/AutomationError.h>

namespace {

// Every file an input opened was closed again when the lowest free descriptor after it is
// the one before it.
int LowestFreeFd() {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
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
    static kxtest::TempDir workspace; // of this process, removed at exit
    if (p_nSize > 8 * 5308) {
        return 0; // records past the first few add nothing the directory can reach cheaply
    }
    const int freeFd = LowestFreeFd();
    std::string input = workspace.File("input.dat");
    std::string copy = workspace.File("copy.dat");
    std::vector<unsigned char> bytes(p_pData, p_pData + p_nSize);
    kxtest::WriteBytes(input, bytes);
    kxtest::WriteBytes(copy, bytes);
    ::unlink((copy + "-journal").c_str()); // a journal a failed save left belongs to the last input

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
    if (LowestFreeFd() != freeFd) {
        std::abort();
    }
    return 0;
}
