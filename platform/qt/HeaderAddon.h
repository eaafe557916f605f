#pragma once
// Kolvex for a Qt program's own view: the add-on on an existing QTableView's, QTreeView's or
// QTreeWidget's horizontal header, in a few lines:
//
//   kx::qt::HeaderAddonOptions o;
//   o.sLayoutFile = "/home/me/.config/orders/columns.layout"; // or a registry location
//   o.nLayoutKey = 1;                                            // 0: a fresh key, see LayoutKey()
//   o.nKeyRole = Qt::UserRole;                                   // each column's key
//   kx::qt::HeaderAddon columns(view->horizontalHeader(), o);
//
// The object adopts the header as a list view of the run time (the rows and the model stay
// the program's and are never written), places it on a hidden form of its own and loads the
// add-on, "Kolvex.QzListAddon", through the container as a stored form does (the control
// library installed with the run time serves; no registration). From then on the user's right
// click on the header (or the Menu key or Shift+F10 in the focused view, which then open the
// menu below the first shown column) offers "Field Chooser...", drags and resizes keep hidden
// columns closed, and
// the layout is restored from and saved to the layout file under the key. The add-on unloads
// (and saves) when the view or this object goes, whichever first, and when the header goes
// or leaves the view (setHeader with another deletes it): attach a new object to a new header.
//
// The sections are the list's columns: caption from the model's header data, key from
// aKeys or the header data of nKeyRole, width in twips at the header's logical dpi (1440 an
// inch), so a layout keeps its look on a screen of another scale. Columns the model inserts,
// removes or moves later are followed by key, as at the load, and so is a new model (the
// view's setModel, a proxy's new source): the layout's columns it lacks wait in the layout
// for their return. The program's own calls:
//   resizeSection, moveSection   change the list's width and place at once; the add-on takes
//                                them into its layout at the user's next divider drag
//                                (widths) or right click or drop (places), and until then its
//                                next apply (the chooser's OK, columns inserted or removed)
//                                puts its own back;
//   hideSection, showSection     are the program's own, on top of the layout: the layout
//                                keeps the column (its tick, width and place); the add-on
//                                never shows a section the program hid. showSection of a
//                                column the user hid shows it until the user's next divider
//                                drag or drop closes it again.
// The header's settings stay the program's: a stretched last section keeps stretching (the
// layout keeps the width the user gave it), a section not Interactive keeps the width Qt
// gives it, no layout width goes below minimumSectionSize, and the default size, cascading
// and the scroll mode are never set.
// Keep the object on the GUI thread, made after the QApplication and gone before it.
// A QtBackend of the program's own serves when there is one; otherwise the objects share one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QByteArray>
#include <QStringList>

#include <kolvex/automation/Object.h>

#pragma GCC visibility push(default)

class QHeaderView;
class QWidget;

namespace kx::listview {
class ListView;
}

