/*
 * Presents a list view as a QTreeWidget and keeps the two in step both ways. Changes in the list
 * come in through ApplyOwn, which takes the pending ones and writes those columns, rows and
 * selection to the tree. The user's mouse and keys come in through event filters and Qt signals
 * and go to the list through User, after which clicks and ticks have the rows written again from
 * the list. The signal handlers return early while Applying() holds, so that a write to the tree
 * is not taken for the user's act. The list counts rows and columns from 1, Qt from 0.
 */
#include <kolvex/qt/internal/ListViewPeer.h>

#include <QApplication>
#include <QMouseEvent>

#include <kolvex/listview/internal/ListChanges.h>
#include <kolvex/qt/ItemGeometry.h>
#include <kolvex/qt/internal/QtBackendImpl.h>
#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

using listview::EHeaderAction;

ListViewPeer::ListViewPeer(QtBackend& p_oBackend, listview::ListView& p_lv, QWidget* p_wParent)
    : ControlPeer(p_oBackend, p_lv, new QTreeWidget(p_wParent)), m_lv(p_lv),
      m_wTree(static_cast<QTreeWidget*>(Widget())), m_wHeader(m_wTree->header()),
      m_oHeaderHook([this](QObject*, QEvent* p_pEvent) { return HeaderViewportEvent(p_pEvent); }),
      m_oTreeHook([this](QObject*, QEvent* p_pEvent) {
          // Remembers whether a key is down, which is how the currentItemChanged handler tells a
          // move by keyboard from other changes of the current row. Losing the focus clears it,
          // because the key's release then goes to another widget.
          if (p_pEvent->type() == QEvent::KeyPress || p_pEvent->type() == QEvent::KeyRelease) {
              m_bKeyDown = p_pEvent->type() == QEvent::KeyPress;
          } else if (p_pEvent->type() == QEvent::FocusOut) {
              m_bKeyDown = false;
          }
          return false;
      }),
      m_oRowsHook([this](QObject*, QEvent* p_pEvent) { return TreeViewportEvent(p_pEvent); }),
      m_oBridge(*m_wHeader, Context()) {
    m_wTree->installEventFilter(&m_oTreeHook);
    // Mouse events of a scroll area arrive at its viewport, not at the widget itself, so presses
    // on rows need a filter of their own here, as the header's do below.
    m_wTree->viewport()->installEventFilter(&m_oRowsHook);
    m_wTree->setRootIsDecorated(false);
    m_wTree->setUniformRowHeights(true);
    m_wTree->setAllColumnsShowFocus(true);
    m_wTree->setItemsExpandable(false);
    m_wTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_wTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Facts of Qt's header that the mapping needs (see the header of this file).
    m_wHeader->setStretchLastSection(false);
    m_wHeader->setSectionsMovable(true);
    m_wHeader->setFirstSectionMovable(true); // else nothing can be dropped in front of the first
    m_wHeader->setSectionsClickable(true);   // else no press signal
    // A column can be as narrow as 0, both from the list's own width and from a divider drag; a
    // larger minimum would have Qt widen it again.
    m_wHeader->setMinimumSectionSize(0);
    m_wHeader->setSectionResizeMode(QHeaderView::Interactive);
    // With this policy Qt emits customContextMenuRequested, which is handled below, and shows no
    // menu itself.
    m_wHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    m_wHeader->viewport()->installEventFilter(&m_oHeaderHook);

    QObject::connect(m_wHeader, &QHeaderView::sectionPressed, Context(), [this](int p_nLogical) {
        if (Applying()) {
            return;
        }
        m_oBridge.SectionPressed();
        HeaderAction({EHeaderAction::haLeftDown, p_nLogical < 0 ? 0 : p_nLogical + 1});
    });
    QObject::connect(m_wHeader, &QHeaderView::sectionResized, Context(), [this](int p_nLogical, int, int p_nSize) {
        if (Applying() || !m_oBridge.UsersResize(p_nLogical)) {
            return; // a resize made in code, or by the tree itself
        }
        m_oBridge.Resizing();
        HeaderAction({EHeaderAction::haResizing, p_nLogical + 1, TwipsFromPixels(p_nSize)});
    });
    QObject::connect(m_wHeader, &QHeaderView::sectionMoved, Context(), [this](int p_nLogical, int, int p_nNewVisual) {
        if (Applying()) {
            return;
        }
        // The new place is the visual index counted from 1: a column dropped at the very front,
        // visual index 0, is reported as 1.
        HeaderAction({EHeaderAction::haDropped, p_nLogical + 1, 0.0f, static_cast<int16_t>(p_nNewVisual + 1)});
    });
    QObject::connect(m_wHeader, &QHeaderView::customContextMenuRequested, Context(), [this](const QPoint& p_pt) {
        if (Applying()) {
            return;
        }
        int logical = m_wHeader->logicalIndexAt(p_pt);
        // A click beyond the last column has no logical index (-1) and is reported as column 0.
        HeaderAction({EHeaderAction::haRightClick, logical < 0 ? 0 : logical + 1});
    });

    QObject::connect(m_wTree, &QTreeWidget::itemChanged, Context(), [this](QTreeWidgetItem* p_pItem, int p_nColumn) {
        // The signal also comes for other changes to a row, so it counts as a tick only in column
        // 0, where the check box is, and only while the list has check boxes.
        if (Applying() || p_nColumn != 0 || m_lv.Checkboxes() == 0) {
            return;
        }
        int row = RowOf(p_pItem);
        bool checked = p_pItem->checkState(0) == Qt::Checked;
        listview::ListView& lv = m_lv;
        if (row > 0 && User([&lv, row, checked] { lv.UserTickItem(row, checked); })) {
            ResyncRows();
        }
    });
    QObject::connect(m_wTree, &QTreeWidget::itemClicked, Context(), [this](QTreeWidgetItem* p_pItem, int) {
        if (Applying()) {
            return;
        }
        int row = RowOf(p_pItem);
        listview::ListView& lv = m_lv;
        if (row > 0 && User([&lv, row] { lv.UserClickItem(row); })) {
            ResyncRows();
        }
    });
    QObject::connect(m_wTree, &QTreeWidget::currentItemChanged, Context(), [this](QTreeWidgetItem* p_pItem) {
        // The keyboard moves the selection; a click is taken at its release (itemClicked), and
        // the row Qt makes current when the list takes the focus is nobody's click.
        if (Applying() || p_pItem == nullptr || !m_bKeyDown) {
            return;
        }
        int row = RowOf(p_pItem);
        listview::ListView& lv = m_lv;
        if (row > 0 && User([&lv, row] { lv.UserClickItem(row); })) {
            ResyncRows();
        }
    });
}

