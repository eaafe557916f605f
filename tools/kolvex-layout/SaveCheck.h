#pragma once
// What a save would lose, found before the layout file is touched. A layout file keeps each
// text as 30 bytes in the ANSI code page and a load keeps only the first of columns whose
// stored keys compare equal, so texts may come back cut or with "?" in them, and columns may
// not come back at all.

#include <string>
#include <vector>

#include "model/LColumns.h"

namespace kolvex::layouttool {

// The warnings for the columns, one per column and field whose text is cut to 30 characters
// or holds characters the code page lacks. Raises InputError when two columns would load
// under one key (a column would be lost), and 9 for more than 51 columns.
std::vector<std::string> CheckBeforeSave(const LColumns& p_oColumns);

} // namespace kolvex::layouttool
