#pragma once
// The list view control: its own window, column headers and rows, report or list view,
// check boxes, KeyPress and ItemClick. What the user does to the header enters through
// UserHeaderAction, which both backends call: the headers change first, then the header's
// notification (message 78) goes to the list's window, where hooks see it before the
// list's own window procedure. The program's own writes to the headers never notify.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <kolvex/forms/Control.h>
#include <kolvex/listview/ColumnHeaders.h>
#include <kolvex/listview/HeaderNotification.h>
#include <kolvex/listview/ListItems.h>

namespace kx::listview {
// Of the run time's own parts (internal/, not installed): declared before the exports, so
// that they stay hidden whichever header a file includes first.
struct ListChanges;
class ListChangeRecorder;
class ListViewProbe;
} // namespace kx::listview

#pragma GCC visibility push(default)

namespace kx::listview {

enum EListViewStyle : int16_t { lvwIcon = 0, lvwSmallIcon = 1, lvwList = 2, lvwReport = 3 };

// One user action on the header: which header, and its new width or display position.
struct HeaderAction {
    EHeaderAction eAction = EHeaderAction::haLeftDown;
    int32_t nColumn = 0;   // the header's Index; 0 for a click beside the headers
    float fWidth = 0.0f;   // resizing and resized: the new width in twips
    int16_t nPosition = 0; // dropped: the display slot it was dropped on
};

class ListView : public forms::Control {
public:
    ListView();
    ~ListView() override;

    std::string TypeName() const override { return "ListView"; }

    int32_t hwnd() const { return m_nHwnd; }
    const std::shared_ptr<listview::ColumnHeaders>& ColumnHeaders() const { return m_oHeaders; }
    const std::shared_ptr<listview::ListItems>& ListItems() const { return m_oItems; }
    std::shared_ptr<ListItem> SelectedItem() const { return m_oItems->Selected(); }
    int16_t View() const { return m_nView; }
    void SetView(int16_t p_n);
    VBool Checkboxes() const { return m_bCheckboxes; }
    void SetCheckboxes(VBool p_b);
    // Redraws the list.
    void Refresh();

    // The header's user actions (peer calls). A column outside 1 to N, a negative width or
    // a drop slot outside 1 to N is ignored: no such action can come from a real header.
    void UserHeaderAction(const HeaderAction& p_oAction);
    // The user clicked a row (selects it, raises ItemClick) or its check box.
    void UserClickItem(int32_t p_nIndex);
    void UserTickItem(int32_t p_nIndex, bool p_bChecked);
    // Space toggles the selected row's check box after KeyPress, unless KeyPress cleared it.
    void KeyPress(int16_t& p_nKeyAscii) override;
    // The context-menu key and Shift+F10, after KeyDown, unless KeyDown cleared the key: in
    // report view, a right click on ContextMenuColumn's header through UserHeaderAction, so
    // that whatever hooks the header sees what a mouse would give it.
    void KeyDown(int16_t& p_nKeyCode, int16_t p_nShift) override;
    bool TakesKeyDown() const override { return true; }
    static bool IsContextMenuKey(int16_t p_nKeyCode, int16_t p_nShift);
    // The header the keyboard right-clicks: the first shown (wider than 0) in display order;
    // 0 when none is.
    int32_t ContextMenuColumn() const;

    std::function<void(const std::shared_ptr<ListItem>& p_oItem)> OnItemClick;
    // The user ticked or unticked a row (a click on its box, Space); the row has its new tick.
    std::function<void(const std::shared_ptr<ListItem>& p_oItem)> OnItemCheck;

    // The header (Index) the user's last right click on the header was on; 0 beside them.
    int32_t RightClickedColumn() const { return m_nRightClicked; }

    bool CanFocus() const override { return true; }

    // What changed since the last call, which leaves nothing to take; until the first call,
    // everything. The Qt backend's peers call it; the record's type is internal to them.
    ListChanges TakeChanges();

    // The headers and rows as they stand now come back with the design.
    std::function<void()> DesignRestorer() override;

protected:
    const MemberTable& Members() const override;

private:
    friend class ListChangeRecorder; // the collections' changes
    friend class ListViewProbe;      // what tests read of the list's own procedure

    static intptr_t WindowProc(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam);
    void OwnNotification(const HeaderNotification& p_oRecord);

    int32_t m_nHwnd = 0;
    std::shared_ptr<listview::ColumnHeaders> m_oHeaders;
    std::shared_ptr<listview::ListItems> m_oItems;
    int16_t m_nView = lvwIcon;
    VBool m_bCheckboxes = vbFalse;
    int32_t m_nRefreshCount = 0;
    int32_t m_nNotificationsHandled = 0;
    std::optional<EHeaderAction> m_eLastNotification;
    int32_t m_nRightClicked = 0;
    std::unique_ptr<ListChanges> m_oChanges;
};

} // namespace kx::listview

#pragma GCC visibility pop
