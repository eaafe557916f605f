/*
 * Shows how a stored layout would follow a list with the given header keys, as JSON or as text.
 * The split keys become headers, FollowHeaders matches the stored columns to them, and the rest
 * puts that result into words. Header numbers in the result count from 1 into the same key list,
 * so lookups by them subtract 1. Without a stored layout the text form ends after one line, while
 * the JSON form keeps its members and has null for the columns.
 */
#include "tools/kolvex-layout/HeadersReport.h"

#include <algorithm>

#include "model/FollowHeaders.h"
#include "tools/kolvex-layout/ColumnsJson.h"

namespace kolvex::layouttool {

// Gives one item more than there are commas: "A,B,,D" becomes A, B, an empty string and D. Empty
// text gives one empty item, not an empty list. Items are not trimmed, so a space after a comma
// belongs to the key.
std::vector<std::string> SplitHeaderKeys(const std::string& p_sList) {
    std::vector<std::string> keys;
    size_t from = 0;
    for (;;) {
        const size_t comma = p_sList.find(',', from);
        keys.push_back(p_sList.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) {
            return keys;
        }
        // After a trailing comma this equals the length of the text, which find and substr both
        // accept, so the next round adds an empty last item.
        from = comma + 1;
    }
}

namespace {

// A header by its key, or by its number where it has none.
std::string HeaderName(const std::string& p_sKey, int32_t p_nIndex) {
    return p_sKey.empty() ? "header " + std::to_string(p_nIndex) : p_sKey;
}

// How a column meets the list, in words: "kept", "moved from 3", "new, after B", ...
std::string MatchText(const ColumnFate& p_oFate, const std::vector<std::string>& p_aKeys) {
    switch (p_oFate.eFate) {
    case EColumnFate::ecfMoved:
        return "moved from index " + std::to_string(p_oFate.nStoredIndex);
    // Here 0 means that no header comes before the column. With the keys Name, Street and Zip,
    // nAfterHeader 2 reads element 1 and gives "new, shown after Street".
    case EColumnFate::ecfNew:
        return p_oFate.nAfterHeader == 0
                   ? std::string("new, shown first")
                   : "new, shown after " + HeaderName(p_aKeys[static_cast<size_t>(p_oFate.nAfterHeader - 1)],
                                                      p_oFate.nAfterHeader);
    case EColumnFate::ecfGone:
        return "gone (was index " + std::to_string(p_oFate.nStoredIndex) + "), kept for its return";
    case EColumnFate::ecfDropped:
        return "gone (was index " + std::to_string(p_oFate.nStoredIndex) + "), dropped to stay within 51 columns";
    default:
        return FateName(p_oFate.eFate);
    }
}

} // namespace

void PrintFollowing(std::ostream& p_os, int32_t p_nKey, std::shared_ptr<LColumns> p_oColumns,
                    const std::vector<std::string>& p_aHeaderKeys, bool p_bJson) {
    std::vector<ListHeader> headers;
    for (const std::string& key : p_aHeaderKeys) {
        headers.push_back({key, {}, 0}); // a new column's caption and width are the list's
    }
    const bool stored = p_oColumns != nullptr;
    const HeaderFollowing followed = FollowHeaders(p_oColumns, headers);
    if (p_bJson) {
        Json columns = Json::array();
        for (const ColumnFate& fate : followed.aColumns) {
            Json col = ColumnToJson(*fate.oColumn);
            // The headers above were built with an empty caption and width 0, so a new column has
            // no real values for these two; null keeps them from being read as stored ones.
            if (fate.eFate == EColumnFate::ecfNew) {
                col["Text"] = nullptr;
                col["Width"] = nullptr;
            }
            col["match"] = FateName(fate.eFate);
            col["storedIndex"] = fate.eFate == EColumnFate::ecfNew ? Json(nullptr) : Json(fate.nStoredIndex);
            if (fate.eFate == EColumnFate::ecfNew) {
                // Only new columns get this member. Null means shown first; a header without a key
                // gives an empty string here, where the text form says "header 2" or the like.
                col["after"] = fate.nAfterHeader == 0 ? Json(nullptr)
                                                      : Json(p_aHeaderKeys[static_cast<size_t>(fate.nAfterHeader - 1)]);
            }
            columns.push_back(std::move(col));
        }
        // The replace handler puts a substitute character for bytes that are not valid UTF-8; the
        // default handler would throw on them.
        p_os << Json{{"key", p_nKey},
                     {"headers", p_aHeaderKeys},
                     {"stored", stored},
                     {"byKey", followed.bByKey},
                     {"changed", followed.bChanged},
                     {"columns", stored ? columns : Json(nullptr)},
                     {"repeatedHeaders", followed.aRepeatedHeaders}}
                    .dump(2, ' ', false, Json::error_handler_t::replace)
             << '\n';
        return;
    }
    const std::string list = "a list of " + std::to_string(headers.size()) +
                             (headers.size() == 1 ? " header" : " headers");
    if (!stored) {
        p_os << "no layout under key " << p_nKey << ": on " << list
             << " the add-on builds the model from the list's headers\n";
        return;
    }
    p_os << "key " << p_nKey << " on " << list << ": ";
    if (!followed.bByKey && followed.bChanged) {
        p_os << "neither the list nor the layout carries keys, so the layout applies by Index and the "
                "headers beyond it come as new columns\n";
    } else if (!followed.bByKey) {
        p_os << "the list or the layout carries no keys, so the layout applies by Index as stored\n";
    } else if (!followed.bChanged) {
        p_os << "every stored column meets its header; the layout applies as stored\n";
    } else {
        p_os << "the layout follows the list by key\n";
    }
    // The list as the user will see it: the shown columns by place, then the hidden ones.
    std::vector<const LColumn*> shown;
    std::string hidden;
    for (const ColumnFate& fate : followed.aColumns) {
        const LColumn& c = *fate.oColumn;
        // Only a column whose Index names one of the headers can be seen: with 3 headers, Index 0
        // and Index 4 are passed over. They still get their row in the table below.
        if (c.Index() < 1 || c.Index() > static_cast<int32_t>(headers.size()) || followed.IsGone(c)) {
            continue;
        }
        // A Visible value that is neither of the two constants puts the column in neither list;
        // the table prints the value as it is.
        if (c.Visible() == kx::vbTrue) {
            shown.push_back(&c);
        } else if (c.Visible() == kx::vbFalse) {
            hidden += (hidden.empty() ? "" : " ") + HeaderName(c.Key(), c.Index());
        }
    }
    // Columns with equal Position keep their model order, which a plain sort would not promise.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const LColumn* p_a, const LColumn* p_b) { return p_a->Position() < p_b->Position(); });
    p_os << "shown:";
    for (const LColumn* c : shown) {
        p_os << ' ' << HeaderName(c->Key(), c->Index());
    }
    p_os << (hidden.empty() ? "" : "; hidden: " + hidden) << '\n';
    p_os << "Key\tText\tTag\tIndex\tWidth\tVisible\tPosition\tMatch\n";
    for (const ColumnFate& fate : followed.aColumns) {
        const LColumn& c = *fate.oColumn;
        const bool added = fate.eFate == EColumnFate::ecfNew;
        p_os << c.Key() << '\t' << (added ? "(list's)" : c.Text()) << '\t' << c.Tag() << '\t' << c.Index() << '\t'
             << (added ? std::string("(list's)") : std::to_string(c.Width())) << '\t' << c.Visible() << '\t'
             << c.Position() << '\t' << MatchText(fate, p_aHeaderKeys) << '\n';
    }
    for (int32_t h : followed.aRepeatedHeaders) {
        p_os << "header " << h << " (" << p_aHeaderKeys[static_cast<size_t>(h - 1)]
             << ") repeats the key of an earlier header and is left alone\n";
    }
}

} // namespace kolvex::layouttool
