#pragma once
// Bringing a header's sections into a given order with few moves: each of Qt's moveSection
// calls has the view lay itself out again, so a section that goes right past many others
// must be one move, not one move of each section it passes.

#include <vector>

#include <QHeaderView>

#pragma GCC visibility push(default)

namespace kx::listview {
class ColumnHeaders;
}

namespace kx::qt {

// Moves the sections so that slot i shows p_aOrder[i] (logical indices; slots past the list's
// end, and entries that are no section of the header, are left as they are). From the left
// or from the right, whichever takes fewer moves; answers the number of moves.
int MoveSectionsInto(QHeaderView& p_h, const std::vector<int>& p_aOrder);
// The same for the display order of a list's column headers.
int MoveSectionsInto(QHeaderView& p_h, const listview::ColumnHeaders& p_oHeaders);

} // namespace kx::qt

#pragma GCC visibility pop