// Gives the list's row number for a tree item, or 0 for a null item or one that is not at the top
// level. Callers take 0 as no row.
int ListViewPeer::RowOf(QTreeWidgetItem* p_pItem) const {
    int i = p_pItem == nullptr ? -1 : m_wTree->indexOfTopLevelItem(p_pItem);
    return i < 0 ? 0 : i + 1;
}

void ListViewPeer::HeaderAction(const listview::HeaderAction& p_oAction) {
    listview::ListView& lv = m_lv;
    User([&lv, p_oAction] { lv.UserHeaderAction(p_oAction); });
}

// Handles a double click on a divider by giving the column the width its content needs. A negative
// fit means there is none, and the event then goes on as an ordinary press. Otherwise the list
// gets haResizing and haResized with the same width, the pair that a finished divider drag also
// sends.
bool ListViewPeer::SizedToFit(const QMouseEvent& p_oEvent) {
    const int section = p_oEvent.button() == Qt::LeftButton && !Applying()
                            ? DividerAt(*m_wHeader, p_oEvent.position().toPoint().x())
                            : -1;
    const float fit = section >= 0 ? Backend().ColumnFitWidth(m_lv, section + 1) : -1.0f;
    if (fit < 0.0f) {
        return false;
    }
    m_oBridge.EndDrag();
    HeaderAction({EHeaderAction::haResizing, section + 1, fit});
    HeaderAction({EHeaderAction::haResized, section + 1, fit});
    return true;
}

