#pragma once
// A header's saved state (QHeaderView::saveState bytes) read as layout columns take it, on a
// header of our own, so that the program's header, its view and its signals are left alone.

#include <QByteArray>
#include <QHeaderView>

#include <optional>
#include <vector>

namespace kx::qt {

// One section of a header state as a layout column takes it.
struct SavedSection {
    float fWidth = 0.0f; // twips
    bool bHidden = false;
    int nPlace = 0; // among the shown sections, from 1
};

// The sections as the bytes restore them, by column number as Qt's own restoreState goes,
// on a header of our own, so that the program's header takes nothing of the bytes but what
// the layout holds; none for bytes Qt refuses. Our header has spare columns: Qt restores
// bytes of a header with more sections than its model misaligned, and a program's new
// version may have fewer columns than the one that saved them (the last ones are then gone).
std::optional<std::vector<SavedSection>> SavedSections(const QHeaderView& p_wHeader, const QByteArray& p_aState,
                                                       int p_nDpi);

} // namespace kx::qt
