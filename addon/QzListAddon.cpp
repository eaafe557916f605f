/*
 * Attaches to a list view on the parent by its name, keeps a model of its columns and drives the
 * list's headers from that model. Setting the list name finds the list, records its columns as
 * designed on first sight and, at design time, builds the model or makes it follow the headers.
 * Applying runs the other way: visibility, widths, texts and places go to the headers, and the
 * places and widths the list really took come back into the model. The member table at the end
 * offers the same methods to automation callers by name.
 */
#include "addon/QzListAddon.h"

#include <algorithm>
#include <utility>

#include "addon/FollowList.h"
#include "addon/Pictures.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>
#include <kolvex/automation/Object.h>
#include <kolvex/automation/Variant.h>
#include <kolvex/forms/Backend.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/MsgBox.h>

namespace kolvex {

QzListAddon::QzListAddon() : UserControl("QzListAddon") {
    SetInvisibleAtRuntime(true); // its face is for the designer; the list is what users see
    Image1 = AddControl<kx::forms::Image>("Image1");
    Image1->SetLeft(0);
    Image1->SetTop(0);
    Image1->SetWidth(550);
    Image1->SetHeight(550);
    Image1->SetBorderStyle(1);
    // The face picture is 16 by 16 and is stretched to fill the 550 by 550 box, the same size Show
    // gives the control.
    Image1->SetStretch(kx::vbTrue);
    Image1->SetPicture(AddonFacePicture());
}

QzListAddon::~QzListAddon() {
    // The catcher and the popup form may outlive the add-on in a caller's hands.
    if (m_oCatcher) {
        // The sink is a plain pointer, so an event raised after this would otherwise reach a
        // destroyed object.
        m_oCatcher->SetEventSink(nullptr);
    }
    // The popup form is made in Initialize, so it is null if that never ran.
    if (m_frmPopup) {
        m_frmPopup->SetEventSink(nullptr);
    }
}

void QzListAddon::Initialize() {
    m_bSizeSet = kx::vbFalse;
    m_frmPopup = std::make_shared<frmPopup>();
    m_frmPopup->SetEventSink(this);
}

void QzListAddon::Show() {
    // The default size is given once, at design time only. Later calls find the flag set and leave
    // a size chosen by the designer alone.
    if (IsKxControlInRunMode() == kx::vbFalse && m_bSizeSet == kx::vbFalse) {
        m_bSizeSet = kx::vbTrue;
        SetHeight(550);
        SetWidth(550);
    }
}

// p_sTarget is the caption member of the calling setter. At design time it keeps its old text and
// a message box appears instead; no error is raised.
void QzListAddon::SetPopupText(std::string& p_sTarget, std::string p_sText) {
    if (IsKxControlInRunMode() != kx::vbFalse) {
        p_sTarget = std::move(p_sText);
        return;
    }
    kx::forms::MsgBox("This property can't be updated in design mode", kx::forms::vbCritical, "QzListAddon");
}

void QzListAddon::SetPopupCaption(std::string p_sText) {
    SetPopupText(m_sPopupCaption, std::move(p_sText));
}

void QzListAddon::SetPopupOkButton(std::string p_sText) {
    SetPopupText(m_sPopupOkButton, std::move(p_sText));
}

void QzListAddon::SetPopupCancelButton(std::string p_sText) {
    SetPopupText(m_sPopupCancelButton, std::move(p_sText));
}

void QzListAddon::SetPathFromReg(kx::VBool p_bPathFromReg) {
    m_bPathFromReg = p_bPathFromReg;
    PropertyChanged("PathFromReg");
}

void QzListAddon::SetIniFile(std::string p_sIniFile) {
    // The comparison has to come before the move below, which replaces the old name. Setting the
    // same name again keeps the file key and the stored layout's mark.
    if (p_sIniFile != m_sIniFile) { // letter case counts: another name is another file's key
        m_nFileKey = 0;
        m_bKeepStored = false; // a save now goes under a fresh key
    }
    m_sIniFile = std::move(p_sIniFile);
    PropertyChanged("IniFile");
}

void QzListAddon::SetListName(std::string p_sListName) {
    m_sListName = std::move(p_sListName);
    PropertyChanged("ListName");
    FindListView();
    // With no model yet, one is built from the list at design time only; in run mode the model
    // stays empty here. An existing model is not rebuilt, as that would lose the designer's
    // widths, order and visibility.
    if (!m_oColumns) {
        if (IsKxControlInRunMode() == kx::vbFalse) {
            BuildColumnsfromList();
        }
    } else if (m_oList && IsKxControlInRunMode() == kx::vbFalse) {
        // A designer who added a column to the list keeps the layout of the others.
        FollowList(m_oColumns, *m_oList);
    }
}

void QzListAddon::SetPopupResetItem(kx::VBool p_b) {
    // Any non-zero value is stored as vbTrue, so the member holds just one of two values. The four
    // switches below do the same.
    m_bPopupResetItem = kx::ToVBool(p_b != kx::vbFalse);
    PropertyChanged("PopupResetItem");
}

void QzListAddon::SetPopupColumnItems(kx::VBool p_b) {
    m_bPopupColumnItems = kx::ToVBool(p_b != kx::vbFalse);
    PropertyChanged("PopupColumnItems");
}

void QzListAddon::SetChooserSearch(kx::VBool p_b) {
    m_bChooserSearch = kx::ToVBool(p_b != kx::vbFalse);
    PropertyChanged("ChooserSearch");
}

void QzListAddon::SetPopupStaysOpen(kx::VBool p_b) {
    m_bPopupStaysOpen = kx::ToVBool(p_b != kx::vbFalse);
    PropertyChanged("PopupStaysOpen");
}

void QzListAddon::SetPopupSizeItems(kx::VBool p_b) {
    m_bPopupSizeItems = kx::ToVBool(p_b != kx::vbFalse);
    PropertyChanged("PopupSizeItems");
}

void QzListAddon::SetAlwaysShown(std::string p_sKeys) {
    m_sAlwaysShown = std::move(p_sKeys);
    PropertyChanged("AlwaysShown");
}

// Splits the text at semicolons, dropping empty parts but keeping blanks: "a;;b" gives "a" and
// "b", and an empty text gives no keys.
std::vector<std::string> QzListAddon::AlwaysShownKeys() const {
    std::vector<std::string> keys;
    for (size_t from = 0; from <= m_sAlwaysShown.size();) {
        // find returns npos after the last semicolon; the minimum turns that into the end of the
        // text, so the last key needs no closing semicolon.
        const size_t to = std::min(m_sAlwaysShown.find(';', from), m_sAlwaysShown.size());
        if (to > from) {
            keys.push_back(m_sAlwaysShown.substr(from, to - from));
        }
        // Steps past the semicolon. After the last key this is one more than the text's size,
        // which ends the loop.
        from = to + 1;
    }
    return keys;
}

// The key list is split anew on each call, so a change to AlwaysShown takes effect at once.
bool QzListAddon::IsAlwaysShown(const LColumn& p_oCol) const {
    return kx::text::HoldsNoCase(AlwaysShownKeys(), p_oCol.Key());
}

kx::Variant QzListAddon::MyParent() const {
    return {Parent()};
}

// The index is taken by reference so that the automation wrapper in ClassMembers can hand it back
// to its caller.
kx::ObjectRef QzListAddon::MyParentControls(int32_t& p_nIndex) const {
    return ParentControls()->Item(p_nIndex);
}

int32_t QzListAddon::MyParentControlsCount() const {
    return ParentControls()->Count();
}

kx::VBool QzListAddon::IsKxControlInRunMode() const {
    // Any failure of the parent's member, even a result that is no Boolean, falls back.
    try {
        // The parent is asked first, since it may itself be a control with its own idea of the
        // mode. Without a parent, or if the call fails, the container's UserMode decides.
        kx::ObjectRef parent = Parent();
        if (parent) {
            return kx::ToVBool(kx::CallMethod(parent, "IsKxControlInRunMode").ToBool() != kx::vbFalse);
        }
    } catch (const std::exception&) {
    }
    return kx::ToVBool(UserMode());
}

// Takes the first control whose type and name match and which really is a list view of this
// library. The name must match in letter case too. When none is found, m_oList stays as it was.
bool QzListAddon::FindListView() {
    std::vector<std::shared_ptr<kx::forms::Control>> controls;
    if (auto form = std::dynamic_pointer_cast<kx::forms::Form>(Parent()); form && ParentIsForm()) {
        controls = form->Controls();
    } else if (std::shared_ptr<kx::forms::ControlList> list = ParentControls()) {
        for (int32_t i = 0; i < list->Count(); ++i) {
            controls.push_back(list->Item(i));
        }
    }
    for (const std::shared_ptr<kx::forms::Control>& ctl : controls) {
        if (ctl->TypeName() == "ListView" && ctl->Name() == m_sListName) {
            // Another library's control may call its type "ListView" too; only a list view
            // has the headers the add-on drives.
            if (auto list = std::dynamic_pointer_cast<kx::listview::ListView>(ctl)) {
                // Attached for the first time, the list is as the form designed it: nothing
                // of a stored layout has reached it yet.
                if (m_oDesignedOf.lock() != list) {
                    // The snapshot is tied to this very list object: finding the same list again
                    // keeps the first snapshot, although applied layouts may have changed its
                    // headers since, while another list of the same name gets a new one.
                    // DesignedWidthOf reads its widths from here.
                    m_oDesignedColumns = ColumnsOfList(*list);
                    m_oDesignedOf = list;
                }
                m_oList = std::move(list);
                return true;
            }
        }
    }
    return false;
}

void QzListAddon::BuildColumnsfromList() {
    // An attached list is used as it is; the search runs only when there is none. If that fails
    // too, the present model is kept.
    if (!m_oList && !FindListView()) {
        return;
    }
    // This is a new model object, so a caller still holding the earlier one no longer sees the
    // add-on's columns.
    m_oColumns = ColumnsOfList(*m_oList);
}

std::shared_ptr<LColumns> QzListAddon::ColumnsOfList(kx::listview::ListView& p_oList) {
    auto columns = std::make_shared<LColumns>();
    for (const std::shared_ptr<kx::listview::ColumnHeader>& header : *p_oList.ColumnHeaders()) {
        auto col = std::make_shared<LColumn>();
        col->SetKey(header->Key());
        col->SetText(header->Text());
        col->SetWidth(kx::RoundToLong(header->Width())); // halves to even; 6 outside 32 bits
        col->SetVisible(kx::vbTrue);
        col->SetPosition(header->Position());
        // Index is the link back to the list: HeaderOf uses it to find the header a column belongs
        // to.
        col->SetIndex(header->Index());
        columns->Add(col); // a repeated key leaves that column out
    }
    return columns;
}

// A null result means the list has no such header, as for Index 0 or one past the last header.
// Callers take it as a sign to skip the column.
std::shared_ptr<kx::listview::ColumnHeader> QzListAddon::HeaderOf(const LColumn& p_oCol) const {
    if (!m_oList || p_oCol.Index() < 1 || p_oCol.Index() > m_oList->ColumnHeaders()->Count()) {
        return nullptr;
    }
    return m_oList->ColumnHeaders()->Item(p_oCol.Index());
}

int32_t QzListAddon::DesignedWidthOf(const LColumn& p_oCol) const {
    if (!m_oDesignedColumns) {
        return 0;
    }
    for (const std::shared_ptr<LColumn>& designed : *m_oDesignedColumns) {
        // Columns are matched by key, so a moved header still finds its width; a column without a
        // key can only be matched by its Index.
        if (p_oCol.Key().empty() ? designed->Index() == p_oCol.Index() : designed->Key() == p_oCol.Key()) {
            return designed->Width();
        }
    }
    // 0 stands for no designed width known; a caller that stores it leaves the column at zero
    // width.
    return 0;
}

void QzListAddon::ApplyColumnsToList() {
    // The error is raised only after the whole layout has been applied, so one refused value does
    // not keep the others from the list.
    RaiseIfRefused(ApplyAcceptedColumns());
}

void QzListAddon::RaiseIfRefused(const std::string& p_sRefused) {
    if (!p_sRefused.empty()) {
        kx::RaiseRunTime(kx::rteInvalidPropertyValue,
                         kx::RunTimeErrorText(kx::rteInvalidPropertyValue) + ": " + p_sRefused);
    }
}

namespace {

// A value the list refused is skipped: the column keeps the list's own, and the rest of the
// layout still reaches the list.
template <typename Write>
bool Accepted(Write p_fnWrite) {
    try {
        p_fnWrite();
        return true;
    } catch (const kx::AutomationError& e) {
        // Only an invalid property value counts as a refusal. Other errors pass on to the caller,
        // so a real failure is not taken for a value the list dislikes.
        if (e.Number() != kx::rteInvalidPropertyValue) {
            throw;
        }
        return false;
    }
}

} // namespace

// Works in passes whose order matters: forced columns are shown, missing widths filled in, hidden
// headers moved to the front, shown headers written and then placed, and the real places read
// back. Returns a text naming the refused values, empty when there were none.
std::string QzListAddon::ApplyAcceptedColumns() {
    if (!m_oColumns || !m_oList) {
        return {};
    }
    std::string refused;
    auto refuse = [&refused](const LColumn& p_oCol, const char* p_sWhat, int32_t p_nValue) {
        // The first refusal opens with "the list refused the width ..."; later ones are joined on
        // as "; the place ...", so the result reads as one sentence.
        refused += std::string(refused.empty() ? "the list refused " : "; ") + "the " + p_sWhat + " " +
                   std::to_string(p_nValue) + " of column " + std::to_string(p_oCol.Index()) + " (\"" +
                   p_oCol.Text() + "\", key \"" + p_oCol.Key() + "\")";
    };
    // A column always shown that the model hides (a stored layout, the program's) is shown, last.
    if (!m_sAlwaysShown.empty()) {
        // Finds the highest Position among the shown columns. If that is 3, two forced columns get
        // 4 and 5, in model order.
        int32_t last = 0;
        for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
            if (col->Visible() != kx::vbFalse && HeaderOf(*col)) {
                last = std::max(last, col->Position());
            }
        }
        for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
            if (col->Visible() == kx::vbFalse && HeaderOf(*col) && IsAlwaysShown(*col)) {
                col->SetVisible(kx::vbTrue);
                col->SetPosition(++last);
                if (col->Width() == 0) {
                    col->SetWidth(DesignedWidthOf(*col));
                }
            }
        }
    }
    // A column shown again with no width of its own would stay invisible: it gets its designed one.
    for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
        // Only columns that the previous apply hid are given a width here, recognised by object
        // and not by key. A column that was shown at width 0 all along stays that way.
        if (col->Visible() != kx::vbFalse && col->Width() == 0 &&
            std::any_of(m_aHiddenApplied.begin(), m_aHiddenApplied.end(),
                        [&col](const std::weak_ptr<LColumn>& p_w) { return p_w.lock() == col; })) {
            col->SetWidth(DesignedWidthOf(*col));
        }
    }
    // Cleared only now because the loop above still needed the last apply's list; the next loop
    // fills it for the following call.
    m_aHiddenApplied.clear();
    // Columns the list lacks (a model made for a wider list) are skipped on every step:
    // not counted as hidden, not written, and left in the model as they are.
    int32_t hidden = 0;
    for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
        if (col->Visible() != kx::vbFalse) {
            continue;
        }
        if (auto header = HeaderOf(*col)) {
            // Only the header is set to zero width. The model keeps the column's own width, ready
            // for when it is shown again.
            header->SetWidth(0.0f);
            // Each hidden header goes to the very front and pushes the others right, so the hidden
            // ones end up in places 1 to hidden and the shown ones start right after them.
            header->SetPosition(1);
            ++hidden;
            m_aHiddenApplied.push_back(col);
        }
    }
    m_nHiddenCount = hidden;

    std::vector<std::shared_ptr<LColumn>> shown;
    for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
        if (col->Visible() != kx::vbTrue) {
            continue;
        }
        auto header = HeaderOf(*col);
        if (!header) {
            continue;
        }
        shown.push_back(col);
        // A refused width leaves the list's own in the model too, so that a save keeps what
        // the user sees.
        if (!Accepted([&] { header->SetWidth(static_cast<float>(col->Width())); })) {
            // Reported before the model is overwritten, so that the message names the refused
            // width and not the list's own.
            refuse(*col, "width", col->Width());
            col->SetWidth(kx::RoundToLong(header->Width()));
        }
        header->SetText(col->Text());
        header->SetIcon(header->Icon());
        header->SetAlignment(header->Alignment());
    }

    // Places are given from the leftmost shown column on, so that each move leaves the ones
    // already placed where they are: in model order a later move can push an earlier column
    // off its place, and a saved order such as 4 3 1 2 would not come back.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& p_a, const auto& p_b) {
        // Columns with the same Position keep their model order, as the sort is stable.
        return p_a->Position() < p_b->Position();
    });
    const int32_t count = m_oList->ColumnHeaders()->Count();
    for (const std::shared_ptr<LColumn>& col : shown) {
        auto header = HeaderOf(*col);
        int32_t place = 0;
        // Model positions count shown columns only, while the list counts the hidden ones in front
        // as well: with 2 hidden, Position 3 becomes place 5. A sum outside 32 bits raises an
        // overflow error.
        if (__builtin_add_overflow(hidden, col->Position(), &place)) {
            kx::RaiseRunTime(kx::rteOverflow);
        }
        // A place below 1 goes to the list as 0, which it refuses like any other such place;
        // the model then takes the list's place below.
        if (!Accepted([&] {
                // The place is limited to the header count before it is narrowed to 16 bits, so a
                // large Position goes to the end instead of wrapping round. With 6 headers, place
                // 11 becomes 6.
                header->SetPosition(static_cast<int16_t>(place > count ? count : (place < 1 ? 0 : place)));
            })) {
            refuse(*col, "place", col->Position());
        }
    }
    for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
        if (col->Visible() != kx::vbTrue) {
            continue;
        }
        if (auto header = HeaderOf(*col)) {
            // Read back in a pass of its own, because a later move can still shift a column placed
            // earlier. It also closes gaps: with three headers and none hidden, Positions 1, 5, 9
            // go out as places 1, 3, 3 and come back as 1, 2, 3.
            col->SetPosition(header->Position() - hidden);
        }
    }
    m_oList->Refresh();
    return refused;
}

