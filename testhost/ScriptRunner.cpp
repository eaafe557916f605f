/*
 * Carries out a script's actions one at a time on the running forms. RunNext takes the next
 * action, and Do finds its method in a table, works out the active window where the action needs
 * one, and calls the method. The methods look controls, entries and headers up by name or caption,
 * refuse what a user could not do, and pass the input itself on to m_pHands; the dumps write to
 * the output stream instead. Refusals are thrown as exceptions, which RunNext turns into the one
 * failure that Fail reports. Nothing runs until both m_pMain and m_pHands are set.
 */
#include "testhost/ScriptRunner.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/Object.h>
#include <kolvex/listview/ColumnHeader.h>
#include <kolvex/listview/ColumnHeaders.h>
#include <kolvex/listview/ListItem.h>
#include <kolvex/listview/ListItems.h>

namespace kolvex {

using kx::forms::Form;
using kx::listview::ColumnHeader;
using kx::listview::ListView;

namespace {

constexpr double kTwipsPerPixel = 15.0;

// Rounds to the nearest pixel, so a width can be above 0 in twips and still be 0 here: 7 twips
// give 0 pixels, 8 give 1. The tests for a hidden header rely on this and not on the twips.
int32_t Pixels(float p_fTwips) {
    return static_cast<int32_t>(std::lround(p_fTwips / kTwipsPerPixel));
}

// Never returns, so callers go on after it as if the condition had been met. The message reaches
// the user through the catch in RunNext.
[[noreturn]] void Cannot(const std::string& p_sWhy) {
    throw std::runtime_error(p_sWhy);
}

// One line of output: tabs and line breaks inside a field would break the format.
std::string Field(const std::string& p_s) {
    std::string out;
    for (char c : p_s) {
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Quoted(const std::string& p_s) {
    return "\"" + p_s + "\"";
}

// A file dialog opens only an existing file; it answers the whole path.
std::string ExistingFile(const std::string& p_sPath) {
    // The error code forms keep a bad path from throwing a filesystem error, so the script gets
    // the message below instead. A directory is refused too, as only a regular file passes.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(p_sPath, ec).lexically_normal();
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        Cannot("there is no file " + Quoted(p_sPath) + " to pick");
    }
    return path.string();
}

} // namespace

std::string MessageOf(const std::exception& p_oError) {
    // An AutomationError carries a number besides its description, and both are shown; any other
    // exception gives just its what() text.
    if (const auto* e = dynamic_cast<const kx::AutomationError*>(&p_oError)) {
        return e->Description() + " (error " + std::to_string(e->Number()) + ")";
    }
    return p_oError.what();
}

std::string DialogText(const Form& p_frm) {
    return "the dialog " + p_frm.Name() + " (" + Quoted(p_frm.Caption()) + ")";
}

// Lists the captions the menu does hold, so that a mistyped one can be corrected from the message:
// it holds "A", "B", or it holds nothing for an empty list.
std::string NoMenuItemText(const std::string& p_sCaption, const std::vector<std::string>& p_aCaptions) {
    std::string s = "the popup menu has no item " + Quoted(p_sCaption) + "; it holds";
    for (size_t i = 0; i < p_aCaptions.size(); ++i) {
        s += (i == 0 ? " " : ", ") + Quoted(p_aCaptions[i]);
    }
    return p_aCaptions.empty() ? s + " nothing" : s;
}

// The two streams are used for as long as the runner lives, so they must outlive it.
ScriptRunner::ScriptRunner(std::vector<ScriptAction> p_aActions, bool p_bDesign, std::ostream& p_oOut,
                           std::ostream& p_oErr)
    : m_aActions(std::move(p_aActions)), m_bDesign(p_bDesign), m_oOut(p_oOut), m_oErr(p_oErr) {}

void ScriptRunner::RunNext() {
    if (!HasNext() || m_pMain == nullptr || m_pHands == nullptr) {
        return;
    }
    // The position moves on before the action runs. An action can open a menu or a dialog with its
    // own event loop, and a RunNext called from that loop must find the following action, not this
    // one again.
    const ScriptAction& a = m_aActions[m_nNext++];
    // Fail names this line, so it is set before anything can throw.
    m_nLine = a.nLine;
    try {
        Do(a);
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
    }
    // Flushed after each action, so that a reader of the output sees its result before the next
    // action starts.
    m_oOut.flush();
}

void ScriptRunner::Fail(const std::string& p_sWhy) {
    if (m_bFailed) {
        return; // the first failure is the one that counts
    }
    m_bFailed = true;
    // What the script has printed so far goes out before the error text, which keeps the two
    // streams in order when both end up in one place.
    m_oOut.flush();
    m_oErr << "harnix: error: script line " << m_nLine << ": " << p_sWhy << '\n';
    m_oErr.flush();
}

void ScriptRunner::PrintMsgBox(const std::string& p_sTitle, const std::string& p_sText) {
    m_oOut << "msgbox\t" << Field(p_sTitle) << '\t' << Field(p_sText) << '\n';
    m_oOut.flush();
}

// The first list view among the main form's controls, or null; a modal window on top makes no
// difference to it.
std::shared_ptr<ListView> ScriptRunner::MainList() const {
    for (const auto& c : m_pMain->Controls()) {
        if (auto lv = std::dynamic_pointer_cast<ListView>(c)) {
            return lv;
        }
    }
    return {};
}

// The first user control on the main form that has property pages, or null. A user control without
// pages is passed over, since properties would have nothing to open for it.
std::shared_ptr<kx::container::UserControl> ScriptRunner::AddOn() const {
    for (const auto& c : m_pMain->Controls()) {
        auto uc = std::dynamic_pointer_cast<kx::container::UserControl>(c);
        if (uc && !uc->PropertyPages().empty()) {
            return uc;
        }
    }
    return {};
}

// Picks the form in which control names are looked up. Without a modal window that is the main
// form; with a property sheet on top it is the page being shown, while pSheet keeps the sheet
// itself for its buttons, its tabs and closing.
ScriptRunner::Window ScriptRunner::Active() const {
    Window w;
    Form* top = m_pHands->TopModal();
    if (top == nullptr) {
        w.pForm = m_pMain;
        return w;
    }
    w.pForm = top;
    if (auto* sheet = dynamic_cast<kx::container::PropertySheet*>(top)) {
        w.pSheet = sheet;
        int32_t tab = sheet->Tabs()->SelectedTab();
        // SelectedTab counts from 1 and Pages from 0, so tab 2 is Pages()[1]. With no valid tab
        // selected, pForm stays the sheet.
        if (tab >= 1 && tab <= static_cast<int32_t>(sheet->Pages().size())) {
            w.pForm = sheet->Pages()[static_cast<size_t>(tab - 1)].get();
        }
    }
    return w;
}

// Never answers null: an unknown name throws. On a property sheet the OK, Cancel and Apply buttons
// are tried first, so they win over a control of the same name on the page.
std::shared_ptr<kx::forms::Control> ScriptRunner::FindControl(const Window& p_oWindow,
                                                              const std::string& p_sName) const {
    if (p_oWindow.pSheet != nullptr) {
        for (const auto& bt : {p_oWindow.pSheet->OkButton(), p_oWindow.pSheet->CancelButton(),
                               p_oWindow.pSheet->ApplyButton()}) {
            // The sheet's buttons answer to their caption as well as their name; controls on a
            // form answer to their name only.
            if (bt && (bt->Caption() == p_sName || bt->Name() == p_sName)) {
                return bt;
            }
        }
    }
    for (const auto& c : p_oWindow.pForm->Controls()) {
        if (c->Name() == p_sName) {
            return c;
        }
    }
    Cannot("there is no control " + p_sName + " on " + p_oWindow.pForm->Name());
}

// FindControl has already refused an unknown name, so a null after the cast means that the control
// exists but is of another kind.
template <class T>
std::shared_ptr<T> ScriptRunner::ControlAs(const Window& p_oWindow, const std::string& p_sName,
                                           const char* p_sKind) const {
    auto c = std::dynamic_pointer_cast<T>(FindControl(p_oWindow, p_sName));
    if (!c) {
        Cannot(p_sName + " on " + p_oWindow.pForm->Name() + " is not a " + p_sKind);
    }
    return c;
}

// Answers the entry's own Index, which the hands take. The text must match exactly, and of several
// entries with the same text the first one counts.
int32_t ScriptRunner::ItemByCaption(ListView& p_lv, const std::string& p_sCaption) const {
    for (const auto& it : *p_lv.ListItems()) {
        if (it->Text() == p_sCaption) {
            return it->Index();
        }
    }
    Cannot(p_lv.Name() + " has no entry " + Quoted(p_sCaption));
}

// Each action, and whether it acts on the active window: those do not run while a popup menu
// or a file dialog is open, which only their own actions answer. A new action is one entry.
struct ScriptRunner::ActionEntry {
    EAction eAction;
    bool bOnWindow;
    void (ScriptRunner::*pDo)(const ScriptAction&, const Window&);
};

const ScriptRunner::ActionEntry* ScriptRunner::FindAction(EAction p_eAction) {
    // Some entries share a method: menu and menu-dismiss, the two file actions, tick and untick,
    // and the four header actions. Those methods read eAction again to tell them apart.
    static constexpr ActionEntry kActions[] = {
        {EAction::eaDump, false, &ScriptRunner::DoDump},
        {EAction::eaDumpModel, false, &ScriptRunner::DoDumpModel},
        {EAction::eaScreenshot, false, &ScriptRunner::DoScreenshot},
        {EAction::eaDumpWindow, false, &ScriptRunner::DoDumpWindow},
        {EAction::eaMenu, false, &ScriptRunner::DoMenu},
        {EAction::eaMenuDismiss, false, &ScriptRunner::DoMenu},
        {EAction::eaFile, false, &ScriptRunner::DoFile},
        {EAction::eaFileCancel, false, &ScriptRunner::DoFile},
        {EAction::eaHeaderRightClick, true, &ScriptRunner::Header},
        {EAction::eaHeaderLeftDown, true, &ScriptRunner::Header},
        {EAction::eaHeaderResize, true, &ScriptRunner::Header},
        {EAction::eaHeaderDrag, true, &ScriptRunner::Header},
        {EAction::eaTick, true, &ScriptRunner::DoTick},
        {EAction::eaUntick, true, &ScriptRunner::DoTick},
        {EAction::eaSelect, true, &ScriptRunner::DoSelect},
        {EAction::eaClick, true, &ScriptRunner::DoClick},
        {EAction::eaType, true, &ScriptRunner::DoType},
        {EAction::eaKey, true, &ScriptRunner::DoKey},
        {EAction::eaPress, true, &ScriptRunner::DoPress},
        {EAction::eaProperties, true, &ScriptRunner::DoProperties},
        {EAction::eaTab, true, &ScriptRunner::DoTab},
        {EAction::eaClose, true, &ScriptRunner::DoClose},
    };
    for (const ActionEntry& entry : kActions) {
        if (entry.eAction == p_eAction) {
            return &entry;
        }
    }
    return nullptr;
}

void ScriptRunner::Do(const ScriptAction& p_oAction) {
    const ActionEntry* entry = FindAction(p_oAction.eAction);
    if (entry == nullptr) {
        return;
    }
    // Stays as constructed for actions that do not act on the window, so their methods must not
    // use it. This is also why a dump or a screenshot can run while a menu or file dialog is open.
    Window w;
    if (entry->bOnWindow) {
        if (m_pHands->FileDialogOpen()) {
            Cannot("the file dialog is open: only file and file-cancel act on it");
        }
        if (m_pHands->MenuOpen()) {
            Cannot("a popup menu is open: only menu and menu-dismiss act on it");
        }
        // Worked out anew for every action, because the action before it may have opened or closed
        // a dialog or changed the page.
        w = Active();
    }
    (this->*entry->pDo)(p_oAction, w);
}

void ScriptRunner::DoDump(const ScriptAction&, const Window&) {
    Dump();
}

void ScriptRunner::DoDumpModel(const ScriptAction&, const Window&) {
    DumpModel();
}

void ScriptRunner::DoScreenshot(const ScriptAction& p_oAction, const Window&) {
    m_pHands->Screenshot(p_oAction.aArgs[0]);
}

void ScriptRunner::DoDumpWindow(const ScriptAction&, const Window&) {
    m_oOut << m_pHands->WindowPlace();
}

void ScriptRunner::DoMenu(const ScriptAction& p_oAction, const Window&) {
    if (!m_pHands->MenuOpen()) {
        Cannot("no popup menu is open");
    }
    if (p_oAction.eAction == EAction::eaMenu) {
        m_pHands->ChooseMenuItem(p_oAction.aArgs[0]);
    } else {
        m_pHands->DismissMenu();
    }
}

void ScriptRunner::DoFile(const ScriptAction& p_oAction, const Window&) {
    if (!m_pHands->FileDialogOpen()) {
        Cannot("no file dialog is open");
    }
    if (p_oAction.eAction == EAction::eaFileCancel) {
        m_pHands->CancelFile();
    } else {
        // The path is checked and made absolute first, so a missing file fails the script before
        // the dialog gets any input.
        m_pHands->PickFile(ExistingFile(p_oAction.aArgs[0]));
    }
}

void ScriptRunner::DoTick(const ScriptAction& p_oAction, const Window& p_oWindow) {
    const auto& args = p_oAction.aArgs;
    auto lv = ControlAs<ListView>(p_oWindow, args[0], "list view");
    int32_t item = ItemByCaption(*lv, args[1]);
    bool want = p_oAction.eAction == EAction::eaTick;
    if (lv->Checkboxes() == 0) {
        Cannot(lv->Name() + " has no check boxes");
    }
    // An entry already in the wanted state is an error and not a silent success, so a script whose
    // idea of the list is wrong stops here. Any Checked value other than 0 counts as ticked.
    if ((lv->ListItems()->Item(item)->Checked() != 0) == want) {
        Cannot(Quoted(args[1]) + " in " + lv->Name() + " is already " + (want ? "ticked" : "unticked"));
    }
    m_pHands->Tick(*lv, item, want);
}

void ScriptRunner::DoSelect(const ScriptAction& p_oAction, const Window& p_oWindow) {
    auto lv = ControlAs<ListView>(p_oWindow, p_oAction.aArgs[0], "list view");
    m_pHands->Select(*lv, ItemByCaption(*lv, p_oAction.aArgs[1]));
}

// Tries the three kinds in turn. An option button goes to Choose, the other two to their own
// Click.
void ScriptRunner::DoClick(const ScriptAction& p_oAction, const Window& p_oWindow) {
    auto c = FindControl(p_oWindow, p_oAction.aArgs[0]);
    if (auto bt = std::dynamic_pointer_cast<kx::forms::CommandButton>(c)) {
        m_pHands->Click(*bt);
    } else if (auto opt = std::dynamic_pointer_cast<kx::forms::OptionButton>(c)) {
        m_pHands->Choose(*opt);
    } else if (auto chk = std::dynamic_pointer_cast<kx::forms::CheckBox>(c)) {
        m_pHands->Click(*chk);
    } else {
        Cannot(p_oAction.aArgs[0] + " is not a command button, an option button or a check box");
    }
}

void ScriptRunner::DoType(const ScriptAction& p_oAction, const Window& p_oWindow) {
    const auto& args = p_oAction.aArgs;
    auto c = FindControl(p_oWindow, args[0]);
    if (auto txt = std::dynamic_pointer_cast<kx::forms::TextBox>(c)) {
        m_pHands->Type(*txt, args[1]);
    } else if (auto cmb = std::dynamic_pointer_cast<kx::forms::ComboBox>(c)) {
        // For a combo box the text is not typed: it must equal an entry of the list, and the first
        // such entry is picked by its position, counted from 0.
        for (int32_t i = 0; i < cmb->ListCount(); ++i) {
            if (cmb->List(i) == args[1]) {
                m_pHands->Pick(*cmb, i);
                return;
            }
        }
        Cannot(cmb->Name() + " has no entry " + Quoted(args[1]));
    } else {
        Cannot(args[0] + " is not a text box or a combo box");
    }
}

void ScriptRunner::DoKey(const ScriptAction& p_oAction, const Window& p_oWindow) {
    // ReadScript lets through any number from 0 to 2147483647. The range is checked before the
    // cast to 16 bits, which would otherwise turn 65601 into 65 and press a wrong key.
    if (p_oAction.nNumber < 1 || p_oAction.nNumber > 255) {
        Cannot("the key code must be 1 to 255");
    }
    m_pHands->Key(*FindControl(p_oWindow, p_oAction.aArgs[0]), static_cast<int16_t>(p_oAction.nNumber));
}

void ScriptRunner::DoPress(const ScriptAction& p_oAction, const Window& p_oWindow) {
    // The number comes from KeyByName and is 123 at most, so the cast loses nothing.
    m_pHands->PressKey(*FindControl(p_oWindow, p_oAction.aArgs[0]), static_cast<int16_t>(p_oAction.nNumber),
                       p_oAction.nShift);
}

void ScriptRunner::DoProperties(const ScriptAction&, const Window& p_oWindow) {
    if (!m_bDesign) {
        Cannot("properties works in design mode only (harnix --design)");
    }
    // With any modal window on top, pForm is that window or one of its pages, so this also refuses
    // a second property sheet while one is open.
    if (p_oWindow.pForm != m_pMain) {
        Cannot("a dialog is open");
    }
    if (!AddOn()) {
        Cannot("the form has no control with property pages");
    }
    m_pHands->OpenProperties();
}

void ScriptRunner::DoTab(const ScriptAction& p_oAction, const Window& p_oWindow) {
    if (p_oWindow.pSheet == nullptr) {
        Cannot("no property sheet is open");
    }
    const auto& pages = p_oWindow.pSheet->Pages();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i]->Caption() == p_oAction.aArgs[0]) {
            // The loop counts from 0 but tabs count from 1, the same step that Active takes in the
            // other direction.
            m_pHands->SelectTab(*p_oWindow.pSheet, static_cast<int32_t>(i + 1));
            return;
        }
    }
    Cannot("the property sheet has no page " + Quoted(p_oAction.aArgs[0]));
}

