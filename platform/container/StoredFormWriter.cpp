/*
 * Builds the document a form would be stored as and writes it to its file. It starts from a copy
 * of the loaded document and replaces only values that differ from those recorded at loading, so
 * untouched parts keep their text when the old text is rewritten. The copy in memory is replaced
 * only after the file has been written.
 */
#include <kolvex/container/StoredForm.h>

#include <cmath>
#include <utility>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/PropertyBag.h>
#include <kolvex/container/internal/AtomicFile.h>
#include <kolvex/container/internal/JsonText.h>
#include <kolvex/container/internal/StoredDocument.h>
#include <kolvex/container/internal/StoredFormValues.h>
#include <kolvex/forms/ErrorReporter.h>
#include <kolvex/forms/Frame.h>
#include <kolvex/listview/ListView.h>

// The writer: the form as it stands now, its settings keeping their text where unchanged.
namespace kx::container {

using nlohmann::json;

namespace {
// Position and Icon are written for all headers or for none, since the reader accepts positions
// only as a complete set. Icons are also kept when the file had any before.
json HeadersToJson(const listview::ListView& p_lv, const json& p_jBefore) {
    bool moved = false;
    bool icons = false;
    for (const auto& h : *p_lv.ColumnHeaders()) {
        moved = moved || h->Position() != h->Index();
        icons = icons || !(h->Icon() == Variant(int32_t{0}));
    }
    if (p_jBefore.is_array()) {
        for (const auto& h : p_jBefore) {
            icons = icons || h.contains("Icon");
        }
    }
    json out = json::array();
    for (const auto& h : *p_lv.ColumnHeaders()) {
        json j = {{"Text", h->Text()},
                  {"Key", h->Key()},
                  {"Width", ToJson(Variant(h->Width()))},
                  {"Alignment", h->Alignment()}};
        if (icons) {
            j["Icon"] = ToJson(h->Icon());
        }
        if (moved) {
            j["Position"] = h->Position();
        }
        out.push_back(std::move(j));
    }
    return out;
}

// A setting keeps its text in the file (or its absence) while its value is the one it had
// after loading.
void StoreSetting(json& p_jSettings, const std::string& p_sName, const Variant& p_vNow,
                  const std::map<std::string, Variant>& p_mLoaded) {
    // A name with no recorded value counts as changed and is written.
    auto before = p_mLoaded.find(p_sName);
    if (before != p_mLoaded.end() && before->second == p_vNow) {
        return;
    }
    p_jSettings[p_sName] = ToJson(p_vNow);
}
} // namespace

std::string StoredForm::Document() const {
    return RewriteJsonText(m_sText, m_oDocument->jDocument, BuildDocument(nullptr).jDocument);
}

// Works on a copy, so a failure halfway leaves the loaded document as it was. Controls whose
// WriteProperties fails are added to the list if the caller passes one.
StoredDocument StoredForm::BuildDocument(std::vector<const UserControl*>* p_pFailed) const {
    json doc = m_oDocument->jDocument;
    if (doc.contains("settings")) {
        for (auto& [key, value] : doc["settings"].items()) {
            StoreSetting(doc["settings"], key, GetProperty(m_oForm, key), m_mFormLoaded);
        }
    }
    for (const Entry& e : m_aEntries) {
        json& entry = doc.at(json::json_pointer(e.sPointer));
        auto user = std::dynamic_pointer_cast<UserControl>(e.oControl);
        if (user) {
            // The settings are edited apart from the entry, so that an entry without any does not
            // gain an empty object.
            json settings = entry.value("settings", json::object());
            for (const char* s : kExtenderSettings) {
                // Position and size may be added to the file once changed; Visible and Enabled are
                // updated only where the file already has them.
                bool geometry = std::string_view(s) != "Visible" && std::string_view(s) != "Enabled";
                if (geometry || settings.contains(s)) {
                    StoreSetting(settings, s, ExtenderGet(*user, s), e.mLoaded);
                }
            }
            if (entry.contains("settings") || !settings.empty()) {
                entry["settings"] = std::move(settings);
            }
            // A control that fails to write keeps what the file held for it, so nothing of
            // it is lost, and stays marked for storing.
            try {
                PropertyBag bag;
                user->RaiseWriteProperties(bag);
                // Starts empty, so a property the control no longer writes disappears. It replaces
                // the old set only when complete, so a value that cannot be converted leaves the
                // old set whole.
                json props = json::object();
                for (const auto& [key, value] : bag.Entries()) {
                    props[key] = ToJson(value);
                }
                entry["properties"] = std::move(props);
            } catch (...) {
                forms::ReportCurrentError("storing " + user->Name() + " on " + m_oForm->Name());
                if (p_pFailed != nullptr) {
                    p_pFailed->push_back(user.get());
                }
            }
        } else if (entry.contains("settings")) {
            json& settings = entry["settings"];
            for (auto& [key, value] : settings.items()) {
                StoreSetting(settings, key, GetProperty(e.oControl, key), e.mLoaded);
            }
        }
        if (auto* list = dynamic_cast<listview::ListView*>(e.oControl.get())) {
            if (list->ColumnHeaders()->Count() > 0 || entry.contains("columnHeaders")) {
                entry["columnHeaders"] = HeadersToJson(*list, entry.value("columnHeaders", json()));
            }
        }
    }
    return {std::move(doc)};
}

void StoredForm::Save() {
    if (m_eMode != EFormMode::fmDesign) {
        RaiseRunTime(rteInvalidCall, "the form " + m_sPath.string() + " is stored only in design mode",
                     "kxrt");
    }
    // The pointers are borrowed; the controls stay owned by the entries.
    std::vector<const UserControl*> failed;
    json doc = std::move(BuildDocument(&failed).jDocument);
    std::string text = RewriteJsonText(m_sText, m_oDocument->jDocument, doc);
    // If the write raises, the lines below do not run: document, text and dirty marks still match
    // the old file.
    WriteFileAtomically(m_sPath, text);
    m_oDocument->jDocument = std::move(doc);
    m_sText = std::move(text);
    for (const auto& u : UserControls()) {
        if (std::find(failed.begin(), failed.end(), u.get()) == failed.end()) {
            u->ClearDirty();
        }
    }
}

void StoredForm::SaveAs(const std::filesystem::path& p_sPath) {
    // Save writes to m_sPath, so the new path is put in place first and the old one restored if
    // anything fails, the design mode check included.
    std::filesystem::path before = std::exchange(m_sPath, p_sPath);
    try {
        Save();
    } catch (...) {
        m_sPath = std::move(before);
        throw;
    }
}

} // namespace kx::container
