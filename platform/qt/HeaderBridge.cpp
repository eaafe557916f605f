/*
 * Writes a list's column headers to a QHeaderView and follows one left-button drag on it as a
 * small state machine. Press records the grabbed divider, its width and the pointer's place;
 * Release ends or moves on the state and names the section that was resized, if one was. A caller
 * needs Release's answer before it calls EndDrag, which wipes the grab.
 */
#include <kolvex/qt/internal/HeaderBridge.h>

#include <QTimer>

#include <kolvex/qt/ItemGeometry.h>
#include <kolvex/qt/SectionOrder.h>

namespace kx::qt {

HeaderBridge::HeaderBridge(QHeaderView& p_wHeader, QObject* p_pContext)
    : m_wHeader(p_wHeader), m_pContext(p_pContext) {}

// Returns whether the caller must also apply the order: after a full write, or when a header has
// moved. Indices count from 1, and one outside the present count is skipped.
bool HeaderBridge::WriteSections(const listview::ColumnHeaders& p_oHeaders,
                                 const listview::ListChanges& p_oChanges,
                                 const std::function<void(const listview::ColumnHeader&)>& p_fnSection) {
    if (p_oChanges.bHeadersAll) {
        for (const auto& h : p_oHeaders) {
            p_fnSection(*h);
        }
        return true;
    }
    for (const int32_t index : p_oChanges.aHeaders) {
        if (index >= 1 && index <= p_oHeaders.Count()) {
            p_fnSection(*p_oHeaders.Item(index));
        }
    }
    return p_oChanges.nMoved != 0;
}

void HeaderBridge::ApplyOrder(const listview::ColumnHeaders& p_oHeaders) {
    // One header moved is one move, as Qt's moveSection moves one section: the others follow.
    MoveSectionsInto(m_wHeader, p_oHeaders);
}

void HeaderBridge::Resize(int p_nLogical, int p_nPixels) {
    if (m_wHeader.sectionSize(p_nLogical) != p_nPixels) {
        m_wHeader.resizeSection(p_nLogical, p_nPixels);
    }
}

void HeaderBridge::Press(const QMouseEvent& p_oEvent) {
    const int section = DividerAt(m_wHeader, p_oEvent.position().toPoint().x());
    const int at = p_oEvent.globalPosition().toPoint().x();
    m_oGrab = {section, section >= 0 ? m_wHeader.sectionSize(section) : 0, at, at};
    m_eDrag = section >= 0 ? EDrag::edDivider : EDrag::edDown; // sectionPressed says a section's
}

bool HeaderBridge::Resizing() {
    const bool first = m_eDrag == EDrag::edDivider;
    m_eDrag = EDrag::edResizing;
    return first;
}

// A divider grabbed at width 80 and pulled 20 to the right gives 100, or 60 in a right-to-left
// header. The result can be negative, so the caller clamps it.
int HeaderBridge::DraggedWidth() const {
    const int moved = m_oGrab.nPointerAt - m_oGrab.nAt;
    return m_oGrab.nSize + (m_wHeader.isRightToLeft() ? -moved : moved);
}

int HeaderBridge::Release() {
    switch (m_eDrag) {
    case EDrag::edResizing:
        return m_oGrab.nSection;
    case EDrag::edSection:
        m_eDrag = EDrag::edReleasing;
        QTimer::singleShot(0, m_pContext, [this] {
            // A press made before the timer fires has set another state, which must stay.
            if (m_eDrag == EDrag::edReleasing) {
                m_eDrag = EDrag::edNone;
            }
        });
        break;
    case EDrag::edDown:
    case EDrag::edDivider:
        EndDrag();
        break;
    case EDrag::edNone:
    case EDrag::edReleasing:
        break;
    }
    return -1;
}

void HeaderBridge::EndDrag() {
    m_eDrag = EDrag::edNone;
    m_oGrab = {};
}

} // namespace kx::qt
