#pragma once
// Column models as JSON: an array of objects with exactly the members Key, Text, Tag
// (strings), Index, Width, Visible and Position (integers), in model order.

#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "model/LColumns.h"

namespace kolvex::layouttool {

using Json = nlohmann::ordered_json;

// Input that is not such an array; the message says where and why.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Json ColumnToJson(const LColumn& p_oColumn);
// An array of column objects, or null for no collection.
Json ColumnsToJson(const std::shared_ptr<LColumns>& p_oColumns);
// A member that is absent takes the value of a new column. Raises InputError for anything
// else than such an array, and for a key that repeats an earlier column's key (the model
// could not hold the column, so it would be lost).
std::shared_ptr<LColumns> ColumnsFromJson(const Json& p_oJson);

// Standard input as save reads it. Text that is not JSON (load's table among it) raises
// InputError saying where it goes wrong and that 'load --json' prints what save reads.
Json ParseInput(const std::string& p_sText);

} // namespace kolvex::layouttool
