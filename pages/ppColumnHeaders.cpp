#include "pages/ppColumnHeaders.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "addon/FollowList.h"
#include "addon/Pictures.h"
#include "pages/ParentControls.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/NumberText.h>
#include <kolvex/automation/Object.h>
#include <kolvex/forms/ControlHolder.h>
#include <kolvex/forms/Picture.h>

namespace kolvex {

using kx::forms::CommandButton;
using kx::forms::Frame;
using kx::forms::Label;
using kx::forms::TextBox;
using kx::listview::ListView;

namespace {

constexpr int32_t kSystemColour4 = static_cast<int32_t>(0x80000004u);

void StepButton(CommandButton& p_bt, std::string p_sCaption) {
    p_bt.SetCaption(std::move(p_sCaption));
    p_bt.SetFontName("MS Sans Serif");
    p_bt.SetFontSize(8.25f);
    p_bt.SetFontBold(kx::vbTrue);
    p_bt.SetFontCharset(204);
}

// Locking stops typing only; ShowColumn still sets the text from code.
void LockedBox(TextBox& p_txt) {
    p_txt.SetLocked(kx::vbTrue);
    p_txt.SetBackColor(kSystemColour4);
}

void ArrowButton(CommandButton& p_bt, std::shared_ptr<kx::forms::Picture> p_oPicture) {
    p_bt.SetStyle(kx::forms::vbButtonGraphical);
    p_bt.SetPicture(std::move(p_oPicture));
}

} // namespace

ppColumnHeaders::ppColumnHeaders() : PropertyPage("ppColumnHeaders") {
    SetCaption("Columns");
    SetClientWidth(4320);
    SetClientHeight(5370);

    frmColumn = PlaceControl<Frame>(*this, "frmColumn", 0, 0, 4215, 1575);
    frmColumn->SetCaption("Columns");
    lblIndex = PlaceControl<Label>(*frmColumn, "lblIndex", 120, 240, 855, 255);
    lblIndex->SetCaption("Index:");
    txtIndex = PlaceControl<TextBox>(*frmColumn, "txtIndex", 120, 600, 615, 315);
    LockedBox(*txtIndex);
    btIndexDown = PlaceControl<CommandButton>(*frmColumn, "btIndexDown", 800, 600, 255, 315);
    StepButton(*btIndexDown, "<");
    btIndexUp = PlaceControl<CommandButton>(*frmColumn, "btIndexUp", 1080, 600, 255, 315);
    StepButton(*btIndexUp, ">");
    lblText = PlaceControl<Label>(*frmColumn, "lblText", 1560, 240, 855, 255);
    lblText->SetCaption("Text:");
    txtText = PlaceControl<TextBox>(*frmColumn, "txtText", 1560, 600, 2535, 315);
    LockedBox(*txtText);
    lblWidth = PlaceControl<Label>(*frmColumn, "lblWidth", 120, 1140, 615, 255);
    lblWidth->SetCaption("Width:");
    txtWidth = PlaceControl<TextBox>(*frmColumn, "txtWidth", 1560, 1080, 2535, 315);

    frmVisible = PlaceControl<Frame>(*this, "frmVisible", 0, 1680, 4215, 3615);
    frmVisible->SetCaption("Columns Visible");
    lvColumns = PlaceControl<ListView>(*frmVisible, "lvColumns", 240, 360, 2415, 3015);
    lvColumns->SetView(kx::listview::lvwList);
    lvColumns->SetCheckboxes(kx::vbTrue);
    btUp = PlaceControl<CommandButton>(*frmVisible, "btUp", 3000, 1080, 375, 615);
    ArrowButton(*btUp, UpArrowPicture());
    btDown = PlaceControl<CommandButton>(*frmVisible, "btDown", 3000, 1920, 375, 615);
    ArrowButton(*btDown, DownArrowPicture());

    btIndexDown->OnClick = [this] { StepColumn(-1); };
    btIndexUp->OnClick = [this] { StepColumn(+1); };
    txtWidth->OnChange = [this] { WidthChanged(); };
    btUp->OnClick = [this] {
        if (m_oEditor) {
            m_oEditor->MoveSelected(-1);
        }
    };
    btDown->OnClick = [this] {
        if (m_oEditor) {
            m_oEditor->MoveSelected(+1);
        }
    };
    // The sheet unloads its pages after OK (applied first) as after Cancel or its close box:
    // what was not applied goes back. Unloading also puts the controls back as designed, so
    // a page loaded again fills again.
    OnUnload = [this](int16_t&) {
        GiveBackWidths();
        m_bInitialized = false;
        m_oEditor.reset();
        m_oLoadedColumns.reset();
    };
}

ppColumnHeaders::~ppColumnHeaders() = default;

kx::ObjectRef ppColumnHeaders::AddOn() const {
    return SelectedControl(0);
}

void ppColumnHeaders::SelectionChanged() {
    if (kx::GetProperty(AddOn(), "ListName").ToString() == "<None>") {
        DisableColumnControls();
        return;
    }
    if (!FindListView() || m_oList->ColumnHeaders()->Count() == 0) {
        DisableColumnControls();
        return;
    }
    // Filling again would replace the editor and lose whatever it holds that is not yet applied.
    if (m_bInitialized) {
        return;
    }
    EnableColumnControls();
    // The order matters from here: LoadRowSets needs the editor, the list is filled from what was
    // loaded, and column 1 exists because an empty header row has been turned away above.
    m_oEditor = std::make_unique<ColumnListEditor>(*lvColumns);
    m_bInitialized = true;
    LoadRowSets();
    m_oEditor->FillColumnList();
    ShowColumn(1);
}

// Sets m_oList only on a match. Otherwise it keeps its former value, so callers must go by the
// result.
bool ppColumnHeaders::FindListView() {
    kx::ObjectRef addOn = AddOn();
    std::string name = kx::GetProperty(addOn, "ListName").ToString();
    // The page walks what the add-on walks, so it finds the list the add-on attached to also
    // when the add-on sits in a frame rather than on the form.
    for (const kx::ObjectRef& c : ParentControlsOf(addOn)) {
        if (c && c->TypeName() == "ListView" && kx::GetProperty(c, "Name").ToString() == name) {
            // The type name alone does not prove the class: an object that merely calls itself
            // ListView is passed over and the search goes on.
            if (auto list = std::dynamic_pointer_cast<ListView>(c)) {
                m_oList = std::move(list);
                return true;
            }
        }
    }
    return false;
}

void ppColumnHeaders::EnableColumnControls() {
    SetColumnControlsEnabled(kx::vbTrue);
}

void ppColumnHeaders::DisableColumnControls() {
    SetColumnControlsEnabled(kx::vbFalse);
}

// Covers the row for the single column only; lvColumns and its two arrow buttons keep their state.
void ppColumnHeaders::SetColumnControlsEnabled(kx::VBool p_bEnabled) {
    for (kx::forms::Control* c : std::initializer_list<kx::forms::Control*>{
             btIndexDown.get(), btIndexUp.get(), txtIndex.get(), txtText.get(), txtWidth.get()}) {
        c->SetEnabled(p_bEnabled);
    }
}

void ppColumnHeaders::LoadRowSets() {
    kx::ObjectRef addOn = AddOn();
    auto columns = kx::GetProperty(addOn, "Columns").ToObjectOf<LColumns>();
    if (!columns) {
        // Giving the add-on its own list name makes it build its model from the list.
        kx::LetProperty(addOn, "ListName", kx::GetProperty(addOn, "ListName"));
        columns = kx::GetProperty(addOn, "Columns").ToObjectOf<LColumns>();
    } else if (m_oList) {
        // The designer changed the list's columns since the model was made: the model follows
        // them by key, and the add-on's properties count as changed.
        std::shared_ptr<LColumns> followed = columns;
        if (FollowList(followed, *m_oList).bChanged) {
            if (followed != columns) {
                kx::SetProperty(addOn, "Columns", kx::Variant(followed));
                columns = std::move(followed);
            }
            SignalIniFile();
        }
    }
    if (columns) {
        m_oEditor->LoadRowSets(*columns, m_oList ? m_oList->ColumnHeaders()->Count()
                                                 : std::numeric_limits<int32_t>::max());
    }
    m_oLoadedColumns = std::move(columns);
}

std::shared_ptr<LColumn> ppColumnHeaders::ModelColumnOf(int32_t p_nHeader) const {
    auto columns = kx::GetProperty(AddOn(), "Columns").ToObjectOf<LColumns>();
    if (!columns || !m_oList || p_nHeader < 1 || p_nHeader > m_oList->ColumnHeaders()->Count()) {
        return nullptr;
    }
    kx::Variant key(m_oList->ColumnHeaders()->Item(p_nHeader)->Key());
    if (key.ToString().empty()) {
        // A keyless header's column is the keyless one standing on it: layouts of keyless
        // columns go by Index.
        for (const std::shared_ptr<LColumn>& col : *columns) {
            if (col->Key().empty() && col->Index() == p_nHeader) {
                return col;
            }
        }
        return nullptr;
    }
    try {
        return columns->Item(key);
    } catch (const kx::AutomationError& e) {
        // A header whose key the model does not hold (a repeated key).
        if (e.Number() == kx::rteInvalidCall) {
            return nullptr;
        }
        throw;
    }
}

std::optional<int32_t> ppColumnHeaders::NumberOf(const TextBox& p_txt) {
    return kx::TryTextToLongLocale(p_txt.Text());
}

void ppColumnHeaders::ShowColumn(int32_t p_nColumn) {
    EnableColumnControls();
    // The width being edited; any failure here is passed over in silence.
    try {
        std::optional<int32_t> shown = NumberOf(*txtIndex);
        if (shown && *shown > 0) {
            std::shared_ptr<LColumn> col = ModelColumnOf(*shown);
            std::optional<int32_t> width = NumberOf(*txtWidth);
            if (col && width) {
                SetModelWidth(*col, *width);
                SignalIniFile();
            }
        }
    } catch (const kx::AutomationError&) {
    }
    txtIndex->SetText(std::to_string(p_nColumn));
    std::shared_ptr<LColumn> col = ModelColumnOf(p_nColumn);
    std::shared_ptr<kx::listview::ColumnHeader> header = m_oList->ColumnHeaders()->Item(p_nColumn);
    txtText->SetText(col && !col->Text().empty() ? col->Text() : header->Text());
    // Setting the box runs its change reaction: the page is changed, the width stored again.
    txtWidth->SetText(std::to_string(col ? col->Width() : kx::RoundToLong(header->Width())));
}

void ppColumnHeaders::StoreWidth() {
    std::optional<int32_t> shown = NumberOf(*txtIndex);
    std::optional<int32_t> width = NumberOf(*txtWidth);
    if (!shown || !width) {
        return;
    }
    if (std::shared_ptr<LColumn> col = ModelColumnOf(*shown)) {
        SetModelWidth(*col, *width);
    }
}

void ppColumnHeaders::SetModelWidth(LColumn& p_oColumn, int32_t p_nWidth) {
    const bool known = std::any_of(m_aWidthsBefore.begin(), m_aWidthsBefore.end(),
                                   [&](const auto& p_kept) { return p_kept.first.get() == &p_oColumn; });
    if (!known && p_oColumn.Width() != p_nWidth) {
        m_aWidthsBefore.emplace_back(
            std::static_pointer_cast<LColumn>(p_oColumn.shared_from_this()), p_oColumn.Width());
    }
    p_oColumn.SetWidth(p_nWidth);
}

void ppColumnHeaders::GiveBackWidths() {
    for (const auto& [column, width] : m_aWidthsBefore) {
        column->SetWidth(width);
    }
    m_aWidthsBefore.clear();
}

void ppColumnHeaders::StepColumn(int32_t p_nStep) {
    std::optional<int32_t> shown = NumberOf(*txtIndex);
    if (!shown || !m_oList) {
        return;
    }
    // With five headers, down works from 2 and up works as far as 4, so a step from a valid column
    // stays within 1 to 5.
    bool can = p_nStep < 0 ? *shown >= 2 : *shown < m_oList->ColumnHeaders()->Count();
    if (can) {
        StoreWidth();
        ShowColumn(*shown + p_nStep);
    }
}

void ppColumnHeaders::WidthChanged() {
    SetChanged(kx::vbTrue);
    std::optional<int32_t> shown = NumberOf(*txtIndex);
    std::optional<int32_t> width = NumberOf(*txtWidth);
    if (!shown || *shown <= 0 || !width) {
        return;
    }
    if (std::shared_ptr<LColumn> col = ModelColumnOf(*shown)) {
        SetModelWidth(*col, *width); // no range check: 0 and negative widths are stored as typed
    }
}

// The value stays the same; the assignment itself is the signal, as it is with ListName in
// LoadRowSets.
void ppColumnHeaders::SignalIniFile() {
    kx::ObjectRef addOn = AddOn();
    kx::LetProperty(addOn, "IniFile", kx::GetProperty(addOn, "IniFile"));
}

void ppColumnHeaders::ApplyChanges() {
    m_aWidthsBefore.clear(); // applied: Cancel keeps them from now on
    if (m_oEditor) {
        m_oEditor->ApplyColumnList();
        CarryOverToCurrentModel();
    }
    SignalIniFile();
}

void ppColumnHeaders::CarryOverToCurrentModel() {
    auto current = kx::GetProperty(AddOn(), "Columns").ToObjectOf<LColumns>();
    // When the add-on still holds the model that was loaded, there is nothing to copy.
    if (!current || !m_oLoadedColumns || current == m_oLoadedColumns) {
        return;
    }
    // The add-on rebuilt its model while the page was open ("ReloadColumns" on the General
    // page): the ticks and order go to the model it holds now, each column by its Index as
    // the entry keys name it, instead of into the one it let go.
    for (const std::shared_ptr<LColumn>& col : *m_oLoadedColumns) {
        // Item would raise an error for such an index and end the loop with later columns not
        // copied.
        if (col->Index() < 1 || col->Index() > current->Count()) {
            continue;
        }
        // A number makes Item select by position rather than by key.
        kx::Variant position(col->Index());
        std::shared_ptr<LColumn> target = current->Item(position);
        // Widths are left out: WidthChanged has already put them into whichever model the add-on
        // held at the time.
        target->SetVisible(col->Visible());
        target->SetPosition(col->Position());
    }
}

} // namespace kolvex
