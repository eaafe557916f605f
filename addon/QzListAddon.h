#pragma once
// The list add-on: a user control placed beside a report-style list view. It attaches to the
// list named by ListName, keeps the list's column model and applies it to the list: hidden
// columns width 0 and parked leftmost, shown ones at their widths and places.
//
// The class is split by what it does: attaching, the members and applying the model
// (QzListAddon.cpp); the header's events and the popup menu (QzListAddonEvents.cpp); loading,
// saving and the end (QzListAddonPersistence.cpp).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/frmPopup.h"
#include "hook/ColClickCatcher.h"
#include "model/LColumn.h"
#include "model/LColumns.h"
#include <kolvex/automation/Variant.h>
#include <kolvex/container/UserControl.h>
#include <kolvex/forms/Image.h>
#include <kolvex/listview/ColumnHeader.h>
#include <kolvex/listview/ListView.h>

namespace kolvex {

class QzListAddon : public kx::container::UserControl,
                    private ColClickCatcher::Events,
                    private frmPopup::Events {
public:
    QzListAddon();
    ~QzListAddon() override;

    // The automation interface, in its order.
    const std::shared_ptr<LColumns>& Columns() const { return m_oColumns; }
    void SetColumns(std::shared_ptr<LColumns> p_oColumns) { m_oColumns = std::move(p_oColumns); }
    // The popup texts are stored in run mode only; elsewhere a message box refuses them.
    const std::string& PopupCaption() const { return m_sPopupCaption; }
    void SetPopupCaption(std::string p_sText);
    const std::string& PopupOkButton() const { return m_sPopupOkButton; }
    void SetPopupOkButton(std::string p_sText);
    const std::string& PopupCancelButton() const { return m_sPopupCancelButton; }
    void SetPopupCancelButton(std::string p_sText);
    kx::VBool PathFromReg() const { return m_bPathFromReg; }
    void SetPathFromReg(kx::VBool p_bPathFromReg);
    const std::string& ListName() const { return m_sListName; }
    void SetListName(std::string p_sListName);
    const std::string& IniFile() const { return m_sIniFile; }
    void SetIniFile(std::string p_sIniFile);
    // Stored; off unless set. "Reset Columns" in the header's popup menu, after the field
    // chooser's item: the list's designed columns back, applied and saved.
    kx::VBool PopupResetItem() const { return m_bPopupResetItem; }
    void SetPopupResetItem(kx::VBool p_b);
    // Stored; off unless set. A checkable item per column in the header's popup menu, above
    // the field chooser's item: choosing one shows or hides it at once, applied and saved.
    kx::VBool PopupColumnItems() const { return m_bPopupColumnItems; }
    void SetPopupColumnItems(kx::VBool p_b);
    // Stored; off unless set. The field chooser has a search box above its list.
    kx::VBool ChooserSearch() const { return m_bChooserSearch; }
    void SetChooserSearch(kx::VBool p_b);
    // Stored; off unless set. With PopupColumnItems, choosing a column item shows or hides
    // it and leaves the menu open for the next choice; the layout is saved once, when the
    // menu closes.
    kx::VBool PopupStaysOpen() const { return m_bPopupStaysOpen; }
    void SetPopupStaysOpen(kx::VBool p_b);
    // Stored; off unless set. "Size Column to Fit" (the column right-clicked) and "Size All
    // Columns to Fit" (every shown one) in the header's popup menu, after the field chooser's
    // item: the width that fits the caption and texts, kept as a user's resize is.
    kx::VBool PopupSizeItems() const { return m_bPopupSizeItems; }
    void SetPopupSizeItems(kx::VBool p_b);
    // Stored; empty unless set. Keys of columns the user can never hide, separated by ";"
    // (compared without regard to case): ticked and disabled in the menu, ticked in the
    // field chooser, a drag to width 0 refused, and shown by every apply. They still move
    // and resize.
    const std::string& AlwaysShown() const { return m_sAlwaysShown; }
    void SetAlwaysShown(std::string p_sKeys);
    // AlwaysShown's keys, the empty ones left out.
    std::vector<std::string> AlwaysShownKeys() const;
    kx::Variant MyParent() const;
    kx::ObjectRef MyParentControls(int32_t& p_nIndex) const;
    int32_t MyParentControlsCount() const;
    // True when the parent's own member "IsKxControlInRunMode" says so; the ambient UserMode
    // when the parent has no such member or it fails. Asked afresh each time.
    kx::VBool IsKxControlInRunMode() const;
    // A new model from the list's column headers; neither applied nor saved.
    void BuildColumnsfromList();
    // Saves and releases everything, once.
    void KillMe();
    // The list's headers changed after the load (a host that adopted a header of its own
    // program saw columns come or go): the model follows them by key, as at the load, and is
    // applied to the list. Nothing is saved here; the end saves what the user sees.
    void FollowColumnHeaders();
    // Whether the last load found a layout under the key: one it used, or one it could not
    // read and keeps in the file. A host with a layout of its own to offer (a Qt program's
    // saved header state) offers it only when there is none.
    bool HasStoredLayout() const { return m_bHasStoredLayout; }

    std::vector<std::string> PropertyPages() const override {
        return {"Kolvex.ppGeneral", "Kolvex.ppColumnHeaders"};
    }

    // Outside the automation interface.
    // Attaches the first list view on the parent named ListName; a list attached earlier
    // stays when none matches.
    bool FindListView();
    // Applies the model to the attached list. Columns whose Index the list lacks are skipped.
    // A value the list refuses (a width below 0, a place before the first) is skipped too:
    // the column keeps the list's own, in the model as well; everything else is applied, and
    // then 380 names each refused value.
    void ApplyColumnsToList();
    // The list's headers as a new model: every column shown, at its place and width.
    static std::shared_ptr<LColumns> ColumnsOfList(kx::listview::ListView& p_oList);
    int32_t FileKey() const { return m_nFileKey; }
    void SetFileKey(int32_t p_nFileKey) { m_nFileKey = p_nFileKey; }
    const std::shared_ptr<kx::listview::ListView>& List() const { return m_oList; }
    int32_t HiddenCount() const { return m_nHiddenCount; }
    // The header's catcher: none outside run mode and after KillMe.
    const std::shared_ptr<ColClickCatcher>& Catcher() const { return m_oCatcher; }

    static const kx::MemberTable& ClassMembers();

protected:
    void Initialize() override;
    // Takes the stored properties, attaches, in run mode hooks the header and loads the
    // stored layout, and applies the model.
    void ReadProperties(kx::container::PropertyBag& p_oBag) override;
    void Show() override;
    // Saves the layout first, then stores its properties (the four it always writes, the
    // menu's and the chooser's settings only when set); the header is unhooked.
    void WriteProperties(kx::container::PropertyBag& p_oBag) override;
    void Terminate() override;
    const kx::MemberTable& Members() const override { return ClassMembers(); }

private:
    // Stores a popup text in run mode; otherwise shows the design-mode refusal.
    void SetPopupText(std::string& p_sTarget, std::string p_sText);
    // The attached list's header with the column's Index, or none when there is no list or
    // the list has no such header (a model made for another list).
    std::shared_ptr<kx::listview::ColumnHeader> HeaderOf(const LColumn& p_oCol) const;
    // Gives the column's header width 0 unless it has it already.
    void CloseHeaderOf(const LColumn& p_oCol) const;
    // The width the form designed for the column (found by key, else by Index); 0 when none.
    int32_t DesignedWidthOf(const LColumn& p_oCol) const;
    bool IsAlwaysShown(const LColumn& p_oCol) const;
    // At a resize's end: a shown column the drag left at width 0 is hidden, keeping the width
    // it had when the drag began; the last shown one, or one always shown, gets that width
    // back instead.
    void HideColumnsDraggedToZero();

    // The header's events (QzListAddonEvents.cpp). A right click, the first step of a resize
    // and a drop lock the catcher's events while they work and unlock them however they end;
    // the later steps of one resize only close the hidden columns again, unlocked (the
    // program's own writes to the header raise no events).
    void ColumnRightClick() override;
    void ColumnResize(kx::VBool& p_bResizing) override;
    void LeftMouseDown() override;
    void ListShow() override;
    void ColumnDroped() override;
    void ListDestroyed() override;
    void Resizing() override;
    // The field chooser was confirmed: apply, and in run mode save.
    void RefreshList() override;
    // "Reset Columns": the designed columns become the model, applied and saved as above.
    void ResetColumns() override;
    // A column item chosen in a menu that stays open: applied, not yet saved.
    void ApplyList() override;
    // "Size Column to Fit" (Index) or "Size All Columns to Fit" (0): shown columns only.
    void SizeToFit(int32_t p_nIndex) override;

    // ApplyColumnsToList's work: answers what the list refused ("" when nothing).
    std::string ApplyAcceptedColumns();
    // 380 naming the refused values, when there are any.
    static void RaiseIfRefused(const std::string& p_sRefused);

    // Loading and saving the layout (QzListAddonPersistence.cpp).
    void LoadColumns();
    // The model follows the list's headers by key, and takes the list's captions.
    void FollowAndTakeCaptions();
    // Saves the model, unless the stored layout could not be read or applied and the user
    // has not changed the layout since.
    void SaveColumns();
    // The user changed the layout on the list: a save may now replace a stored layout that
    // could not be read.
    void UserChangedLayout() { m_bKeepStored = false; }

    std::shared_ptr<LColumns> m_oColumns;
    std::shared_ptr<kx::listview::ListView> m_oList;
    std::string m_sListName;
    std::string m_sIniFile;
    int32_t m_nFileKey = 0;
    kx::VBool m_bPathFromReg = kx::vbFalse;
    std::string m_sPopupCaption;
    std::string m_sPopupOkButton;
    std::string m_sPopupCancelButton;
    int32_t m_nHiddenCount = 0;
    kx::VBool m_bResizing = kx::vbFalse; // a resize is under way: its later steps only keep hidden columns closed
    // The model's widths as the resize under way began, taken before its first step: a
    // failed resize puts them back, and a column dragged to 0 keeps its width from them.
    std::vector<std::pair<std::weak_ptr<LColumn>, int32_t>> m_aDragStartWidths;
    // The columns the last apply hid: one shown again at width 0 gets its designed width.
    std::vector<std::weak_ptr<LColumn>> m_aHiddenApplied;
    kx::VBool m_bKilled = kx::vbFalse;
    // The error of the last save, already on its way to a report; empty after a save that
    // worked. The end's save failing alike is not reported a second time.
    std::string m_sLastSaveFailure;
    // The stored layout could not be read or applied: the file keeps it until the user
    // changes the layout or the add-on's file changes.
    bool m_bKeepStored = false;
    bool m_bHasStoredLayout = false; // the last load found a layout under the key
    kx::VBool m_bSizeSet = kx::vbFalse;
    kx::VBool m_bPopupResetItem = kx::vbFalse;
    kx::VBool m_bPopupColumnItems = kx::vbFalse;
    kx::VBool m_bChooserSearch = kx::vbFalse;
    std::string m_sAlwaysShown;
    kx::VBool m_bPopupSizeItems = kx::vbFalse;
    kx::VBool m_bPopupStaysOpen = kx::vbFalse;
    // The list's columns as the form designed them, taken when the list is first attached,
    // before any stored layout reaches it; and the list they were taken of.
    std::shared_ptr<LColumns> m_oDesignedColumns;
    std::weak_ptr<kx::listview::ListView> m_oDesignedOf;
    std::shared_ptr<ColClickCatcher> m_oCatcher; // created in run mode only
    std::shared_ptr<frmPopup> m_frmPopup;        // the hidden form holding the header's popup menu
    std::shared_ptr<kx::forms::Image> Image1;    // the design-time face
};

} // namespace kolvex
