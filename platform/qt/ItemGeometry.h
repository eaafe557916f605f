#pragma once
// Where things are on a list's widgets: the divider a press on the header grabs and the
// check box of a row. The peer handles presses on them, and a scripted user aims at them,
// so both agree.

#include <QHeaderView>
#include <QRect>
#include <QTreeWidget>

#pragma GCC visibility push(default)

namespace kx::qt {

// The logical section whose right divider a press at x (in the header's viewport) grabs,
// -1 for none: within the style's grip margin of a section's edge, the one shown before it
// at its left edge (Qt's rule), and just right of the last section, its divider.
int DividerAt(const QHeaderView& p_h, int p_nX);

// The rectangle of a row's check box in the tree's viewport.
QRect CheckBoxRect(const QTreeWidget& p_tree, QTreeWidgetItem* p_pRow);

} // namespace kx::qt

#pragma GCC visibility pop
