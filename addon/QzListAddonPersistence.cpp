// The add-on's stored properties, loading and saving its layout, and its end.

#include "addon/QzListAddon.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "addon/FollowList.h"
#include "model/GetPathFromReg.h"
#include "model/IniBrowser.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>
#include <kolvex/automation/Variant.h>
#include <kolvex/forms/ErrorReporter.h>
#include <kolvex/forms/Form.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/registry/RegistryTypes.h>

namespace kolvex {

namespace {

// What applying a layout changes of a header.
struct HeaderState {
    std::shared_ptr<kx::listview::ColumnHeader> oHeader;
    float fWidth = 0.0f;
    int16_t nPosition = 0;
    std::string sText;
};

std::vector<HeaderState> HeadersOf(kx::listview::ListView& p_oList) {
    std::vector<HeaderState> states;
    for (const std::shared_ptr<kx::listview::ColumnHeader>& header : *p_oList.ColumnHeaders()) {
        states.push_back({header, header->Width(), header->Position(), header->Text()});
    }
    return states;
}

// Places are given from the first to the last, so each move leaves the ones before it alone.
void PutBack(std::vector<HeaderState> p_aStates) {
    std::stable_sort(p_aStates.begin(), p_aStates.end(),
                     [](const HeaderState& p_a, const HeaderState& p_b) { return p_a.nPosition < p_b.nPosition; });
    for (const HeaderState& state : p_aStates) {
        state.oHeader->SetWidth(state.fWidth);
        state.oHeader->SetText(state.sText);
        state.oHeader->SetPosition(state.nPosition);
    }
}

// What the user is told of a stored layout the list could not take whole, in one shape: what
// happened, its cause, what was done ("The column layout saved in TestFile.dat under key 1
// could not be used (CAUSE). The list shows its designed columns; ..."). Reported once, from
// "QzListAddon1 on frmMain", with the error's number and source.
void ReportStoredLayout(const QzListAddon& p_oAddon, const kx::AutomationError& p_oError,
                        const std::string& p_sHappened, const std::string& p_sCause, const std::string& p_sDone) {
    const std::string file = p_oAddon.PathFromReg() != kx::vbFalse
                                 ? "the file that the registry value " + p_oAddon.IniFile() + " names"
                                 : p_oAddon.IniFile();
    const kx::forms::Form* form = p_oAddon.ParentForm();
    kx::forms::ReportError(p_oAddon.Name() + (form != nullptr ? " on " + form->Name() : std::string()),
                           kx::AutomationError(p_oError.Number(), p_oError.Source(),
                                               "The column layout saved in " + file + " under key " +
                                                   std::to_string(p_oAddon.FileKey()) + " " + p_sHappened + " (" +
                                                   p_sCause + "). " + p_sDone));
}

// A layout that could not be read or applied: the list's own columns serve, and the file
// keeps it (no save replaces it until the user changes the columns).
void ReportUnusableLayout(const QzListAddon& p_oAddon, const kx::AutomationError& p_oError) {
    ReportStoredLayout(p_oAddon, p_oError, "could not be used", p_oError.Description(),
                       "The list shows its designed columns; the file keeps that layout until the columns "
                       "are changed.");
}

// A layout that hides every column the list has leaves no header to right-click: its first
// column (the lowest Index) is shown. Answers that column, or none when the layout shows a
// column already.
std::shared_ptr<LColumn> ShowFirstWhenAllHidden(LColumns& p_oColumns, int32_t p_nHeaderCount) {
    std::shared_ptr<LColumn> first;
    for (const std::shared_ptr<LColumn>& col : p_oColumns) {
        if (col->Index() < 1 || col->Index() > p_nHeaderCount) {
            continue;
        }
        if (col->Visible() != kx::vbFalse) {
            return nullptr;
        }
        if (!first || col->Index() < first->Index()) {
            first = col;
        }
    }
    if (first) {
        first->SetVisible(kx::vbTrue);
        first->SetPosition(1);
    }
    return first;
}

// Two failures alike: the same error about the same file.
std::string FailureKey(const kx::AutomationError& p_oError) {
    return std::to_string(p_oError.Number()) + ":" + p_oError.Description();
}

constexpr const char* kSource = "QzListAddon";

// The command that sets a registry location's value, as the registry tool takes it:
// kolvex-reg add "HKEY_CURRENT_USER\Software\KolvexOrders" /v LayoutFile /d FILE
std::string SetValueCommand(const std::string& p_sLocation) {
    const size_t last = p_sLocation.rfind('\\');
    const std::string key = p_sLocation.substr(0, last);
    const std::string name = p_sLocation.substr(last + 1);
    const std::string quoted = name.find(' ') != std::string::npos ? "\"" + name + "\"" : name;
    return "kolvex-reg add \"" + key + "\" " + (name.empty() ? std::string("/ve") : "/v " + quoted) + " /d FILE";
}

// Why the add-on has no layout file although its registry location should name one, in the
// user's words, and how to mend it; none when it has one, or when no location is set at all
// (a form without a layout file keeps no layout, and says nothing).
struct NoFile {
    std::string sWhy, sMend;
};
std::optional<NoFile> NoFileFromRegistry(const QzListAddon& p_oAddon) {
    const std::string& location = p_oAddon.IniFile();
    if (p_oAddon.PathFromReg() == kx::vbFalse || location.empty() || !GetPathFromReg(location).empty()) {
        return std::nullopt;
    }
    const size_t first = location.find('\\');
    const std::string root = kx::text::ToUpper(location.substr(0, first));
    const bool known = std::any_of(std::begin(kx::registry::kPredefinedRoots), std::end(kx::registry::kPredefinedRoots),
                                   [&root](const auto& p_r) { return root == p_r.sName; });
    if (first == std::string::npos || !known) {
        return NoFile{"\"" + location + "\", which should name the layout file's registry value, is no registry location",
                      "A registry location is ROOT\\key path\\value name, with a full root name such as "
                      "HKEY_CURRENT_USER."};
    }
    return NoFile{"the registry value " + location + ", which names the layout file, does not exist or holds no path",
                  "Set it with: " + SetValueCommand(location)};
}

// "The column layout under key 1 "
std::string LayoutUnderKey(const QzListAddon& p_oAddon) {
    return std::string("The column layout") +
           (p_oAddon.FileKey() > 0 ? " under key " + std::to_string(p_oAddon.FileKey()) : std::string());
}

// A save's failure as the user reads it: that the layout was not saved, where and why, once.
kx::AutomationError NotSaved(const QzListAddon& p_oAddon, const kx::AutomationError& p_oError) {
    std::string text = LayoutUnderKey(p_oAddon) + " was not saved: " + p_oError.Description();
    const std::string file =
        p_oAddon.PathFromReg() != kx::vbFalse ? GetPathFromReg(p_oAddon.IniFile()) : p_oAddon.IniFile();
    if (!file.empty() && p_oError.Description().find(file) == std::string::npos) {
        text += " (the layout file " + file + ")";
    }
    return {p_oError.Number(), p_oError.Source(), text};
}

} // namespace

void QzListAddon::ReadProperties(kx::container::PropertyBag& p_oBag) {
    // Through the setter, so that another file resets the key and the change is signalled.
    SetIniFile(p_oBag.ReadProperty("IniFile", std::string()).ToString());
    m_sListName = p_oBag.ReadProperty("ListName", std::string()).ToString();
    // After the IniFile setter, overriding its reset. A store without it reads 0, for which
    // the next save assigns a fresh key.
    m_nFileKey = p_oBag.ReadProperty("FileKey").ToLong();
    m_bPathFromReg = p_oBag.ReadProperty("PathFromReg", false).ToBool();
    m_bPopupResetItem = kx::ToVBool(p_oBag.ReadProperty("PopupResetItem", false).ToBool() != kx::vbFalse);
    m_bPopupColumnItems = kx::ToVBool(p_oBag.ReadProperty("PopupColumnItems", false).ToBool() != kx::vbFalse);
    m_bChooserSearch = kx::ToVBool(p_oBag.ReadProperty("ChooserSearch", false).ToBool() != kx::vbFalse);
    m_sAlwaysShown = p_oBag.ReadProperty("AlwaysShown", std::string()).ToString();
    m_bPopupSizeItems = kx::ToVBool(p_oBag.ReadProperty("PopupSizeItems", false).ToBool() != kx::vbFalse);
    m_bPopupStaysOpen = kx::ToVBool(p_oBag.ReadProperty("PopupStaysOpen", false).ToBool() != kx::vbFalse);
    if (!m_oList) {
        FindListView();
    }
    if (IsKxControlInRunMode() != kx::vbFalse) {
        if (m_oCatcher) {
            m_oCatcher->SetEventSink(nullptr);
        }
        m_oCatcher = std::make_shared<ColClickCatcher>();
        m_oCatcher->SetEventSink(this);
        m_oCatcher->SetListContrl(m_oList); // also without a list: it then hooks nothing
    }
    const bool loaded = !m_oColumns;
    if (loaded) {
        LoadColumns();
    }
    if (!loaded || !m_oList) {
        ApplyColumnsToList();
        return;
    }
    // A stored layout the list refuses in part (a negative width, say, which the Columns page
    // accepts) is applied in the rest: each refused value is skipped, the column keeping
    // the list's own, and reported once. Should applying fail otherwise, the form is not
    // lost either: the list is put back as it was and its own columns serve, while the file
    // keeps the stored layout.
    if (const std::shared_ptr<LColumn> shown = ShowFirstWhenAllHidden(*m_oColumns, m_oList->ColumnHeaders()->Count())) {
        if (shown->Width() == 0) {
            shown->SetWidth(DesignedWidthOf(*shown));
        }
        ReportStoredLayout(*this, kx::RunTimeError(kx::rteInvalidPropertyValue), "could be used only in part",
                           "it hides every column",
                           "The list shows its first column, \"" + shown->Text() +
                               "\"; closing the form saves the layout as shown.");
    }
    const std::vector<HeaderState> before = HeadersOf(*m_oList);
    std::string refused;
    try {
        refused = ApplyAcceptedColumns();
    } catch (const kx::AutomationError& e) {
        ReportUnusableLayout(*this, e);
        PutBack(before);
        BuildColumnsfromList();
        ApplyColumnsToList();
        m_bKeepStored = true;
        return;
    }
    if (!refused.empty()) {
        ReportStoredLayout(*this, kx::RunTimeError(kx::rteInvalidPropertyValue), "could be used only in part",
                           refused,
                           "The list shows the rest of it, with its own values for those; closing the form "
                           "saves the layout as shown.");
    }
}

void QzListAddon::LoadColumns() {
    IniBrowser ini;
    bool unread = false;
    if (IsKxControlInRunMode() != kx::vbFalse) {
        // A registry value not set yet would read as no layout, and its saves store nothing:
        // the user hears it once here, and once again from the save that cannot be made.
        if (const std::optional<NoFile> none = NoFileFromRegistry(*this)) {
            const kx::forms::Form* form = ParentForm();
            kx::forms::ReportError(Name() + (form != nullptr ? " on " + form->Name() : std::string()),
                                   kx::RunTimeError(kx::rtePathNotFound,
                                                    LayoutUnderKey(*this) + " was not loaded: " + none->sWhy +
                                                        ", so the list shows its designed columns and nothing is "
                                                        "saved. " + none->sMend,
                                                    kSource));
        }
        try {
            m_oColumns = ini.LoadInfo(m_sIniFile, m_nFileKey, m_bPathFromReg != kx::vbFalse);
        } catch (const kx::AutomationError& e) {
            // A layout file that cannot be read (damaged, or refused) must not cost the user
            // the form or the list: it is reported once and the list's own columns serve.
            // Nor may the layout be lost: no save replaces it until the user changes the
            // layout (the file may be mended meanwhile).
            ReportUnusableLayout(*this, e);
            m_oColumns.reset();
            unread = true;
        }
    }
    // A layout that reads back empty (a save that failed half-way left its directory entry)
    // would leave nothing to manage: the list's own columns serve, as without a layout.
    m_bHasStoredLayout = unread || (m_oColumns && m_oColumns->Count() > 0);
    if (!m_oColumns || m_oColumns->Count() == 0) {
        BuildColumnsfromList();
        m_bKeepStored = unread;
        return;
    }
    FollowAndTakeCaptions();
}

void QzListAddon::FollowAndTakeCaptions() {
    if (!m_oList || !m_oColumns) {
        return;
    }
    // A list whose columns changed since the layout was saved: the layout follows it by key.
    const HeaderFollowing followed = FollowList(m_oColumns, *m_oList);
    // The captions always come from the list; the first column it lacks ends the refresh,
    // but for a column the list no longer has, which waits for its return.
    const auto& headers = m_oList->ColumnHeaders();
    for (const std::shared_ptr<LColumn>& col : *m_oColumns) {
        if (followed.IsGone(*col)) {
            continue;
        }
        if (col->Index() < 1 || col->Index() > headers->Count()) {
            return;
        }
        col->SetText(headers->Item(col->Index())->Text());
    }
}

void QzListAddon::FollowColumnHeaders() {
    if (m_bKilled != kx::vbFalse || !m_oList) {
        return;
    }
    if (!m_oColumns) {
        BuildColumnsfromList();
    } else {
        FollowAndTakeCaptions();
    }
    ApplyColumnsToList();
}

void QzListAddon::SaveColumns() {
    IniBrowser ini;
    if (m_oColumns && !m_bKeepStored) {
        try {
            // Saving would store nothing and answer key 0: a failure, not a silent success.
            if (const std::optional<NoFile> none = NoFileFromRegistry(*this)) {
                throw kx::AutomationError(kx::rtePathNotFound, kSource,
                                          LayoutUnderKey(*this) + " was not saved: " + none->sWhy + ". " +
                                              none->sMend);
            }
            m_nFileKey = ini.SaveInfo(m_sIniFile, m_nFileKey, m_oColumns, m_bPathFromReg != kx::vbFalse);
        } catch (const kx::AutomationError& e) {
            const kx::AutomationError said =
                e.Description().rfind(LayoutUnderKey(*this), 0) == 0 ? e : NotSaved(*this, e);
            m_sLastSaveFailure = FailureKey(said);
            throw said;
        }
        m_sLastSaveFailure.clear();
        PropertyChanged("FileKey");
    }
}

void QzListAddon::WriteProperties(kx::container::PropertyBag& p_oBag) {
    // The file first, so that the key stored below is the one just used.
    SaveColumns();
    p_oBag.WriteProperty("ListName", m_sListName);
    p_oBag.WriteProperty("IniFile", m_sIniFile);
    p_oBag.WriteProperty("FileKey", m_nFileKey);
    p_oBag.WriteProperty("PathFromReg", kx::Variant::Boolean(m_bPathFromReg));
    // Stored only when on, so that a form that never set them is stored as it was.
    p_oBag.WriteProperty("PopupResetItem", kx::Variant::Boolean(m_bPopupResetItem), kx::Variant::Boolean(kx::vbFalse));
    p_oBag.WriteProperty("PopupColumnItems", kx::Variant::Boolean(m_bPopupColumnItems),
                         kx::Variant::Boolean(kx::vbFalse));
    p_oBag.WriteProperty("ChooserSearch", kx::Variant::Boolean(m_bChooserSearch), kx::Variant::Boolean(kx::vbFalse));
    p_oBag.WriteProperty("AlwaysShown", m_sAlwaysShown, std::string());
    p_oBag.WriteProperty("PopupSizeItems", kx::Variant::Boolean(m_bPopupSizeItems), kx::Variant::Boolean(kx::vbFalse));
    p_oBag.WriteProperty("PopupStaysOpen", kx::Variant::Boolean(m_bPopupStaysOpen), kx::Variant::Boolean(kx::vbFalse));
    if (m_oCatcher) {
        m_oCatcher->DetachMessages();
        m_oList.reset();
    }
}

void QzListAddon::KillMe() {
    if (m_bKilled != kx::vbFalse) {
        return;
    }
    SaveColumns();
    if (m_oCatcher) {
        m_oCatcher->SetEventSink(nullptr);
        m_oCatcher.reset(); // its end unhooks the list
    }
    m_oList.reset();
    m_oColumns.reset();
    if (m_frmPopup) {
        m_frmPopup->SetEventSink(nullptr);
        m_frmPopup.reset();
    }
    m_bKilled = kx::vbTrue;
}

void QzListAddon::Terminate() {
    // A save that failed and was reported (the container's store, the field chooser's OK)
    // fails here again for the same cause: one failure, one report.
    const std::string before = m_sLastSaveFailure;
    try {
        KillMe();
    } catch (const kx::AutomationError& e) {
        if (before.empty() || FailureKey(e) != before) {
            throw;
        }
    }
}

} // namespace kolvex
