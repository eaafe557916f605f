// The width that fits a list's column, measured by the Qt view that shows it.

#include <algorithm>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeView>

#include <kolvex/qt/internal/QtBackendImpl.h>
#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

float QtBackend::Impl::ColumnFitWidth(forms::Control& p_oList, int32_t p_nColumn) const {
    QWidget* w = WidgetOf(p_oList);
    // An adopted header is the list's widget, inside the program's view; the run time's own
    // list is a tree whose header is its own.
    auto* header = qobject_cast<QHeaderView*>(w);
    const bool adopted = header != nullptr;
    auto* view = qobject_cast<QAbstractItemView*>(adopted ? header->parentWidget() : w);
    if (!adopted) {
        if (auto* tree = qobject_cast<QTreeView*>(w)) {
            header = tree->header();
        }
    }
    if (header == nullptr || view == nullptr || p_nColumn < 1 || p_nColumn > header->count()) {
        return -1.0f;
    }
    const int logical = p_nColumn - 1;
    const int pixels = std::max(view->sizeHintForColumn(logical), header->sectionSizeHint(logical));
    return adopted ? TwipsFromPixels(pixels, header->logicalDpiX()) : TwipsFromPixels(pixels);
}

} // namespace kx::qt
