/*
 * Turns column layouts into JSON and JSON text back into column layouts. On the way in, ParseInput
 * makes a JSON value of the text, and ColumnsFromJson checks it and builds the columns one by one;
 * ColumnsToJson goes the other way. Input that does not fit ends in an InputError that says where
 * the trouble is, so a caller gets a complete layout or none.
 */
#include "tools/kolvex-layout/ColumnsJson.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace kolvex::layouttool {

namespace {

// Messages count columns from one: index 0 is "column 1".
std::string Where(size_t p_nAt) {
    return "column " + std::to_string(p_nAt + 1);
}

// The unsigned branch does not look at p_nMin, so the range must start at zero or below, as it
// does for both callers. Fractions, strings and booleans match neither branch and are refused.
int64_t IntegerMember(const Json& p_oValue, const std::string& p_sWhere, const char* p_sName, int64_t p_nMin,
                      int64_t p_nMax) {
    bool inRange = false;
    int64_t value = 0;
    // Has to come first, because is_number_integer is true for unsigned numbers as well. Read as
    // int64_t, 18446744073709551615 would turn into -1 and pass.
    if (p_oValue.is_number_unsigned()) {
        auto u = p_oValue.get<uint64_t>();
        inRange = u <= static_cast<uint64_t>(p_nMax);
        value = inRange ? static_cast<int64_t>(u) : 0;
    } else if (p_oValue.is_number_integer()) {
        value = p_oValue.get<int64_t>();
        inRange = value >= p_nMin && value <= p_nMax;
    }
    if (!inRange) {
        throw InputError(p_sWhere + ": \"" + p_sName + "\" must be a whole number from " +
                         std::to_string(p_nMin) + " to " + std::to_string(p_nMax) + ", not " +
                         p_oValue.dump());
    }
    return value;
}

int32_t Int32Member(const Json& p_oValue, const std::string& p_sWhere, const char* p_sName) {
    return static_cast<int32_t>(IntegerMember(p_oValue, p_sWhere, p_sName,
                                              std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max()));
}

std::string StringMember(const Json& p_oValue, const std::string& p_sWhere, const char* p_sName) {
    if (!p_oValue.is_string()) {
        throw InputError(p_sWhere + ": \"" + p_sName + "\" must be a string, not " + p_oValue.dump());
    }
    return p_oValue.get<std::string>();
}

// Members that are absent keep what a new LColumn has. Names are matched exactly, so "key" is an
// unknown member and an error rather than a setting silently lost.
std::shared_ptr<LColumn> ColumnFromJson(const Json& p_oJson, const std::string& p_sWhere) {
    if (!p_oJson.is_object()) {
        throw InputError(p_sWhere + ": must be an object, not " + p_oJson.dump());
    }
    auto col = std::make_shared<LColumn>();
    for (const auto& [name, value] : p_oJson.items()) {
        if (name == "Key") {
            col->SetKey(StringMember(value, p_sWhere, "Key"));
        } else if (name == "Text") {
            col->SetText(StringMember(value, p_sWhere, "Text"));
        } else if (name == "Tag") {
            col->SetTag(StringMember(value, p_sWhere, "Tag"));
        } else if (name == "Index") {
            col->SetIndex(Int32Member(value, p_sWhere, "Index"));
        } else if (name == "Width") {
            col->SetWidth(Int32Member(value, p_sWhere, "Width"));
        } else if (name == "Position") {
            col->SetPosition(Int32Member(value, p_sWhere, "Position"));
        } else if (name == "Visible") {
            // Takes a number from -32768 to 32767; JSON true and false are refused.
            col->SetVisible(static_cast<kx::VBool>(IntegerMember(value, p_sWhere, "Visible",
                                                                 std::numeric_limits<int16_t>::min(),
                                                                 std::numeric_limits<int16_t>::max())));
        } else {
            throw InputError(p_sWhere + ": unknown member \"" + name +
                             "\" (a column has Key, Text, Tag, Index, Width, Visible and Position)");
        }
    }
    return col;
}

} // namespace

// The names must stay the same as those ColumnFromJson accepts, or saved output could not be read
// back.
Json ColumnToJson(const LColumn& p_oColumn) {
    return Json{{"Key", p_oColumn.Key()},          {"Text", p_oColumn.Text()},
                {"Tag", p_oColumn.Tag()},          {"Index", p_oColumn.Index()},
                {"Width", p_oColumn.Width()},      {"Visible", p_oColumn.Visible()},
                {"Position", p_oColumn.Position()}};
}

Json ColumnsToJson(const std::shared_ptr<LColumns>& p_oColumns) {
    if (!p_oColumns) {
        return nullptr;
    }
    // A default Json is null, so without array() a layout with no columns would look like no
    // layout at all.
    Json out = Json::array();
    for (const auto& col : *p_oColumns) {
        out.push_back(ColumnToJson(*col));
    }
    return out;
}

std::shared_ptr<LColumns> ColumnsFromJson(const Json& p_oJson) {
    if (p_oJson.is_null()) {
        throw InputError("null, what 'load --json' prints where no layout is stored; save needs an array of "
                         "column objects");
    }
    if (!p_oJson.is_array()) {
        throw InputError("expected an array of column objects, not " + std::string(p_oJson.type_name()));
    }
    auto columns = std::make_shared<LColumns>();
    for (size_t i = 0; i < p_oJson.size(); ++i) {
        std::shared_ptr<LColumn> col = ColumnFromJson(p_oJson[i], Where(i));
        // Add refuses a key that is already there. With "a" first and "A" third, the message
        // starts with "column 3".
        if (!columns->Add(col)) {
            throw InputError(Where(i) + ": key \"" + col->Key() +
                             "\" repeats the key of an earlier column (keys compare without regard to case)");
        }
    }
    return columns;
}

Json ParseInput(const std::string& p_sText) {
    const std::string hint = "save reads a JSON array of column objects, as 'load --json' prints it";
    if (p_sText.find_first_not_of(" \t\r\n") == std::string::npos) {
        throw InputError("there is nothing; " + hint);
    }
    // Searching backwards from position 0 can match only at the start, so these tests ask whether
    // the text begins with what the plain listing prints.
    if (p_sText.rfind("Key\tText\t", 0) == 0 || p_sText.rfind("no layout under key ", 0) == 0) {
        throw InputError("this is what 'load' prints without --json; " + hint);
    }
    try {
        return Json::parse(p_sText);
    } catch (const Json::parse_error& e) {
        // The parser counts the bytes it read up to and with the one it stopped at.
        const size_t stop = std::min(e.byte == 0 ? 0 : e.byte - 1, p_sText.size());
        const std::string before = p_sText.substr(0, stop);
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        const size_t lastBreak = before.rfind('\n');
        const size_t column = lastBreak == std::string::npos ? stop + 1 : stop - lastBreak;
        throw InputError("not JSON (it goes wrong at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + "); " + hint);
    }
}

} // namespace kolvex::layouttool