void ScriptRunner::DoClose(const ScriptAction&, const Window& p_oWindow) {
    // On a property sheet pForm is usually the page shown, and closing must go to the sheet that
    // holds it.
    m_pHands->Close(p_oWindow.pSheet != nullptr ? *p_oWindow.pSheet : *p_oWindow.pForm);
}

// Serves all four header actions. It finds the list view and the header, then deals with resize
// first, because a column of width 0 may still be widened by its divider, while the other three
// need a header the pointer can reach.
void ScriptRunner::Header(const ScriptAction& p_oAction, const Window& p_oWindow) {
    std::shared_ptr<ListView> lv;
    for (const auto& c : p_oWindow.pForm->Controls()) {
        lv = std::dynamic_pointer_cast<ListView>(c);
        if (lv && lv->View() == kx::listview::lvwReport) {
            break;
        }
        // Clears a list view that is not in report view, so that after the loop a non-null lv
        // always means one with a header to act on.
        lv.reset();
    }
    if (!lv) {
        Cannot(p_oWindow.pForm->Name() + " shows no list view header");
    }
    const std::string& caption = p_oAction.aArgs[0];
    std::shared_ptr<ColumnHeader> h;
    // The first header with this text counts. Headers of width 0 are found as well and are judged
    // further down.
    for (const auto& each : *lv->ColumnHeaders()) {
        if (each->Text() == caption) {
            h = each;
            break;
        }
    }
    if (!h) {
        Cannot(lv->Name() + " has no header " + Quoted(caption));
    }
    // The array counts from 0 and Position from 1. So order[from] is the header just right of h:
    // for a header at position 2 it is order[2], the third one.
    auto order = lv->ColumnHeaders()->InDisplayOrder();
    const auto n = static_cast<int32_t>(order.size());
    const int32_t from = h->Position();
    if (p_oAction.eAction == EAction::eaHeaderResize) {
        if (Pixels(h->Width()) == 0) {
            // A divider of width 0 lies under the next one's left edge: only the last of
            // them there can be taken, and none at the right end.
            if (from == n || Pixels(order[static_cast<size_t>(from)]->Width()) == 0) {
                Cannot("the divider of " + Quoted(caption) + " lies under another one and cannot be grabbed");
            }
        }
        // The script gives the width in twips and the hands take pixels: 1000 twips become 67.
        const auto px = static_cast<int32_t>(std::lround(p_oAction.nNumber / kTwipsPerPixel));
        m_pHands->ResizeHeader(*lv, h->Index(), px);
        return;
    }
    // Comes after the resize branch on purpose, as that one has its own rule for width 0.
    if (Pixels(h->Width()) == 0) {
        Cannot("the header " + Quoted(caption) + " has width 0: a user cannot reach it");
    }
    switch (p_oAction.eAction) {
    case EAction::eaHeaderRightClick:
        m_pHands->RightClickHeader(*lv, h->Index());
        return;
    case EAction::eaHeaderLeftDown:
        m_pHands->LeftDownHeader(*lv, h->Index());
        return;
    default:
        break;
    }
    int32_t target = p_oAction.nNumber;
    // Checked before the loop below, which reads order[target - 1] and needs target to be at least
    // 1.
    if (target < 1 || target > n) {
        Cannot("position " + std::to_string(target) + " is not 1 to " + std::to_string(n));
    }
    // A section of width 0 cannot be hit: the pointer is over the next one shown.
    while (target <= n && Pixels(order[static_cast<size_t>(target - 1)]->Width()) == 0) {
        // With positions 2 and 3 at width 0, a drag to 2 ends up over the header at position 4.
        ++target;
    }
    // The message gives the number from the script, since target has been moved past the end by
    // now.
    if (target > n) {
        Cannot("no header is shown at or after position " + std::to_string(p_oAction.nNumber));
    }
    // Let go over a header's left half: it goes in front of that header.
    int32_t to = target == from ? from : target < from ? target : target - 1;
    // The hands get the Index of the header under the pointer, not its position. Taking the
    // dragged header out moves the later ones down by one: from 2 over 4 gives new position 3,
    // from 4 over 2 gives 2, and from 1 over 2 gives 1, so nothing moves.
    m_pHands->DragHeader(*lv, h->Index(), order[static_cast<size_t>(target - 1)]->Index(),
                         static_cast<int16_t>(to));
}

