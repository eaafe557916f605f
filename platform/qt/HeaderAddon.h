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
// library installed with the run time serves; no registration). From then on the user's right click
// on the header offers "Field Chooser...", drags and resizes keep hidden columns closed, and
// the layout is restored from and saved to the layout file under the key. The add-on unloads
// (and saves) when the view or this object goes, whichever first.
//
// The sections are the list's columns: caption from the model's header data, key from
// aKeys or the header data of nKeyRole, width in twips at the header's logical dpi (1440 an
// inch), so a layout keeps its look on a screen of another scale. Columns the model inserts,
// removes or moves later are followed by key, as at the load. The program's own calls:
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
// Keep the object on the GUI thread, made after the QApplication and gone before it.
// A QtBackend of the program's own serves when there is one; otherwise the objects share one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QStringList>

#include "platform/automation/Object.h"

#pragma GCC visibility push(default)

class QHeaderView;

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
    // data of nKeyRole (when 0 or more), else aKeys by model column. Without keys the layout
    // goes by column number.
    QStringList aKeys;
    int nKeyRole = -1;
    // The header's popup item and the field chooser's title and buttons; empty: the add-on's.
    std::string sPopupCaption;
    std::string sPopupOkButton;
    std::string sPopupCancelButton;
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
    // Raises (an AutomationError) for a header that is none, vertical or without a model, and
    // when the add-on cannot be created or its load fails; the header is then the program's
    // alone again.
    HeaderAddon(QHeaderView* p_wHeader, HeaderAddonOptions p_oOptions);
    // Unloads the add-on, which saves, unless the view's end did so already.
    ~HeaderAddon();
    HeaderAddon(const HeaderAddon&) = delete;
    HeaderAddon& operator=(const HeaderAddon&) = delete;

    // Unloads the add-on now (saving the layout); the header is the program's alone again.
    // What fails is reported (kx::forms::SetErrorReporter), not raised.
    void Close();
    bool IsAttached() const;
    // The layout's key: the one given, or once the add-on has gone (Close, the view's end),
    // the fresh one its save took for a given 0.
    int32_t LayoutKey() const;
    // Called with the fresh key when the add-on goes, for a given 0.
    std::function<void(int32_t p_nKey)> OnLayoutKey;

    // The add-on, for late-bound calls (kx::GetProperty(addon, "Columns")), and the list view
    // that stands for the header; none once the add-on has gone.
    ObjectRef Addon() const;
    std::shared_ptr<listview::ListView> List() const;

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace kx::qt

#pragma GCC visibility pop