const kx::MemberTable& QzListAddon::ClassMembers() {
    using B = kx::Bind<QzListAddon>;
    // Built once, on the first call, and shared by all instances. The entries are bound to the
    // same setters that C++ callers use, so the design mode check on the popup captions holds for
    // automation too.
    static const kx::MemberTable table{
        UserControlMembers(),
        {
            B::Prop("Columns", &QzListAddon::Columns, &QzListAddon::SetColumns)
                .Params(" As LColumns")
                .Help("The column model of the list."),
            B::Prop("PopupCaption", &QzListAddon::PopupCaption, &QzListAddon::SetPopupCaption)
                .Params(" As String")
                .Help("The caption of the header's popup item and of the field chooser; run mode only."),
            B::Prop("PopupOkButton", &QzListAddon::PopupOkButton, &QzListAddon::SetPopupOkButton)
                .Params(" As String")
                .Help("The caption of the field chooser's OK button; run mode only."),
            B::Prop("PopupCancelButton", &QzListAddon::PopupCancelButton, &QzListAddon::SetPopupCancelButton)
                .Params(" As String")
                .Help("The caption of the field chooser's Cancel button; run mode only."),
            B::BoolProp("PathFromReg", &QzListAddon::PathFromReg, &QzListAddon::SetPathFromReg)
                .Params(" As Boolean")
                .Help("IniFile names a registry value that holds the layout file's path."),
            B::Prop("ListName", &QzListAddon::ListName, &QzListAddon::SetListName)
                .Params(" As String")
                .Help("The name of the list view to attach to."),
            B::Prop("IniFile", &QzListAddon::IniFile, &QzListAddon::SetIniFile)
                .Params(" As String")
                .Help("The layout file, or the registry location of its path."),
            B::BoolProp("PopupResetItem", &QzListAddon::PopupResetItem, &QzListAddon::SetPopupResetItem)
                .Params(" As Boolean")
                .Help("The header's popup menu offers \"Reset Columns\": the list's designed columns back."),
            B::BoolProp("PopupColumnItems", &QzListAddon::PopupColumnItems, &QzListAddon::SetPopupColumnItems)
                .Params(" As Boolean")
                .Help("The header's popup menu lists the columns, each shown or hidden by choosing it."),
            B::Get("MyParent", &QzListAddon::MyParent)
                .Params(" As Variant")
                .Help("The form or control that holds the add-on."),
            B::Method("MyParentControls",
                      [](QzListAddon& self, kx::Args a) -> kx::Variant {
                          // The argument count is checked before a[0] is touched.
                          kx::detail::ExpectArgs(a, 1);
                          int32_t index = a[0].ToLong();
                          kx::Variant result(self.MyParentControls(index));
                          // Writes the index back into the caller's argument, where it is now a
                          // Long whatever type was passed in.
                          a[0] = kx::Variant(index);
                          return result;
                      })
                .Params("(i As Long) As Object")
                .Help("A control of the add-on's parent, counted from 0."),
            B::Method("MyParentControlsCount", &QzListAddon::MyParentControlsCount)
                .Params("() As Long")
                .Help("The number of the parent's controls."),
            B::Method("IsKxControlInRunMode",
                      [](QzListAddon& self) { return kx::Variant::Boolean(self.IsKxControlInRunMode()); })
                .Params("() As Boolean")
                .Help("Whether the add-on behaves as at run time."),
            B::Method("BuildColumnsfromList", &QzListAddon::BuildColumnsfromList)
                .Params("()")
                .Help("Builds the column model anew from the list's column headers."),
            B::Method("KillMe", &QzListAddon::KillMe).Params("()").Help("Saves the layout and releases everything."),
            B::Method("FollowColumnHeaders", &QzListAddon::FollowColumnHeaders)
                .Params("()")
                .Help("The list's column headers changed: the columns follow them by key and are applied."),
            B::Method("HasStoredLayout",
                      [](QzListAddon& self) {
                          return kx::Variant::Boolean(kx::ToVBool(self.HasStoredLayout()));
                      })
                .Params("() As Boolean")
                .Help("Whether the last load found a layout stored under the key."),
            // Settings added later come last: the members before them keep their places.
            B::BoolProp("ChooserSearch", &QzListAddon::ChooserSearch, &QzListAddon::SetChooserSearch)
                .Params(" As Boolean")
                .Help("The field chooser has a search box that narrows its list to the matching columns."),
            B::Prop("AlwaysShown", &QzListAddon::AlwaysShown, &QzListAddon::SetAlwaysShown)
                .Params(" As String")
                .Help("Keys of the columns the user can never hide, separated by semicolons."),
            B::BoolProp("PopupSizeItems", &QzListAddon::PopupSizeItems, &QzListAddon::SetPopupSizeItems)
                .Params(" As Boolean")
                .Help("The header's popup menu sizes the column, or every shown column, to fit its texts."),
            B::BoolProp("PopupStaysOpen", &QzListAddon::PopupStaysOpen, &QzListAddon::SetPopupStaysOpen)
                .Params(" As Boolean")
                .Help("The header's popup menu stays open while the user shows and hides columns in it."),
        }};
    return table;
}

} // namespace kolvex
