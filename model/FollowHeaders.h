#pragma once
// A stored layout made to follow a list whose columns changed since it was saved. Stored
// columns are matched to the list's headers by key, so that a column the program moved keeps
// its user's width, hidden state and place, a column the program added shows where the
// program put it, and a column the program took away waits in the model for its return.
// Where the headers still stand at the Index the layout stored for them, nothing changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/LColumns.h"
#include <kolvex/listview/ColumnHeaders.h>

namespace kolvex {

// One header of the list, in the list's own order: its Index is its place there, from 1.
struct ListHeader {
    std::string sKey;
    std::string sText;
    int32_t nWidth = 0;
};

enum class EColumnFate : uint8_t {
    ecfKept,    // its Index names the header with its key
    ecfMoved,   // took the Index of the header with its key
    ecfNew,     // a header no stored column names: added to the model, shown
    ecfGone,    // its key names no header: kept with Index 0, applied to nothing
    ecfDropped, // gone, and let go so that the model stays within 51 columns
    ecfByIndex, // no key to follow (or a list without keys): applied by its Index as stored
};

const char* FateName(EColumnFate p_eFate);

struct ColumnFate {
    std::shared_ptr<LColumn> oColumn;
    EColumnFate eFate = EColumnFate::ecfByIndex;
    int32_t nStoredIndex = 0; // the Index it had before
    int32_t nAfterHeader = 0; // a new column: the header it shows after, 0 for first
};

struct HeaderFollowing {
    // false: the list or the layout carries no keys; nothing was touched but for the headers
    // beyond a keyless layout on a keyless list, which come as new columns
    bool bByKey = false;
    bool bChanged = false; // some column moved, came, went or was dropped
    // The model's columns in model order (a new one at the end, where it was added), then
    // the dropped ones.
    std::vector<ColumnFate> aColumns;
    // Headers whose key an earlier header already has: the model leaves them alone.
    std::vector<int32_t> aRepeatedHeaders;

    // Whether the column is one the list no longer has.
    bool IsGone(const LColumn& p_oColumn) const;
};

// Makes the model follow the headers, as described above. A model that must let gone
// columns go to stay within 51 is replaced by a fresh collection of the same columns;
// otherwise it is changed in place. Keys compare as the model compares them, in the form
// the layout file keeps them (cut to 30 characters, without surrounding spaces).
HeaderFollowing FollowHeaders(std::shared_ptr<LColumns>& p_oColumns, const std::vector<ListHeader>& p_aHeaders);

// The headers of a list, in its own order, as FollowHeaders takes them.
std::vector<ListHeader> ListHeadersOf(const kx::listview::ColumnHeaders& p_oHeaders);

} // namespace kolvex
