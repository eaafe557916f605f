#pragma once
// The "Columns" property page of the add-on: the columns of its list view one at a time,
// caption and editable width, and below them the column list editor (ticks for the shown
// columns, moved up and down). It edits the add-on's own column model in place: a typed
// width at once, ticks and order when the page is applied. The add-on is reached only
// through its automation members, by name, at each use.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "addon/ColumnListEditor.h"
#include <kolvex/container/PropertyPage.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/Frame.h>
#include <kolvex/forms/Label.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/listview/ListView.h>

namespace kolvex {

class ppColumnHeaders : public kx::container::PropertyPage {
public:
    ppColumnHeaders();

    // The members a late-bound caller reaches: the page's own, as every property page's.
    static const kx::MemberTable& ClassMembers() { return PageMembers(); }
    ~ppColumnHeaders() override;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    kx::ObjectRef AddOn() const;
    // The list view named by the add-on's ListName among its parent's controls.
    bool FindListView();
    void EnableColumnControls();
    void DisableColumnControls();
    // The five column-detail controls go together; the list and its buttons stay usable.
    void SetColumnControlsEnabled(kx::VBool p_bEnabled);
    void LoadRowSets();
    // Stores the width being edited, then shows column n (a header number, from 1).
    void ShowColumn(int32_t p_nColumn);
    void StoreWidth();
    // Every width the page writes goes through here, so that Cancel can give it back.
    void SetModelWidth(LColumn& p_oColumn, int32_t p_nWidth);
    // Cancel or the close box: the widths written since the page was last applied go back.
    void GiveBackWidths();
    void StepColumn(int32_t p_nStep);
    void WidthChanged();
    // The applied ticks and order also reach a model the add-on built anew meanwhile.
    void CarryOverToCurrentModel();
    // The add-on tells its container "IniFile" changed, so the form is stored again.
    void SignalIniFile();

    // The model column under the key of header n; none when the model has no such column.
    std::shared_ptr<LColumn> ModelColumnOf(int32_t p_nHeader) const;
    // A box's text as a number in the user's locale; none when it does not convert.
    static std::optional<int32_t> NumberOf(const kx::forms::TextBox& p_txt);

    std::shared_ptr<kx::forms::Frame> frmColumn;
    std::shared_ptr<kx::forms::Label> lblIndex;
    std::shared_ptr<kx::forms::TextBox> txtIndex;
    std::shared_ptr<kx::forms::CommandButton> btIndexDown;
    std::shared_ptr<kx::forms::CommandButton> btIndexUp;
    std::shared_ptr<kx::forms::Label> lblText;
    std::shared_ptr<kx::forms::TextBox> txtText;
    std::shared_ptr<kx::forms::Label> lblWidth;
    std::shared_ptr<kx::forms::TextBox> txtWidth;
    std::shared_ptr<kx::forms::Frame> frmVisible;
    std::shared_ptr<kx::listview::ListView> lvColumns;
    std::shared_ptr<kx::forms::CommandButton> btUp;
    std::shared_ptr<kx::forms::CommandButton> btDown;

    std::shared_ptr<kx::listview::ListView> m_oList;
    bool m_bInitialized = false;
    // The row tables and the entries of lvColumns, and the model they were loaded from.
    std::unique_ptr<ColumnListEditor> m_oEditor;
    std::shared_ptr<LColumns> m_oLoadedColumns;
    // Each model column the page wrote a width into since it was last applied, with the
    // width it had before.
    std::vector<std::pair<std::shared_ptr<LColumn>, int32_t>> m_aWidthsBefore;
};

} // namespace kolvex
