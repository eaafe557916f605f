#pragma once
// The field chooser dialog: the user ticks the columns to show and moves them up and down;
// OK writes Visible and Position into the model, Cancel, Escape and the close box leave it
// as it was. OK with every entry unticked writes nothing and keeps the dialog open. A dialog serves one use: set Columns, show it modally, read IsCancaled.

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "addon/ColumnListEditor.h"
#include "model/LColumns.h"
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/listview/ListView.h>

namespace kolvex {

class frmFieldChooser : public kx::forms::Form {
public:
    frmFieldChooser();

    // The model to edit, set before the dialog loads; edited in place on OK.
    const std::shared_ptr<LColumns>& Columns() const { return m_oColumns; }
    void SetColumns(std::shared_ptr<LColumns> p_oColumns) { m_oColumns = std::move(p_oColumns); }
    // How many headers the list has: a column past them gets no entry. Unset, every column
    // of the model with an Index gets one.
    void SetHeaderCount(int32_t p_n) { m_nHeaderCount = p_n; }
    // True when the user cancelled; the close box leaves it false.
    kx::VBool IsCancaled() const { return m_bIsCancaled; }
    void SetIsCancaled(kx::VBool p_b) { m_bIsCancaled = p_b; }
    // A search box above the list, and buttons that tick and untick every entry it shows;
    // the dialog grows by the box's height. Set before the dialog is shown; off unless set.
    // Keys of columns the user may not hide: their entries stay ticked. Set before the load.
    void SetAlwaysShown(std::vector<std::string> p_aKeys) { m_aAlwaysShown = std::move(p_aKeys); }
    kx::VBool SearchBox() const { return kx::ToVBool(txtSearch != nullptr); }
    void SetSearchBox(kx::VBool p_b);

    std::shared_ptr<kx::listview::ListView> lvColumns;
    std::shared_ptr<kx::forms::CommandButton> btUp;
    std::shared_ptr<kx::forms::CommandButton> btDown;
    std::shared_ptr<kx::forms::CommandButton> btOk;
    std::shared_ptr<kx::forms::CommandButton> btCancel;
    // With the search box only.
    std::shared_ptr<kx::forms::TextBox> txtSearch;
    std::shared_ptr<kx::forms::CommandButton> btTickShown;
    std::shared_ptr<kx::forms::CommandButton> btUntickShown;

    static const kx::MemberTable& ClassMembers();
    // What OK with every entry unticked tells the user.
    static const char* const kOneColumnStays;

protected:
    const kx::MemberTable& Members() const override { return ClassMembers(); }

private:
    void FormLoad();
    void CancelStep();
    void KeyPressed(int16_t& p_nKeyAscii);
    void KeyDown(int16_t& p_nKeyCode, int16_t p_nShift);

    std::shared_ptr<LColumns> m_oColumns;
    int32_t m_nHeaderCount = std::numeric_limits<int32_t>::max();
    kx::VBool m_bIsCancaled = kx::vbFalse;
    std::unique_ptr<ColumnListEditor> m_oRows; // the row tables, made once per dialog
    std::vector<std::string> m_aAlwaysShown;
};

} // namespace kolvex
