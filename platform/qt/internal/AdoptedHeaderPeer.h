#pragma once
// A list view's peer that wraps the horizontal header of a program's own view instead of a
// widget of its own: the header's sections are the list's column headers (logical section
// i is header i + 1; caption from the model's header data, key from the program's list or a
// header-data role, width in twips at the header's logical dpi, display order from the visual
// order). The model and its rows are the program's and are never written.
//
// What the user does enters as on the run time's own list view:
//   sectionPressed                 -> left button down
//   sectionResized in a drag       -> resizing; the release of that drag -> resized
//   sectionMoved by the user's drag -> dropped, at the new visual index + 1
//   a context menu on the header   -> right click, on the section under the pointer (the
//                                     event is the add-on's: the program's header menu, if
//                                     it had one, no longer opens)
//   the Menu key or Shift+F10 on   -> right click on the first shown section, the menu
//   the focused view                  just below its left end (the keys are the add-on's)
// The list's width 0 is a hidden section (Qt's hideSection), so that neither a divider drag
// nor the keyboard reaches a column the user hid.
// The program's own calls are its writes to the list, taken in quietly (no notification):
// resizeSection and moveSection change the header's width and place, hideSection and
// showSection are the program's own on top of the layout (the list keeps the width Qt keeps
// for a section the program hid, unless a layout gives it another for when the program shows
// it; the add-on never shows a section the program hid). Columns the model inserts, removes or
// moves, a reset, new header data and a new model (the view's setModel, the model's end)
// make the list read the sections again, after which the peer's owner has the add-on
// follow them.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QHeaderView>
#include <QPointer>
#include <QStringList>

#include <kolvex/listview/ListView.h>
#include <kolvex/qt/internal/ControlPeer.h>
#include <kolvex/qt/internal/EventHook.h>
#include <kolvex/qt/internal/HeaderBridge.h>

namespace kx::qt {

class AdoptedHeaderPeer final : public ControlPeer {
public:
    // Where the sections' keys come from: the list by model column, else the header data of
    // the role (none below 0).
    struct Keys {
        QStringList aKeys;
        int nRole = -1;
    };
    AdoptedHeaderPeer(QtBackend& p_oBackend, listview::ListView& p_lv, QHeaderView& p_wHeader, Keys p_oKeys,
                      std::function<void()> p_fnSectionsChanged);

    // The list's headers made anew from the header's sections, quietly.
    void ReadSections();
    int Dpi() const;

    // A user action of the header's runs (the popup menu, the field chooser it opened).
    bool Acting() const { return m_nActing > 0; }
    // Runs once the outermost user action has returned (at once when none runs); it may end
    // this peer.
    void WhenIdle(std::function<void()> p_fn);
    // The program ends what the user is doing: a divider drag ends where it began and what
    // the user's action opened closes as cancelled.
    void CancelUser();

protected:
    void ApplyOwn(std::string_view p_sSetting) override;

private:
    void ApplySection(const listview::ColumnHeader& p_oHeader);
    void ApplyOrder();
    // False when the peer went meanwhile.
    bool HeaderAction(const listview::HeaderAction& p_oAction);
    bool ViewportEvent(QEvent* p_pEvent);
    // The left button down on section p_nLogical, away from a divider.
    void SectionPressed(int p_nLogical);
    bool ViewEvent(QEvent* p_pEvent);
    // The right click on column p_nColumn (0: beside the sections), from the event loop.
    void QueueRightClick(int p_nColumn);
    void Quietly(const std::function<void()>& p_fn);
    void ModelChanged();
    QString KeyOf(int p_nLogical) const;
    // The model's signals reach the peer, for the header's model of now.
    void WatchModel();
    // The header has another model than the one watched (the view's setModel, or the
    // model's end): the sections are read again and followed, from the loop.
    bool ModelReplaced() const;
    void QueueFollow();
    void FollowNewModel();
    // After a reset or a new model: the sections the program hid stay hidden and its own.
    void KeepProgramHidden();
    // A write of the list reaches the header in one go once it is done (the list's Refresh,
    // the end of the user's action, else the next turn of the event loop): the hides, then
    // the order. Pend asks for that turn of the loop before the first thing is left pending.
    void Pend();
    void ApplyPending();
    // The last shown section of a header that stretches it.
    bool StretchedLast(int p_nLogical) const;
    // The section's own width: for the stretched last section, the one Qt gives back when it
    // stops being last, not the stretched one it shows.
    int OwnSize(int p_nLogical);
    // The width the user's divider drag gives the grabbed section, shown p_nShown wide.
    int UserWidth(int p_nShown) const;

    listview::ListView& m_lv;
    QHeaderView& m_wHeader;
    QPointer<QHeaderView> m_wAlive; // the header, none once the program deleted it
    Keys m_oKeys;
    std::function<void()> m_fnSectionsChanged;
    EventHook m_oViewportHook;
    EventHook m_oHeaderHook;
    EventHook m_oViewHook; // the view's new selection model, and the keys typed in the view
    QPointer<QAbstractItemModel> m_pModel;   // the model watched
    const void* m_pModelWatched = nullptr;    // its address, compared only
    std::unique_ptr<QObject> m_oModelContext; // its connections
    bool m_bFollowQueued = false;
    // Per logical section: the list's width of a section the program itself hid (Qt makes
    // it 0 wide), none for the others.
    std::vector<std::optional<float>> m_aProgramHidden;
    std::vector<int> m_aHidePending; // sections to hide once the write in progress is done
    bool m_bOrderPending = false;    // ... and the list's order to bring to the header after them
    bool m_bModelChanging = false;  // the model's columns are changing: the sections shift
    bool m_bQuiet = false;          // the program's own write is being taken into the list
    int m_nStretchedRead = -1;      // the stretched section as the list read it, and its width
    float m_fStretchedRead = 0.0f;  // then (its own, not the one stretched)
    HeaderBridge m_oBridge;         // the list's writes, the order and the user's drag
    float m_fResizedFrom = 0.0f;    // the resized section's width in the list before the drag
    int m_nActing = 0;              // user actions running, nested
    size_t m_nOpenedBefore = 0;     // what the backend had open when the outermost began
    std::function<void()> m_fnWhenIdle;
};

} // namespace kx::qt