// Returning true keeps the event from the header, so Qt starts no divider drag of its own beside
// this one; false lets Qt handle it as usual.
bool ListViewPeer::HeaderViewportEvent(QEvent* p_pEvent) {
    if (p_pEvent->type() == QEvent::MouseButtonDblClick && SizedToFit(*static_cast<QMouseEvent*>(p_pEvent))) {
        return true;
    }
    switch (p_pEvent->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so one that fitted no column has to
    // start a drag just as a press does.
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(p_pEvent);
        if (e->button() != Qt::LeftButton) {
            break;
        }
        // A divider drag is the peer's own: the width follows the pointer from the press,
        // whatever the list's scrolling does meanwhile, down to 0 left of the list. A press
        // on a section is Qt's (a click, or a drag of the header).
        m_oBridge.Press(*e);
        return m_oBridge.Grabbing();
    }
    case QEvent::MouseMove:
        m_oBridge.Move(*static_cast<QMouseEvent*>(p_pEvent));
        if (m_oBridge.Grabbing()) {
            // Signalled as the user's resize.
            m_oBridge.Resize(m_oBridge.Grabbed().nSection, std::max(0, m_oBridge.DraggedWidth()));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(p_pEvent)->button() == Qt::LeftButton) {
            // Has to be read before Release and EndDrag, which reset the drag state.
            const bool own = m_oBridge.Grabbing();
            // This is -1 when the divider was pressed but never moved, so a mere click on it sends
            // no haResized.
            const int section = m_oBridge.Release();
            m_oBridge.EndDrag();
            if (section >= 0 && !Applying()) {
                HeaderAction({EHeaderAction::haResized, section + 1, TwipsFromPixels(m_wHeader->sectionSize(section))});
            }
            return own;
        }
        break;
    default:
        break;
    }
    return false;
}

// Takes a left click on a check box away from Qt as a whole. The press remembers the row, and the
// release ticks it only if the pointer is still on the same row's box. As Qt sees neither event,
// it makes no tick or itemClicked of its own that would count the click twice.
bool ListViewPeer::TreeViewportEvent(QEvent* p_pEvent) {
    const QEvent::Type type = p_pEvent->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease) {
        return false;
    }
    auto* e = static_cast<QMouseEvent*>(p_pEvent);
    if (e->button() != Qt::LeftButton || m_lv.Checkboxes() == 0) {
        return false;
    }
    const QPoint at = e->position().toPoint();
    QTreeWidgetItem* item = m_wTree->itemAt(at);
    const int row = item != nullptr && CheckBoxRect(*m_wTree, item).contains(at) ? RowOf(item) : 0;
    if (type != QEvent::MouseButtonRelease) {
        // A press off the boxes stores 0, which leaves the matching release to Qt as well.
        m_nTickRow = row;
        if (row > 0) {
            m_wTree->setFocus(Qt::MouseFocusReason); // a click gives the list the focus
        }
        return row > 0;
    }
    const int pressed = m_nTickRow;
    m_nTickRow = 0;
    if (pressed == 0) {
        return false;
    }
    if (row == pressed) {
        listview::ListView& lv = m_lv;
        // The item cannot be null here: row equals pressed, which is not 0, and a null item gives
        // row 0.
        const bool checked = item->checkState(0) != Qt::Checked;
        if (User([&lv, row, checked] { lv.UserTickItem(row, checked); })) {
            ResyncRows();
        }
    }
    // A release away from the box ticks nothing, but is still withheld, since Qt never got the
    // press that belongs to it.
    return true;
}

// Passes the typed key to the list and returns true when Qt should not act on it too. Whether
// there are check boxes is read before the call, as the program's code run by the key may change
// that.
bool ListViewPeer::TypedKey(int16_t p_nKeyAscii) {
    int16_t key = p_nKeyAscii;
    listview::ListView& lv = m_lv;
    bool checks = lv.Checkboxes() != 0;
    if (!User([&] { lv.KeyPress(key); })) {
        return true;
    }
    // The run time ticks the selected row on Space itself: Qt must not tick it again.
    return key != p_nKeyAscii || (p_nKeyAscii == 32 && checks);
}

bool ListViewPeer::PressedKey(int16_t p_nKeyCode, int16_t p_nShift) {
    if (listview::ListView::IsContextMenuKey(p_nKeyCode, p_nShift) && !m_wHeader->isHidden()) {
        // Below the left end of the header clicked (the header's own left end without one).
        const int32_t column = m_lv.ContextMenuColumn();
        const int x = column > 0 ? m_wHeader->sectionViewportPosition(column - 1) : 0;
        // A column scrolled partly out on the left has a negative position: at -30 the menu opens
        // at 0, the header's visible left end.
        Backend().SetNextPopupAt(m_wHeader->viewport()->mapToGlobal(QPoint(std::max(0, x), m_wHeader->height())));
    }
    return ControlPeer::PressedKey(p_nKeyCode, p_nShift);
}

