#pragma once
// A JSON document written back over the text it was read from, so that a file a person wrote
// keeps its spelling: what did not change keeps its text (member order, spacing, number and
// escape spelling), and only what changed is written anew, in the layout around it.

#include <string>

#include <nlohmann/json.hpp>

namespace kx::container {

// p_sOld is the text p_jOld was parsed from (valid JSON, no member named twice in an object).
// Gives the text of p_jNew: p_sOld itself when the two documents are equal. Members that
// are new come at the end of their object; should the old text not fit the old document,
// p_jNew is written whole, two spaces a level.
std::string RewriteJsonText(const std::string& p_sOld, const nlohmann::json& p_jOld,
                            const nlohmann::json& p_jNew);

} // namespace kx::container
