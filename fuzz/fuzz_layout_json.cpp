// Arbitrary bytes as the columns kolvex-layout saves: the input checks must never crash or
// trip a sanitizer, and columns they accept must come back from the file all of them, in
// order, each text as given unless a warning said otherwise.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/IniBrowser.h"
#include "tests/support/TempDir.h"
#include "tools/kolvex-layout/ColumnsJson.h"
#include "tools/kolvex-layout/SaveCheck.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CodePage.h>

namespace {

using kolvex::layouttool::Json;

void Require(bool p_bHolds) {
    if (!p_bHolds) {
        std::abort();
    }
}

// A text that a layout file keeps exactly: at most 30 characters of the code page, without
// spaces around it.
bool KeptWhole(const std::string& p_s) {
    const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
    std::string encoded = codec.Encode(p_s);
    return encoded.size() <= kolvex::TLayoutRecord::kTextSize && codec.Decode(encoded) == p_s &&
           (p_s.empty() || (p_s.front() != ' ' && p_s.back() != ' '));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    static kxtest::TempDir workspace; // of this process, removed at exit
    if (p_nSize > 64 * 1024) {
        return 0;
    }
    Json input = Json::parse(p_pData, p_pData + p_nSize, nullptr, false);
    if (input.is_discarded()) {
        return 0;
    }
    std::shared_ptr<kolvex::LColumns> columns;
    try {
        columns = kolvex::layouttool::ColumnsFromJson(input);
    } catch (const kolvex::layouttool::InputError&) {
        return 0;
    }
    Require(static_cast<size_t>(columns->Count()) == input.size()); // no column silently dropped
    try {
        kolvex::layouttool::CheckBeforeSave(*columns);
    } catch (const kolvex::layouttool::InputError&) {
        return 0;
    } catch (const kx::AutomationError& e) {
        Require(e.Number() == kx::rteSubscript && columns->Count() > kolvex::TLayoutRecord::kEntries);
        return 0;
    }

    const std::string file = workspace.File("layout.dat");
    std::filesystem::remove(file);
    kolvex::IniBrowser browser;
    int32_t key = 0;
    Require(browser.SaveInfo(file, key, columns) == 1 && key == 1);
    std::shared_ptr<kolvex::LColumns> back = browser.LoadInfo(file, 1);
    Require(back && back->Count() == columns->Count());
    auto given = columns->begin();
    for (const auto& col : *back) {
        const auto& was = *given;
        Require(col->Index() == was->Index() && col->Width() == was->Width() &&
                col->Visible() == was->Visible() && col->Position() == was->Position());
        for (auto field : {&kolvex::LColumn::Key, &kolvex::LColumn::Text, &kolvex::LColumn::Tag}) {
            Require(!KeptWhole(((*was).*field)()) || ((*col).*field)() == ((*was).*field)());
        }
        ++given;
    }
    // What load prints, save takes back.
    Require(kolvex::layouttool::ColumnsFromJson(kolvex::layouttool::ColumnsToJson(back))->Count() == back->Count());
    return 0;
}