void ListViewPeer::ApplyOwn(std::string_view p_sSetting) {
    const bool all = p_sSetting.empty();
    if (all || p_sSetting == "ColumnHeaders" || p_sSetting == "ListItems" || p_sSetting == "Checkboxes") {
        // Only what changed since the last write reaches the tree: a loop over the headers
        // or a list being filled costs one update a write, not the whole list each time.
        listview::ListChanges changes = m_lv.TakeChanges();
        changes.bHeadersAll = changes.bHeadersAll || all;
        // Turning check boxes on or off alters the flags and the box of every row, so a change of
        // that setting counts as a change of all rows.
        changes.bItemsAll = changes.bItemsAll || all || p_sSetting == "Checkboxes" || std::exchange(m_bAllRows, false);
        ApplyChanges(changes);
    }
    if (all || p_sSetting == "View") {
        ApplyView();
    }
    if (p_sSetting == "Refresh") {
        m_wTree->viewport()->update();
    }
}

void ListViewPeer::ResyncRows() {
    // After the user's click or tick every row again: a tick the list refused (disabled, no
    // check boxes) goes back to the list's own.
    m_bAllRows = true;
    Apply("ListItems");
}

// The order of steps matters. The column count comes first, because captions, widths and row texts
// are written by column index; the header order follows once the sections are there. Rows are
// written after the columns, and in full when all headers changed, since each row's texts depend
// on the column count.
void ListViewPeer::ApplyChanges(const listview::ListChanges& p_oChanges) {
    const auto& headers = *m_lv.ColumnHeaders();
    if (p_oChanges.bHeadersAll) {
        ApplyColumns();
    }
    const auto write = [this](const listview::ColumnHeader& p_oHeader) { ApplyHeader(p_oHeader); };
    if (HeaderBridge::WriteSections(headers, p_oChanges, write)) {
        m_oBridge.ApplyOrder(headers);
    }
    if (p_oChanges.bHeadersAll || p_oChanges.bItemsAll) {
        ApplyItems();
    } else if (!p_oChanges.aItems.empty() || p_oChanges.bSelection) {
        ApplyRows(p_oChanges.aItems, p_oChanges.bSelection);
    }
    if (p_oChanges.bHeadersAll) {
        ApplyView(); // new columns take the view's hiding
    }
}

// Outside report view the header and every column but the first are hidden, which leaves the
// items' own texts as a plain list. The loop starts at 1 so that column 0 stays shown.
void ListViewPeer::ApplyView() {
    bool report = m_lv.View() == listview::lvwReport;
    m_wTree->setHeaderHidden(!report);
    for (int c = 1; c < m_wTree->columnCount(); ++c) {
        m_wTree->setColumnHidden(c, !report);
    }
}

// The tree keeps one column even when the list has no headers, because the items' texts are in
// column 0. Its caption is then blanked, so that none from a removed header stays.
void ListViewPeer::ApplyColumns() {
    const int n = m_lv.ColumnHeaders()->Count();
    if (m_wTree->columnCount() != std::max(n, 1)) {
        m_wTree->setColumnCount(std::max(n, 1));
    }
    if (n == 0) {
        m_wTree->headerItem()->setText(0, QString());
    }
}

void ListViewPeer::ApplyHeader(const listview::ColumnHeader& p_oHeader) {
    QTreeWidgetItem* head = m_wTree->headerItem();
    const int logical = p_oHeader.Index() - 1;
    head->setText(logical, ToQString(p_oHeader.Text()));
    Qt::Alignment align = p_oHeader.Alignment() == listview::lvwColumnRight    ? Qt::AlignRight
                          : p_oHeader.Alignment() == listview::lvwColumnCenter ? Qt::AlignHCenter
                                                                               : Qt::AlignLeft;
    head->setTextAlignment(logical, align | Qt::AlignVCenter);
    m_oBridge.Resize(logical, std::max(0, PixelsFromTwips(p_oHeader.Width())));
}

