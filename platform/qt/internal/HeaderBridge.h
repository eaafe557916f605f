#pragma once
// What both header peers (the list's own tree header, a program's adopted header) do alike
// between a list's column headers and a QHeaderView: the list's record of changes as writes
// of sections, the display order, and the user's left button on the header as one state, as
// Qt's header keeps its own. What a peer writes to a section, and what it makes of the
// user's press, resize and drop, stay the peer's.

#include <functional>

#include <QHeaderView>
#include <QMouseEvent>
#include <QObject>

#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListChanges.h>

namespace kx::qt {

class HeaderBridge {
public:
    // What the user's left button is doing on the header.
    enum class EDrag {
        edNone,      // it is not down on the header
        edDown,      // down on neither a divider nor, so far, a section
        edSection,   // down on a section (Qt's press): a click, or the section's move, which
                     // Qt tells only by its drop
        edDivider,   // down on a divider: the grabbed section's width follows the pointer
        edResizing,  // ... and the grabbed section was resized in this drag
        edReleasing, // a press on a section is being let go: Qt drops a moved section now
    };
    // The section whose divider the press grabbed (-1 for none), its width and the pointer's
    // x on the screen then, and the pointer's x now.
    struct Grab {
        int nSection = -1;
        int nSize = 0;
        int nAt = 0;
        int nPointerAt = 0;
    };

    // p_pContext: the peer's, whose end ends what the bridge left for the event loop.
    HeaderBridge(QHeaderView& p_wHeader, QObject* p_pContext);

    // The list's record of changes as writes of sections: p_fnSection for each header that
    // changed, every one when the record says all. True when the display order is to be
    // brought to the header after them (ApplyOrder).
    static bool WriteSections(const listview::ColumnHeaders& p_oHeaders,
                              const listview::ListChanges& p_oChanges,
                              const std::function<void(const listview::ColumnHeader&)>& p_fnSection);
    // The list's display order, in as few moves as one direction allows.
    void ApplyOrder(const listview::ColumnHeaders& p_oHeaders);
    // The section p_nPixels wide, written only when it is not already.
    void Resize(int p_nLogical, int p_nPixels);

    EDrag Drag() const { return m_eDrag; }
    const Grab& Grabbed() const { return m_oGrab; }
    // The left button went down on the header's viewport, at a divider or not (Qt's rule).
    void Press(const QMouseEvent& p_oEvent);
    // Qt took the press for a section's (sectionPressed).
    void SectionPressed() { m_eDrag = EDrag::edSection; }
    void Move(const QMouseEvent& p_oEvent) { m_oGrab.nPointerAt = p_oEvent.globalPosition().toPoint().x(); }
    // Held at a divider, its section resized or not yet.
    bool Grabbing() const { return m_eDrag == EDrag::edDivider || m_eDrag == EDrag::edResizing; }
    // Whether a resize of the section now is the user's: the grabbed one, its divider held.
    bool UsersResize(int p_nLogical) const { return Grabbing() && p_nLogical == m_oGrab.nSection; }
    // The user's resize of the grabbed section: true for the first in this drag.
    bool Resizing();
    // The section the user's divider drag resizes, -1 for none.
    int ResizedSection() const { return m_eDrag == EDrag::edResizing ? m_oGrab.nSection : -1; }
    // Whether a section moved now is the user's drop.
    bool UsersDrop() const { return m_eDrag == EDrag::edSection || m_eDrag == EDrag::edReleasing; }
    // The grabbed section's width as the pointer now gives it (unclamped).
    int DraggedWidth() const;
    // The left button let go: answers the section whose divider drag it ends (-1 for none),
    // which stays resized until EndDrag (its width is being taken). A press on a section is
    // being released until the event loop's next turn (Qt drops a moved section while it
    // handles the release, after the peer's filter); any other press ends at once.
    int Release();
    // Nothing of the user's press is left: a drag taken or cancelled.
    void EndDrag();

private:
    QHeaderView& m_wHeader;
    QObject* m_pContext;
    EDrag m_eDrag = EDrag::edNone;
    Grab m_oGrab;
};

} // namespace kx::qt
