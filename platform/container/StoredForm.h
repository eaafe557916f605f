#pragma once
// A form stored as a JSON file ("kolvex-form/1"): its settings and its controls in order,
// each with its class, name and settings, a list view with its column headers, a frame with
// its own controls, a user control with its stored properties. Loading creates every control
// by class name and hands each user control its stored properties (ReadProperties); in design
// mode, Save runs each user control's WriteProperties and rewrites the file atomically,
// changing only the text of what changed.
// A malformed file is one error (321) naming the file, the place and the problem, and
// creates nothing.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/UserControl.h>
#include <kolvex/forms/Form.h>

#pragma GCC visibility push(default)

namespace kx::container {

enum class EFormMode : uint8_t { fmRun, fmDesign };

inline constexpr int32_t kInvalidFileFormat = 321;
inline constexpr const char* kStoredFormFormat = "kolvex-form/1";

class [[gnu::visibility("hidden")]] StoredFormReader; // not exported
struct [[gnu::visibility("hidden")]] StoredDocument;  // the parsed file, not installed

class StoredForm {
public:
    // Raises 53 for a missing file and 321 for a malformed one (a class it cannot find
    // included, with the reason; frames nested more than 64 deep too); an error of a user
    // control's ReadProperties reaches the caller with its number and source, its
    // description naming the file and the control.
    static std::unique_ptr<StoredForm> Load(const std::filesystem::path& p_sPath, EFormMode p_eMode,
                                            ClassLoader& p_oLoader);
    ~StoredForm();
    StoredForm(const StoredForm&) = delete;
    StoredForm& operator=(const StoredForm&) = delete;

    const std::shared_ptr<forms::Form>& GetForm() const { return m_oForm; }
    EFormMode Mode() const { return m_eMode; }
    const std::filesystem::path& Path() const { return m_sPath; }
    std::vector<std::shared_ptr<UserControl>> UserControls() const;

    // Stores the form: each user control's WriteProperties, then the file is rewritten
    // atomically. Design mode only. A control whose WriteProperties fails is reported
    // (forms::ReportCurrentError), keeps the properties the file held and stays dirty; the
    // others are stored.
    void Save();
    // Stores the form as Save does, into another file (its folder must exist), which is then
    // the form's file: a designer's "save as". On failure the form's file stays the one it was.
    void SaveAs(const std::filesystem::path& p_sPath);
    // The JSON text Save would write; it runs each user control's WriteProperties.
    std::string Document() const;

private:
    struct Entry {
        std::string sPointer; // where the control stands in the document
        std::shared_ptr<forms::Control> oControl;
        std::map<std::string, Variant> mLoaded; // each setting as read back after loading
    };
    StoredForm();
    StoredDocument BuildDocument(std::vector<const UserControl*>* p_pFailed) const;

    std::filesystem::path m_sPath;
    EFormMode m_eMode = EFormMode::fmRun;
    std::unique_ptr<StoredDocument> m_oDocument;
    std::string m_sText; // the file as it was read or last stored, m_oDocument's text
    std::shared_ptr<forms::Form> m_oForm;
    std::map<std::string, Variant> m_mFormLoaded;
    std::vector<Entry> m_aEntries;

    friend class StoredFormReader;
};

} // namespace kx::container

#pragma GCC visibility pop
