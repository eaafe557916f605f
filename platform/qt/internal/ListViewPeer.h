#pragma once
// The list view as a QTreeWidget: its header in report view (hidden in the other views), its
// rows with check boxes. The header's signals become the list's header actions:
//   sectionPressed            -> left button down (a press on a divider raises none)
//   sectionResized in a drag  -> resizing; the release of that drag -> resized
//   sectionMoved              -> dropped, at the new visual index + 1
//   context menu request      -> right click, on the header under the pointer
// Qt gives no signal for the end of a user resize and also signals resizes made in code, so
// an event filter on the header's viewport follows the button (HeaderBridge's state): a
// resize counts as the user's only for the section whose divider the press grabbed, until
// its release. The program's own writes go to the header under the peer's guard, with the
// signals left on (the tree view keeps its rows in step with the header through them).
// As on the list the system expects, a divider drag is the peer's own (Qt's header takes no
// pointer left of it and loses the pointer when the list scrolls as a section narrows): the
// width follows the pointer from the press, down to 0; the last divider can also be taken
// from just right of it.
// A write reaches the tree as what it changed (one section, one move, one row), taken from
// the list's record of changes; whole rebuilds only when the collections were replaced. A click on a row's check box only ticks or unticks it (Qt's would
// select the row too).

#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

#include <kolvex/listview/ListView.h>
#include <kolvex/qt/internal/ControlPeer.h>
#include <kolvex/qt/internal/EventHook.h>
#include <kolvex/qt/internal/HeaderBridge.h>

namespace kx::qt {

class ListViewPeer final : public ControlPeer {
public:
    ListViewPeer(QtBackend& p_oBackend, listview::ListView& p_lv, QWidget* p_wParent);

    bool TypedKey(int16_t p_nKeyAscii) override;
    // The context-menu key and Shift+F10 show the header's menu at the header they click.
    bool PressedKey(int16_t p_nKeyCode, int16_t p_nShift) override;

protected:
    void ApplyOwn(std::string_view p_sSetting) override;

private:
    void ResyncRows();
    void ApplyChanges(const listview::ListChanges& p_oChanges);
    void ApplyView();
    // As many columns as the list has headers (one without any).
    void ApplyColumns();
    void ApplyHeader(const listview::ColumnHeader& p_oHeader);
    void ApplyItems();
    void ApplyRows(const std::vector<int32_t>& p_aRows, bool p_bSelection);
    void ApplyRow(const listview::ListItem& p_oItem, QTreeWidgetItem* p_pRow);
    void FindSelected();
    void ApplySelection();
    void HeaderAction(const listview::HeaderAction& p_oAction);
    bool HeaderViewportEvent(QEvent* p_pEvent);
    // A double click on a divider: the column takes the width that fits it, told as the
    // user's resize. False when the click was on no divider.
    bool SizedToFit(const QMouseEvent& p_oEvent);
    bool TreeViewportEvent(QEvent* p_pEvent);
    int RowOf(QTreeWidgetItem* p_pItem) const;

    listview::ListView& m_lv;
    QTreeWidget* m_wTree;
    QHeaderView* m_wHeader;
    EventHook m_oHeaderHook;
    EventHook m_oTreeHook;
    EventHook m_oRowsHook;
    HeaderBridge m_oBridge;
    bool m_bKeyDown = false;      // a key is down on the tree: a change of row is the user's
    int m_nTickRow = 0;           // the row whose check box the left button went down on
    bool m_bAllRows = false;      // the next write brings every row again
    int m_nSelectedRow = 0;       // the list's selected row as last applied, 0 for none
};

} // namespace kx::qt
