/*
 * Works out, from a widget's current layout and style, which header divider an x position grabs
 * and where a row's check box lies.
 */
#include <kolvex/qt/ItemGeometry.h>

#include <QStyle>
#include <QStyleOptionViewItem>

namespace kx::qt {

int DividerAt(const QHeaderView& p_h, int p_nX) {
    const int grip = p_h.style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, &p_h);
    const int visual = p_h.visualIndexAt(p_nX);
    if (visual < 0) {
        // Just right of the last section: its divider, as a real header has it.
        for (int v = p_h.count() - 1; v >= 0; --v) {
            if (const int l = p_h.logicalIndex(v); !p_h.isSectionHidden(l)) {
                const int edge = p_h.sectionViewportPosition(l) + p_h.sectionSize(l);
                return p_nX >= edge && p_nX < edge + grip ? l : -1;
            }
        }
        return -1;
    }
    const int logical = p_h.logicalIndex(visual);
    const int left = p_h.sectionViewportPosition(logical);
    // With a grip of 4 and a section from 100 to 199, x up to 103 is the left edge and x from 197
    // the right. In a very narrow section both can hold, and atLeft is tested first.
    bool atLeft = p_nX < left + grip;
    bool atRight = p_nX > left + p_h.sectionSize(logical) - grip;
    if (p_h.orientation() == Qt::Horizontal && p_h.isRightToLeft()) {
        std::swap(atLeft, atRight);
    }
    if (atLeft) {
        // Hidden sections are passed over, so the divider belongs to the nearest shown section
        // before this one; the first shown section has none there.
        for (int v = visual - 1; v >= 0; --v) {
            if (const int l = p_h.logicalIndex(v); !p_h.isSectionHidden(l)) {
                return l;
            }
        }
        return -1;
    }
    return atRight ? logical : -1;
}

QRect CheckBoxRect(const QTreeWidget& p_tree, QTreeWidgetItem* p_pRow) {
    QStyleOptionViewItem opt;
    opt.initFrom(p_tree.viewport());
    opt.rect = p_tree.visualItemRect(p_pRow);
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = p_pRow->text(0);
    return p_tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &p_tree);
}

} // namespace kx::qt