// Writes one line for each header in the order of the collection, with the display position as the
// last field, so a reordered header changes that field. Widths are in twips, rounded to whole
// numbers. A form without a list view gives just the end line.
void ScriptRunner::Dump() const {
    auto lv = MainList();
    if (lv) {
        for (const auto& h : *lv->ColumnHeaders()) {
            m_oOut << h->Index() << '\t' << Field(h->Key()) << '\t' << Field(h->Text()) << '\t'
                   << std::lround(h->Width()) << '\t' << h->Position() << '\n';
        }
    }
    m_oOut << "end\n";
}

// Reads the add-on's columns by property name through automation, so it needs no type of the
// add-on. A property that cannot be read throws and fails the script like any other refusal.
void ScriptRunner::DumpModel() const {
    auto addOn = AddOn();
    kx::ObjectRef columns;
    if (addOn) {
        columns = kx::GetProperty(addOn, "Columns").ToObject();
    }
    // Covers both a form without an add-on and an add-on whose Columns holds no object. An empty
    // collection prints just the end line, so the two cases can be told apart.
    if (!columns) {
        m_oOut << "none\nend\n";
        return;
    }
    int32_t count = kx::GetProperty(columns, "Count").ToLong();
    // Item is called with 1 up to Count, both included.
    for (int32_t i = 1; i <= count; ++i) {
        kx::ObjectRef c = kx::CallMethod(columns, "Item", {kx::Variant(i)}).ToObject();
        // Key and Text go through Field, because a tab or line break in them would shift the
        // fields after them. Width is printed as its own text and not rounded as in Dump.
        m_oOut << Field(kx::GetProperty(c, "Key").ToString()) << '\t'
               << Field(kx::GetProperty(c, "Text").ToString()) << '\t' << kx::GetProperty(c, "Index").ToLong()
               << '\t' << kx::GetProperty(c, "Width").ToString() << '\t'
               << kx::GetProperty(c, "Visible").ToLong() << '\t' << kx::GetProperty(c, "Position").ToLong()
               << '\n';
    }
    m_oOut << "end\n";
}

} // namespace kolvex