namespace kx::qt {

struct HeaderAddonOptions {
    // The layout file, or with bPathFromReg the registry location of the value that holds
    // its path ("HKEY_CURRENT_USER\Software\Me\Orders\LayoutFile").
    std::string sLayoutFile;
    bool bPathFromReg = false;
    // The layout's key in the file; 0 has the first save take a fresh one (LayoutKey()).
    int32_t nLayoutKey = 0;
    // Each column's key, which a layout follows when the model's columns change: the header
    // data of nKeyRole (when 0 or more), else aKeys by model column; an empty key is none.
    // Without keys every column is in the chooser and the layout file by its column number,
    // which serves while the model's columns stay as they are. A program whose columns may
    // change (a later version inserts, removes or reorders some, or they are made at run
    // time) gives each column a key that stays with it from version to version: distinct
    // without regard to letter case and within 30 characters, as the file keeps keys. A key
    // repeating an earlier column's leaves that column to the program, out of the layout.
    QStringList aKeys;
    int nKeyRole = -1;
    // The header's popup item and the field chooser's title and buttons; empty: the add-on's.
    std::string sPopupCaption;
    std::string sPopupOkButton;
    std::string sPopupCancelButton;
    // The program's own QHeaderView::saveState bytes, from before it used Kolvex: taken
    // once, when the layout file holds no layout under the key, so that the user's order,
    // widths and hidden columns become the first layout (the columns hidden there are the
    // user's, which the chooser can show again). Bytes Qt cannot restore are reported and
    // ignored; the header then starts as the program set it up.
    QByteArray aHeaderState;
    // The hidden form's name, which reports of the add-on name ("QzListAddon1 on NAME");
    // empty: the view's object name, else "frmQtView".
    std::string sFormName;
    // The add-on's opt-in settings, all off unless set (see docs/stored-forms.md): the menu
    // lists the columns (bPopupColumnItems) and stays open while the user ticks them
    // (bPopupStaysOpen); "Size Column to Fit" and "Size All Columns to Fit" (bPopupSizeItems);
    // a search box in the field chooser (bChooserSearch); the columns of these keys can
    // never be hidden by the user (aAlwaysShown; a key holding ";" cannot be named).
    bool bPopupColumnItems = false;
    bool bPopupStaysOpen = false;
    bool bPopupSizeItems = false;
    bool bChooserSearch = false;
    QStringList aAlwaysShown;
};

class HeaderAddon {
public:
    // Raises (an AutomationError) for a header that is none, vertical, without a model or
    // with an add-on that has not yet ended, and when the add-on cannot be created or its
    // load fails; the header is then the program's alone again.
    HeaderAddon(QHeaderView* p_wHeader, HeaderAddonOptions p_oOptions);
    // Unloads the add-on, which saves, unless the view's end did so already. While the user is
    // in the header's popup menu, field chooser or a divider drag, the end (this, the view's or
    // its window's) closes those as cancelled and unloads once the user's action has returned:
    // the file keeps the layout from before it.
    ~HeaderAddon();
    HeaderAddon(const HeaderAddon&) = delete;
    HeaderAddon& operator=(const HeaderAddon&) = delete;

    // Unloads the add-on now (saving the layout), or as the destructor says while the user is
    // in the header's menu or chooser; the header is the program's alone again.
    // What fails is reported (kx::forms::SetErrorReporter), not raised.
    void Close();
    bool IsAttached() const;
    // The layout's key: the one given, or once the add-on has gone (Close, the view's end),
    // the fresh one its save took for a given 0.
    int32_t LayoutKey() const;
    // Called with the fresh key when the add-on goes, for a given 0.
    std::function<void(int32_t p_nKey)> OnLayoutKey;

    // The add-on, for late-bound calls (kx::GetProperty(addon, "Columns")), and the list view
    // that stands for the header; none once the add-on has gone. A width written to the list
    // reaches the header at once; the places and the hiding (width 0) at the list's Refresh,
    // else at the next turn of the event loop, in one go.
    ObjectRef Addon() const;
    std::shared_ptr<listview::ListView> List() const;

private:
    // The constructor's steps, in order (hidden: they are no part of the library's interface).
    // Raises for a header the add-on cannot take.
    [[gnu::visibility("hidden")]] static void RefuseUnfit(const QHeaderView* p_wHeader);
    // The program's backend, or the one the objects share, and the layout's key.
    [[gnu::visibility("hidden")]] void TakeBackend(const HeaderAddonOptions& p_oOptions);
    // The hidden form, its list and the list's peer on the program's header.
    [[gnu::visibility("hidden")]] void AdoptHeader(QHeaderView& p_wHeader, const QWidget* p_wView,
                                                   const HeaderAddonOptions& p_oOptions);
    // The add-on created by class name and loaded with its properties, as a stored form's;
    // on a failure the header is the program's alone again.
    [[gnu::visibility("hidden")]] void LoadAddon(const HeaderAddonOptions& p_oOptions);
    // The program's saved header state becomes the first layout, when the file has none.
    [[gnu::visibility("hidden")]] void TakeHeaderState(const QHeaderView& p_wHeader, const QByteArray& p_aState);
    // The add-on ends with the view, the header, or the header's leaving the view.
    [[gnu::visibility("hidden")]] void EndWithTheView(QHeaderView& p_wHeader, QWidget* p_wView);

    struct [[gnu::visibility("hidden")]] State; // not exported
    std::shared_ptr<State> m; // shared with an end that waits for the user's action
};

} // namespace kx::qt

#pragma GCC visibility pop
