#include "pages/ppGeneral.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "pages/ParentControls.h"
#include <kolvex/automation/Object.h>
#include <kolvex/forms/ControlHolder.h>

namespace kolvex {

using kx::forms::CheckBox;
using kx::forms::ComboBox;
using kx::forms::CommandButton;
using kx::forms::FileDialog;
using kx::forms::Label;
using kx::forms::OptionButton;
using kx::forms::TextBox;

ppGeneral::ppGeneral() : PropertyPage("ppGeneral") {
    SetCaption("General");
    SetClientWidth(5115);
    SetClientHeight(4620);

    // Each label's text stands on the line of its field's text, the labels in one column.
    lblLists = PlaceControl<Label>(*this, "lblLists", 120, 180, 855, 255);
    lblLists->SetCaption("ListView");
    cmbLists = PlaceControl<ComboBox>(*this, "cmbLists", 1080, 120, 3375, 315);
    cmbLists->SetStyle(kx::forms::vbComboDropdownList);
    cmbLists->AddItem("<None>");
    lblIniFile = PlaceControl<Label>(*this, "lblIniFile", 120, 675, 645, 240);
    lblIniFile->SetCaption("Config:");
    txtIniFile = PlaceControl<TextBox>(*this, "txtIniFile", 1080, 600, 3375, 330);
    Command1 = PlaceControl<CommandButton>(*this, "Command1", 4560, 600, 375, 375);
    Command1->SetCaption("...");
    optReg = PlaceControl<OptionButton>(*this, "optReg", 1080, 1080, 1815, 375);
    optReg->SetCaption("from registry");
    optDisk = PlaceControl<OptionButton>(*this, "optDisk", 1080, 1560, 1815, 375);
    optDisk->SetCaption("from disk");
    optDisk->SetValue(kx::vbTrue);
    // Wide enough for its caption with the button's margins; its right edge as designed.
    btReload = PlaceControl<CommandButton>(*this, "btReload", 3480, 3000, 1455, 375);
    btReload->SetCaption("ReloadColumns");
    // Below the option buttons, left of "ReloadColumns": nothing else moves.
    chkResetItem = PlaceControl<CheckBox>(*this, "chkResetItem", 1080, 2040, 2415, 315);
    chkResetItem->SetCaption("Menu: Reset Columns");
    chkColumnItems = PlaceControl<CheckBox>(*this, "chkColumnItems", 1080, 2460, 2415, 315);
    chkColumnItems->SetCaption("Menu: column items");
    chkChooserSearch = PlaceControl<CheckBox>(*this, "chkChooserSearch", 1080, 2880, 2415, 315);
    chkChooserSearch->SetCaption("Chooser: search box");
    chkStaysOpen = PlaceControl<CheckBox>(*this, "chkStaysOpen", 1080, 3300, 2415, 315);
    chkStaysOpen->SetCaption("Menu: stays open");
    chkSizeItems = PlaceControl<CheckBox>(*this, "chkSizeItems", 1080, 3720, 2415, 315);
    chkSizeItems->SetCaption("Menu: size to fit");
    lblAlwaysShown = PlaceControl<Label>(*this, "lblAlwaysShown", 120, 4200, 1335, 255);
    lblAlwaysShown->SetCaption("Always shown:");
    txtAlwaysShown = PlaceControl<TextBox>(*this, "txtAlwaysShown", 1500, 4140, 2955, 330);
    txtAlwaysShown->SetAccessibleName("Keys of the columns always shown, separated by semicolons");
    ccOpen = AddControl<FileDialog>("ccOpen");
    ccOpen->SetVisible(kx::vbFalse);

    txtIniFile->OnChange = [this] { SetChanged(kx::vbTrue); };
    cmbLists->OnClick = [this] { SetChanged(kx::vbTrue); };
    cmbLists->OnChange = [this] { SetChanged(kx::vbTrue); };
    optReg->OnClick = [this] { OptionChanged(); };
    optDisk->OnClick = [this] { OptionChanged(); };
    chkResetItem->OnClick = [this] { SetChanged(kx::vbTrue); };
    chkColumnItems->OnClick = [this] { SetChanged(kx::vbTrue); };
    chkChooserSearch->OnClick = [this] { SetChanged(kx::vbTrue); };
    chkStaysOpen->OnClick = [this] { SetChanged(kx::vbTrue); };
    chkSizeItems->OnClick = [this] { SetChanged(kx::vbTrue); };
    txtAlwaysShown->OnChange = [this] { SetChanged(kx::vbTrue); };
    Command1->OnClick = [this] { Command1Click(); };
    btReload->OnClick = [this] { kx::CallMethod(AddOn(), "BuildColumnsfromList"); };
    // Unloading puts the controls back as designed, so a page loaded again fills again.
    OnUnload = [this](int16_t&) { m_bListsLoaded = false; };
}

std::vector<std::pair<std::shared_ptr<kx::forms::CheckBox>, const char*>> ppGeneral::Settings() const {
    return {{chkResetItem, "PopupResetItem"}, {chkColumnItems, "PopupColumnItems"}, {chkChooserSearch, "ChooserSearch"},
            {chkStaysOpen, "PopupStaysOpen"}, {chkSizeItems, "PopupSizeItems"}};
}

kx::ObjectRef ppGeneral::AddOn() const {
    // Looked up anew at each call, so the page keeps no reference to an add-on that has left the
    // selection.
    return SelectedControl(0);
}

void ppGeneral::SelectionChanged() {
    kx::ObjectRef addOn = AddOn();
    txtIniFile->SetText(kx::GetProperty(addOn, "IniFile").ToString());
    if (!m_bListsLoaded) {
        m_bListsLoaded = true;
        FillListNames();
    }
    std::string listName = kx::GetProperty(addOn, "ListName").ToString();
    if (!listName.empty()) {
        SelectListName(listName);
    }
    if (kx::GetProperty(addOn, "PathFromReg").ToBool() != 0) {
        optDisk->SetValue(kx::vbFalse);
        Command1->SetEnabled(kx::vbFalse);
        optReg->SetValue(kx::vbTrue);
    } else {
        optDisk->SetValue(kx::vbTrue);
        Command1->SetEnabled(kx::vbTrue);
        optReg->SetValue(kx::vbFalse);
    }
    // Set quietly: showing the add-on's values is no change of the page.
    const kx::VBool changed = Changed();
    for (const auto& [chk, name] : Settings()) {
        chk->SetValue(kx::GetProperty(addOn, name).ToBool() != 0 ? kx::forms::vbChecked : kx::forms::vbUnchecked);
    }
    txtAlwaysShown->SetText(kx::GetProperty(addOn, "AlwaysShown").ToString());
    SetChanged(changed);
}

void ppGeneral::FillListNames() {
    for (const kx::ObjectRef& c : ParentControlsOf(AddOn())) {
        AddIfListView(c);
    }
}

void ppGeneral::AddIfListView(const kx::ObjectRef& p_oCtl) {
    // A null entry is passed over, and the type name must match exactly, case included.
    if (p_oCtl && p_oCtl->TypeName() == "ListView") {
        cmbLists->AddItem(kx::GetProperty(p_oCtl, "Name").ToString());
    }
}

void ppGeneral::SelectListName(const std::string& p_sName) {
    // The match is exact and the first one wins; the search includes the "<None>" entry at index
    // 0.
    for (int32_t i = 0; i < cmbLists->ListCount(); ++i) {
        if (cmbLists->List(i) == p_sName) {
            cmbLists->SetListIndex(i);
            return;
        }
    }
    // No list view has that name (it was renamed, or the list is on another form): offer the
    // stored name as it stands, so that applying the page keeps it instead of losing it.
    cmbLists->AddItem(p_sName);
    // Entries count from 0: with "<None>" and two list views present, the added name makes four
    // entries and is picked at index 3.
    cmbLists->SetListIndex(cmbLists->ListCount() - 1);
}

void ppGeneral::OptionChanged() {
    // Both option buttons end up here; the file button is usable only while the path comes from
    // disk.
    Command1->SetEnabled(optDisk->Value());
}

void ppGeneral::Command1Click() {
    ccOpen->SetInitDir(std::filesystem::current_path().string());
    // Cleared first, so that a cancelled dialog is told from a chosen file and the text box
    // keeps what it holds.
    ccOpen->SetFileName({});
    ccOpen->ShowOpen();
    if (!ccOpen->FileName().empty()) {
        txtIniFile->SetText(ccOpen->FileName());
    }
}

void ppGeneral::ApplyChanges() {
    kx::ObjectRef addOn = AddOn();
    kx::LetProperty(addOn, "IniFile", txtIniFile->Text());
    kx::LetProperty(addOn, "ListName", cmbLists->Text());
    kx::LetProperty(addOn, "PathFromReg", kx::Variant::Boolean(optReg->Value()));
    // Written when the page changes them only, so an add-on that never had them set keeps
    // its store as it was.
    for (const auto& [chk, name] : Settings()) {
        const bool ticked = chk->Value() == kx::forms::vbChecked;
        if ((kx::GetProperty(addOn, name).ToBool() != 0) != ticked) {
            kx::LetProperty(addOn, name, kx::Variant::Boolean(kx::ToVBool(ticked)));
        }
    }
    if (kx::GetProperty(addOn, "AlwaysShown").ToString() != txtAlwaysShown->Text()) {
        kx::LetProperty(addOn, "AlwaysShown", txtAlwaysShown->Text());
    }
}

} // namespace kolvex