// Reuses the tree's rows and adds or removes only the difference at the end, then writes each one
// from the list. takeTopLevelItem hands the item over to the caller, hence the delete.
void ListViewPeer::ApplyItems() {
    const auto& items = *m_lv.ListItems();
    int rows = items.Count();
    while (m_wTree->topLevelItemCount() > rows) {
        delete m_wTree->takeTopLevelItem(m_wTree->topLevelItemCount() - 1);
    }
    while (m_wTree->topLevelItemCount() < rows) {
        m_wTree->addTopLevelItem(new QTreeWidgetItem());
    }
    int r = 0;
    for (const auto& it : items) {
        ApplyRow(*it, m_wTree->topLevelItem(r++));
    }
    FindSelected();
    ApplySelection();
}

// Writes the changed rows and any the tree does not have yet; surplus tree rows are not removed
// here but in ApplyItems. With 3 rows in the tree, 5 in the list and changes in 2 and 5, before is
// 3: the first loop writes row 2 and passes over 5, and the second writes 4 and 5, so no new row
// is written twice.
void ListViewPeer::ApplyRows(const std::vector<int32_t>& p_aRows, bool p_bSelection) {
    const auto& items = *m_lv.ListItems();
    const int rows = items.Count();
    const int before = std::min(m_wTree->topLevelItemCount(), rows);
    while (m_wTree->topLevelItemCount() < rows) {
        m_wTree->addTopLevelItem(new QTreeWidgetItem());
    }
    for (int32_t row : p_aRows) {
        if (row >= 1 && row <= before) {
            ApplyRow(**(items.begin() + (row - 1)), m_wTree->topLevelItem(row - 1));
        }
    }
    for (int r = before; r < rows; ++r) {
        ApplyRow(**(items.begin() + r), m_wTree->topLevelItem(r));
    }
    if (p_bSelection) {
        FindSelected();
    }
    ApplySelection();
}

void ListViewPeer::ApplyRow(const listview::ListItem& p_oItem, QTreeWidgetItem* p_pRow) {
    const int columns = m_lv.ColumnHeaders()->Count();
    const bool checks = m_lv.Checkboxes() != 0;
    p_pRow->setText(0, ToQString(p_oItem.Text()));
    for (int c = 1; c < columns; ++c) {
        p_pRow->setText(c, ToQString(p_oItem.SubItems(c)));
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checks) {
        flags |= Qt::ItemIsUserCheckable;
    }
    // Flags and check state are written only when they differ, which spares an itemChanged signal
    // and a repaint for each unchanged row.
    if (p_pRow->flags() != flags) {
        p_pRow->setFlags(flags);
    }
    if (checks) {
        Qt::CheckState state = p_oItem.Checked() != 0 ? Qt::Checked : Qt::Unchecked;
        // A row without a check state reads as Unchecked, so comparing states alone would never
        // give an unticked item its box; the null test catches that.
        if (p_pRow->data(0, Qt::CheckStateRole).isNull() || p_pRow->checkState(0) != state) {
            p_pRow->setCheckState(0, state);
        }
    } else if (!p_pRow->data(0, Qt::CheckStateRole).isNull()) {
        // Qt draws a box for as long as the role holds a value, even without the checkable flag,
        // so the value itself has to be removed.
        p_pRow->setData(0, Qt::CheckStateRole, QVariant());
    }
}

// Keeps the row number in m_nSelectedRow, so that ApplySelection can run after each write of rows
// without searching the whole list again. It stays 0 when nothing is selected.
void ListViewPeer::FindSelected() {
    m_nSelectedRow = 0;
    int r = 0;
    for (const auto& it : *m_lv.ListItems()) {
        ++r;
        if (it->Selected() != 0) {
            m_nSelectedRow = r; // the last one, should there be more
        }
    }
}

void ListViewPeer::ApplySelection() {
    QTreeWidgetItem* current = m_nSelectedRow > 0 ? m_wTree->topLevelItem(m_nSelectedRow - 1) : nullptr;
    if (current != nullptr) {
        // Both are tested because Qt keeps the current item and the selection apart: a row can be
        // current and yet not selected.
        if (m_wTree->currentItem() != current || !current->isSelected()) {
            // The program's selection does not scroll the list (a moved entry stays where the
            // user sees it); only the user's own keys and clicks do.
            const bool autoScroll = m_wTree->hasAutoScroll();
            m_wTree->setAutoScroll(false);
            m_wTree->setCurrentItem(current);
            m_wTree->setAutoScroll(autoScroll);
        }
    } else if (!m_wTree->selectedItems().isEmpty()) {
        // This clears the highlight only; Qt's current item stays where it was.
        m_wTree->clearSelection();
    }
}

} // namespace kx::qt
