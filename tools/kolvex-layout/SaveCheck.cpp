/*
 * Foretells what a save would do to the columns by building the record it would write and reading
 * the keys back from it, without touching a file. Texts that change are collected as warnings,
 * while a column that would vanish on loading ends the check with an exception. The save has to
 * come after this check for the refusal to protect the file.
 */
#include "tools/kolvex-layout/SaveCheck.h"

#include <unordered_map>

#include "model/IniBrowser.h"
#include "tools/kolvex-layout/ColumnsJson.h"
#include <kolvex/automation/CaseFold.h>
#include <kolvex/automation/CodePage.h>

namespace kolvex::layouttool {

namespace {

// JSON quoting shows control characters as escapes, so a message stays on one line.
std::string Quoted(const std::string& p_s) {
    return Json(p_s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::vector<std::string> CheckBeforeSave(const LColumns& p_oColumns) {
    // The record the save would write, and what a load would make of it.
    const TLayoutRecord record = IniBrowser::RecordFromColumns(p_oColumns);
    const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
    std::vector<std::string> warnings;
    std::unordered_map<std::string, int32_t> columnByLoadedKey; // folded as the collection folds keys
    int32_t j = 0;
    for (const std::shared_ptr<LColumn>& col : p_oColumns) {
        const std::string where = "column " + std::to_string(j + 1);
        struct Field {
            const char* sName;
            std::string sGiven;
        };
        for (const Field& f : {Field{"Key", col->Key()}, Field{"Text", col->Text()}, Field{"Tag", col->Tag()}}) {
            std::string encoded = codec.Encode(f.sGiven); // one byte per character
            // A round trip that changes the text shows that the code page lacks some character.
            if (codec.Decode(encoded) != f.sGiven) {
                warnings.push_back(where + ": " + f.sName + " " + Quoted(f.sGiven) + " has characters that code page " +
                                   codec.Name() + " lacks; they are stored as \"?\"");
            }
            if (encoded.size() > TLayoutRecord::kTextSize) {
                warnings.push_back(where + ": " + f.sName + " " + Quoted(f.sGiven) + " is cut to its first 30 characters");
            }
        }
        // The stored key is compared, not the given one: two keys that differ only from character
        // 31 on are distinct in the model but equal in the record.
        const std::string loadedKey = IniBrowser::TextFromField(record.Key(j));
        // A key that loads empty is no key: any number of such columns load back.
        auto [it, first] = loadedKey.empty()
                               ? std::pair{columnByLoadedKey.end(), true}
                               : columnByLoadedKey.try_emplace(kx::text::FoldCase(loadedKey), j);
        if (!first) {
            throw InputError(where + ": key " + Quoted(col->Key()) + " is stored as " + Quoted(loadedKey) +
                             ", which column " + std::to_string(it->second + 1) +
                             "'s key also loads as; a load would keep only column " +
                             std::to_string(it->second + 1));
        }
        ++j;
    }
    return warnings;
}

} // namespace kolvex::layouttool
