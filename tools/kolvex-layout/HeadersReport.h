#pragma once
// What the add-on makes of a stored layout on a list with given header keys: which stored
// columns meet their header (in place or moved), which headers are new and where they show,
// which stored columns are gone. The add-on's own rules, from the model.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "model/LColumns.h"

namespace kolvex::layouttool {

// The header keys of "--headers A,B,,D": split at commas, an empty item a keyless header.
std::vector<std::string> SplitHeaderKeys(const std::string& p_sList);

// Prints the layout loaded under the key (none: the add-on builds the model from the list)
// as it would follow headers with these keys, as a table or as JSON.
void PrintFollowing(std::ostream& p_os, int32_t p_nKey, std::shared_ptr<LColumns> p_oColumns,
                    const std::vector<std::string>& p_aHeaderKeys, bool p_bJson);

} // namespace kolvex::layouttool
