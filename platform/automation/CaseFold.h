#pragma once
// Case-insensitive comparison of UTF-8 texts by Unicode case folding (ICU), never by the
// process locale: collection keys, registry names and member names all compare this way.

#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)

namespace kx::text {

std::string FoldCase(std::string_view p_sUtf8);
// Appends the folded text to p_sOut: the same bytes FoldCase gives, without a string of its own.
void AppendFolded(std::string_view p_sUtf8, std::string& p_sOut);
bool EqualsNoCase(std::string_view p_sA, std::string_view p_sB);
// Whether p_aKeys holds p_sKey, compared as EqualsNoCase does.
bool HoldsNoCase(const std::vector<std::string>& p_aKeys, std::string_view p_sKey);
std::string ToUpper(std::string_view p_sUtf8);   // locale-independent capitals
// The text as a search compares it: case folded and without accents (canonically decomposed,
// combining marks dropped), so that "resume" finds "Résumé" and "STRASSE" finds "Straße".
std::string FoldForSearch(std::string_view p_sUtf8);
// Whether p_sText contains p_sPart, compared as FoldForSearch gives them.
bool ContainsForSearch(std::string_view p_sText, std::string_view p_sPart);

// Hash and equality for containers keyed without regard to case.
struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view p_s) const;
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view p_sA, std::string_view p_sB) const { return EqualsNoCase(p_sA, p_sB); }
};

} // namespace kx::text

#pragma GCC visibility pop
