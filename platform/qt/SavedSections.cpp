#include <kolvex/qt/internal/SavedSections.h>

#include <QStandardItemModel>

#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

std::optional<std::vector<SavedSection>> SavedSections(const QHeaderView& p_wHeader,
                                                       const QByteArray& p_aState, int p_nDpi) {
    constexpr int kSpareColumns = 1024;
    const int count = p_wHeader.count();
    QStandardItemModel columns(0, count + kSpareColumns);
    QHeaderView scratch(Qt::Horizontal);
    scratch.setModel(&columns);
    if (!scratch.restoreState(p_aState) || scratch.orientation() != Qt::Horizontal || scratch.count() < count) {
        return std::nullopt;
    }
    // The bytes hold a stretched last section at its stretched width and its own width apart,
    // which Qt gives back to the last section of the header restoring them (here a spare one)
    // once the stretch is off, as the program's header gives it when it stops being last.
    int own = -1;
    for (int v = scratch.count() - 1; v >= 0 && own < 0 && scratch.stretchLastSection(); --v) {
        if (const int l = scratch.logicalIndex(v); !scratch.isSectionHidden(l)) {
            scratch.setStretchLastSection(false);
            own = scratch.sectionSize(l);
        }
    }
    std::vector<SavedSection> sections(static_cast<size_t>(count));
    int place = 0;
    int lastShown = -1;
    for (int v = 0; v < scratch.count(); ++v) {
        const int l = scratch.logicalIndex(v);
        if (l < 0 || l >= count) {
            continue; // a column the model no longer has
        }
        SavedSection& s = sections[static_cast<size_t>(l)];
        s.bHidden = scratch.isSectionHidden(l);
        if (s.bHidden) {
            scratch.showSection(l); // Qt gives it back the width it had when it was hidden
        } else {
            s.nPlace = ++place;
            lastShown = l;
        }
        s.fWidth = TwipsFromPixels(scratch.sectionSize(l), p_nDpi);
    }
    // Qt never stretches a section below its own width: a narrower one was not the stretched.
    if (lastShown >= 0 && own > 0 && scratch.sectionSize(lastShown) >= own) {
        sections[static_cast<size_t>(lastShown)].fWidth = TwipsFromPixels(own, p_nDpi);
    }
    return sections;
}

} // namespace kx::qt
