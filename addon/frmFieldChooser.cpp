/*
 * Lays out a small fixed dialog for ticking and ordering a list's columns, and routes its buttons
 * and keys to one ColumnListEditor, which does the work on the rows. The constructor places the
 * controls and wires the handlers; the editor comes into being only when the form loads with a
 * model set, so the handlers test for it first. OK has the editor write its result into the model,
 * while cancelling just sets a flag; both then unload the form. The model, the locked keys and the
 * header count must therefore be set before the dialog is shown, and the flag is read after it has
 * closed.
 */
#include "addon/frmFieldChooser.h"

#include "addon/Pictures.h"
#include <initializer_list>

#include <kolvex/automation/MemberTable.h>
#include <kolvex/forms/MsgBox.h>

namespace kolvex {

namespace {

// The ASCII code of Escape, as the KeyPress handlers receive it.
constexpr int16_t kEscape = 27;
// The one column of the list: 4127 HIMETRIC units, in twips.
constexpr float kItemNameWidth = 4127.0f * 1440.0f / 2540.0f;

} // namespace

const char* const frmFieldChooser::kOneColumnStays = "At least one column must stay shown.";

frmFieldChooser::frmFieldChooser() : Form("frmFieldChooser") {
    SetCaption("Field Chooser");
    SetBorderStyle(kx::forms::vbFixedDialog);
    SetControlBox(kx::vbTrue);
    SetMinButton(kx::vbFalse);
    SetMaxButton(kx::vbFalse);
    SetShowInTaskbar(kx::vbFalse);
    SetStartUpPosition(kx::forms::vbStartUpOwner);
    SetIcon(FieldChooserIcon());
    SetClientWidth(3030);
    SetClientHeight(4890);

    lvColumns = kx::forms::PlaceControl<kx::listview::ListView>(*this, "lvColumns", 0, 0, 2415, 4335);
    lvColumns->SetView(kx::listview::lvwReport);
    lvColumns->SetCheckboxes(kx::vbTrue);
    // The width comes to about 2340 twips, a little less than the 2415 of the list itself.
    lvColumns->ColumnHeaders()->Add(0, "", "ItemName", kItemNameWidth);

    btUp = kx::forms::PlaceControl<kx::forms::CommandButton>(*this, "btUp", 2520, 1080, 375, 495);
    btUp->SetStyle(kx::forms::vbButtonGraphical);
    btUp->SetPicture(UpArrowPicture());

    btDown = kx::forms::PlaceControl<kx::forms::CommandButton>(*this, "btDown", 2520, 2160, 375, 495);
    btDown->SetStyle(kx::forms::vbButtonGraphical);
    btDown->SetPicture(DownArrowPicture());

    btOk = kx::forms::PlaceControl<kx::forms::CommandButton>(*this, "btOk", 480, 4440, 1215, 375);
    btOk->SetCaption("Ok");
    btOk->SetDefault(kx::vbTrue);

    // Not the form's cancel button: Escape reaches the focused control's KeyPress instead.
    btCancel = kx::forms::PlaceControl<kx::forms::CommandButton>(*this, "btCancel", 1800, 4440, 1215, 375);
    btCancel->SetCaption("Cancel");

    // Nothing is read from the model here: the rows are filled at load, so a caller can still set
    // the model and the options after construction.
    OnLoad = [this] { FormLoad(); };
    btUp->OnClick = [this] {
        if (m_oRows) {
            m_oRows->MoveSelected(-1);
        }
    };
    btDown->OnClick = [this] {
        if (m_oRows) {
            m_oRows->MoveSelected(+1);
        }
    };
    // The check for a ticked column comes before the model or the flag is touched, so a refused OK
    // leaves both as they were and the user can go on editing. A list with no entries at all
    // passes the check and closes.
    btOk->OnClick = [this] {
        if (m_oRows) {
            // A list with no column left has no header to right-click for the way back.
            if (lvColumns->ListItems()->Count() > 0 && m_oRows->TickedCount() == 0) {
                kx::forms::MsgBox(kOneColumnStays, kx::forms::vbExclamation, Caption());
                return;
            }
            m_oRows->ApplyColumnList();
        }
        // The flag can also be set from outside through SetIsCancaled, so OK puts it back to false
        // explicitly.
        m_bIsCancaled = kx::vbFalse;
        Unload();
    };
    btCancel->OnClick = [this] { CancelStep(); };
    // Every action has a key: Space ticks (the list's own), Alt+Up and Alt+Down move the
    // selected entry as the arrow buttons do, Enter is OK (the Default button), Escape cancels.
    auto keyDown = [this](int16_t& p_nKeyCode, int16_t p_nShift) { KeyDown(p_nKeyCode, p_nShift); };
    // The handler is set on each control because the key goes to whichever one has the focus.
    for (kx::forms::Control* ctl : std::initializer_list<kx::forms::Control*>{lvColumns.get(), btUp.get(), btDown.get(), btOk.get(), btCancel.get()}) {
        ctl->OnKeyDown = keyDown;
    }
    // What a screen reader says: the buttons with a picture have no caption of their own.
    lvColumns->SetAccessibleName("Columns");
    btUp->SetAccessibleName("Move Up");
    btDown->SetAccessibleName("Move Down");
    auto keyPress = [this](int16_t& p_nKeyAscii) { KeyPressed(p_nKeyAscii); };
    OnKeyPress = keyPress;
    lvColumns->OnKeyPress = keyPress;
    btUp->OnKeyPress = keyPress;
    btDown->OnKeyPress = keyPress;
    btOk->OnKeyPress = keyPress;
    btCancel->OnKeyPress = keyPress;
}

// Switches the search box on, once: false does nothing, and a second call returns before the
// controls are shifted again. There is no way back to the layout without the box.
void frmFieldChooser::SetSearchBox(kx::VBool p_b) {
    if (p_b == kx::vbFalse || txtSearch) {
        return;
    }
    // Everything moves down by the box and its gap; nothing else changes place.
    constexpr int32_t kBox = 315;
    // 315 + 60 gives 375 twips: the list's top goes from 0 to 375, the OK button's from 4440 to
    // 4815, and the client height from 4890 to 5265.
    constexpr int32_t kShift = kBox + 60;
    for (kx::forms::Control* ctl : std::initializer_list<kx::forms::Control*>{lvColumns.get(), btUp.get(), btDown.get(), btOk.get(), btCancel.get()}) {
        ctl->SetTop(ctl->Top() + kShift);
    }
    SetClientHeight(ClientHeight() + kShift);
    txtSearch = kx::forms::PlaceControl<kx::forms::TextBox>(*this, "txtSearch", 0, 0, 2415, kBox);
    txtSearch->SetAccessibleName("Search Columns");
    // The two new buttons are placed after the loop above, so they add the shift themselves: this
    // one lands at 3240 + 375 = 3615, below the moved Down button, which ends at 3030.
    btTickShown = kx::forms::PlaceControl<kx::forms::CommandButton>(*this, "btTickShown", 2520, 3240 + kShift, 375, 375);
    btTickShown->SetCaption("+");
    btTickShown->SetAccessibleName("Tick All Shown");
    btUntickShown = kx::forms::PlaceControl<kx::forms::CommandButton>(*this, "btUntickShown", 2520, 3720 + kShift, 375, 375);
    btUntickShown->SetCaption("-");
    btUntickShown->SetAccessibleName("Untick All Shown");

    // Text that changes before the form has loaded finds no editor and is skipped here; FormLoad
    // applies it later.
    txtSearch->OnChange = [this] {
        if (m_oRows) {
            m_oRows->SetFilter(txtSearch->Text());
        }
    };
    btTickShown->OnClick = [this] {
        if (m_oRows) {
            m_oRows->TickShown(true);
        }
    };
    btUntickShown->OnClick = [this] {
        if (m_oRows) {
            m_oRows->TickShown(false);
        }
    };
    auto keyDown = [this](int16_t& p_nKeyCode, int16_t p_nShift) { KeyDown(p_nKeyCode, p_nShift); };
    auto keyPress = [this](int16_t& p_nKeyAscii) { KeyPressed(p_nKeyAscii); };
    for (kx::forms::Control* ctl : std::initializer_list<kx::forms::Control*>{btTickShown.get(), btUntickShown.get()}) {
        ctl->OnKeyDown = keyDown;
        ctl->OnKeyPress = keyPress;
    }
    txtSearch->OnKeyDown = keyDown;
    // Escape clears a search first; in an empty box it cancels, as anywhere in the dialog.
    txtSearch->OnKeyPress = [this](int16_t& p_nKeyAscii) {
        // The key is zeroed and the handler returns before KeyPressed, so the Escape that empties
        // the box does not also close the dialog.
        if (p_nKeyAscii == kEscape && !txtSearch->Text().empty()) {
            p_nKeyAscii = 0;
            txtSearch->SetText({});
            return;
        }
        KeyPressed(p_nKeyAscii);
    };
}

// Moves the selected entry on Alt+Up or Alt+Down. The shift state must equal Alt exactly, so
// Ctrl+Alt+Up is left alone. Zeroing the key code, which is passed by reference, marks the key as
// used, so that the focused control does not act on it as well.
void frmFieldChooser::KeyDown(int16_t& p_nKeyCode, int16_t p_nShift) {
    if (p_nShift != kx::forms::vbAltMask || !m_oRows ||
        (p_nKeyCode != kx::forms::vbKeyUp && p_nKeyCode != kx::forms::vbKeyDown)) {
        return;
    }
    m_oRows->MoveSelected(p_nKeyCode == kx::forms::vbKeyUp ? -1 : +1);
    p_nKeyCode = 0;
}

// Without a model this returns early and no editor is made, which is the state the null checks in
// the handlers stand for. The row sets and the locked keys are given to the editor before it fills
// the list.
void frmFieldChooser::FormLoad() {
    if (!m_oColumns) {
        return;
    }
    if (!m_oRows) {
        m_oRows = std::make_unique<ColumnListEditor>(*lvColumns);
    }
    m_oRows->LoadRowSets(*m_oColumns, m_nHeaderCount);
    m_oRows->SetLockedKeys(m_aAlwaysShown);
    m_oRows->FillColumnList();
    // Picks up a search text entered before the editor existed, since OnChange could do nothing
    // with it then.
    if (txtSearch && !txtSearch->Text().empty()) {
        m_oRows->SetFilter(txtSearch->Text());
    }
}

// The flag is set before unloading, because the caller of a modal Show reads it as soon as that
// call returns.
void frmFieldChooser::CancelStep() {
    m_bIsCancaled = kx::vbTrue;
    Unload();
}

void frmFieldChooser::KeyPressed(int16_t& p_nKeyAscii) {
    if (p_nKeyAscii == kEscape) {
        CancelStep();
    }
}

// The table is built on the first call and shared by all instances. The header count and the
// always shown keys have no entry in it, so they are set from C++ only.
const kx::MemberTable& frmFieldChooser::ClassMembers() {
    using B = kx::Bind<frmFieldChooser>;
    static const kx::MemberTable table{
        FormMembers(),
        {
            B::Prop("Columns", &frmFieldChooser::Columns, &frmFieldChooser::SetColumns),
            B::BoolProp("IsCancaled", &frmFieldChooser::IsCancaled, &frmFieldChooser::SetIsCancaled),
            B::BoolProp("SearchBox", &frmFieldChooser::SearchBox, &frmFieldChooser::SetSearchBox),
        }};
    return table;
}

} // namespace kolvex
