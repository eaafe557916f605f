/*
 * Turns a JSON form file into a live form in two passes. The text is parsed with a watch for
 * repeated members, then a reader walks the document, checks each part as it reaches it, creates
 * the controls and records each one's place in the document and its settings as read back. Only
 * when that walk has succeeded do the user controls get Initialize and their stored properties, so
 * a malformed file never runs those handlers. The recorded places and values are what a later save
 * compares against.
 */
#include <kolvex/container/StoredForm.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/PropertyBag.h>
#include <kolvex/container/internal/StoredDocument.h>
#include <kolvex/container/internal/StoredFormValues.h>
#include <kolvex/forms/ErrorReporter.h>
#include <kolvex/forms/Frame.h>
#include <kolvex/listview/ListView.h>

namespace kx::container {

using nlohmann::json;

namespace {

// Escapes one name for use in a JSON pointer, where a bare slash would start a new step: "a/b~c"
// becomes "a~1b~0c". Working character by character means a tilde added here is not escaped again.
std::string Escape(std::string_view p_s) {
    std::string out;
    for (char c : p_s) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Child(const std::string& p_sPointer, std::string_view p_sName) {
    return p_sPointer + "/" + Escape(p_sName);
}
// An index needs no escaping, and it counts from 0: the third control of the form stands at
// "/controls/2".
std::string Child(const std::string& p_sPointer, size_t p_nIndex) {
    return p_sPointer + "/" + std::to_string(p_nIndex);
}


bool IsScalar(const json& p_j) {
    return p_j.is_boolean() || p_j.is_number() || p_j.is_string();
}

// The one error of a malformed file: the file, the place in it and the problem.
[[noreturn]] void FailAt(const std::filesystem::path& p_sPath, const std::string& p_sPointer,
                         const std::string& p_sProblem) {
    // An empty pointer is the document itself and is shown as "/", so the message still names a
    // place.
    RaiseRunTime(kInvalidFileFormat,
                 p_sPath.string() + ": at " + (p_sPointer.empty() ? "/" : p_sPointer) + ": " + p_sProblem,
                 "kxrt");
}

} // namespace

// Reads and checks the document, building the form and its controls as it goes; nothing
// it builds escapes before the whole document has been read.
class StoredFormReader {
public:
    // Holds references only, so the form being loaded and the class loader must outlive the
    // reader. Load uses one temporary reader for each file, which is why the name set and the
    // frame depth start fresh.
    StoredFormReader(StoredForm& p_oTarget, ClassLoader& p_oLoader)
        : m_oTarget(p_oTarget), m_oLoader(p_oLoader) {}

    [[noreturn]] void Fail(const std::string& p_sPointer, const std::string& p_sProblem) const {
        FailAt(m_oTarget.m_sPath, p_sPointer, p_sProblem);
    }

    // Rejects a value that is no object and any key outside the allowed list, so that a mistyped
    // member is an error and not silently ignored. The comparison is exact, case included.
    void Members(const json& p_j, const std::string& p_sPointer,
                 std::initializer_list<const char*> p_aAllowed) const {
        if (!p_j.is_object()) {
            Fail(p_sPointer, "expected an object");
        }
        // All the unknown keys are gathered before failing, so one message names them together, as
        // in: unknown members "colour", "size".
        std::string names;
        size_t unknown = 0;
        for (const auto& item : p_j.items()) {
            const std::string& key = item.key();
            if (std::none_of(p_aAllowed.begin(), p_aAllowed.end(),
                             [&key](const char* a) { return key == a; })) {
                names += (unknown++ == 0 ? "\"" : ", \"") + key + "\"";
            }
        }
        if (unknown > 0) {
            Fail(p_sPointer, (unknown > 1 ? "unknown members " : "unknown member ") + names);
        }
    }

    // Returns a required member's text. A missing member is reported at the object that lacks it,
    // a wrong or empty one at the member itself.
    std::string NeedString(const json& p_j, const char* p_sName, const std::string& p_sPointer) const {
        auto it = p_j.find(p_sName);
        if (it == p_j.end()) {
            Fail(p_sPointer, std::string("the member \"") + p_sName + "\" is missing");
        }
        if (!it->is_string() || it->get<std::string>().empty()) {
            Fail(Child(p_sPointer, p_sName), "expected a non-empty text");
        }
        return it->get<std::string>();
    }

    // Checks the format before anything is created, then makes the form, applies its settings and
    // reads its controls. The optional members are tested with contains first because operator[]
    // on a const json must not be given an absent key.
    void ReadForm() {
        const json& doc = m_oTarget.m_oDocument->jDocument;
        Members(doc, "", {"format", "class", "name", "settings", "controls"});
        if (NeedString(doc, "format", "") != kStoredFormFormat) {
            Fail("/format", std::string("expected \"") + kStoredFormFormat + "\"");
        }
        std::string cls = NeedString(doc, "class", "");
        std::string name = NeedString(doc, "name", "");
        // "Form" makes a plain form with the file's name; any other class goes through HostForm,
        // which must find the very same name on the form it gets.
        auto form = cls == "Form" ? std::make_shared<forms::Form>(name) : HostForm(cls, name);
        m_oTarget.m_oForm = form;
        if (doc.contains("settings")) {
            m_oTarget.m_mFormLoaded = ApplySettings(doc["settings"], "/settings", *form, false);
        }
        if (doc.contains("controls")) {
            ReadControls(doc["controls"], "/controls", *form);
        }
    }

private:
    // A form class of the host's own, with its own members and handlers; never one of a
    // control library.
    std::shared_ptr<forms::Form> HostForm(const std::string& p_sClass, const std::string& p_sName) const {
        if (!m_oLoader.IsOwnClass(p_sClass)) {
            Fail("/class", "expected \"Form\" or a form class the host registered, not \"" + p_sClass + "\"");
        }
        ObjectRef made;
        try {
            // An error raised while the host's class builds its form is turned into a file error
            // at "/class", with its description kept in the text.
            made = m_oLoader.ResolveObject(p_sClass)();
        } catch (const AutomationError& e) {
            Fail("/class", "the class " + p_sClass + " failed to create its form: " + e.Description());
        }
        auto form = std::dynamic_pointer_cast<forms::Form>(made);
        if (!form) {
            Fail("/class", "the class " + p_sClass + " is not a form");
        }
        if (form->Name() != p_sName) {
            Fail("/name", "the class " + p_sClass + " makes the form " + form->Name() + ", not " + p_sName);
        }
        return form;
    }

    // Sets each stored value and returns what the object gives back for it, not what the file
    // said. A setter may round or convert, and saving compares a later read with this one, so a
    // value nobody touched counts as unchanged.
    std::map<std::string, Variant> ApplySettings(const json& p_j, const std::string& p_sPointer, Object& p_o,
                                                 bool p_bUserControl) const {
        if (!p_j.is_object()) {
            Fail(p_sPointer, "expected an object");
        }
        std::map<std::string, Variant> loaded;
        // LetProperty and GetProperty work on an ObjectRef, so the object must already be owned by
        // a shared pointer, as the form and the created controls are.
        ObjectRef o = p_o.shared_from_this();
        for (const auto& [key, value] : p_j.items()) {
            std::string at = Child(p_sPointer, key);
            if (!IsScalar(value)) {
                Fail(at, "expected a text, a number or true or false");
            }
            try {
                if (p_bUserControl) {
                    // This test has to come before ExtenderLet, which treats any name it does not
                    // recognise as Enabled.
                    if (!IsExtenderSetting(key)) {
                        Fail(at, "unknown setting \"" + key +
                                     "\" (a user control's own values go in \"properties\")");
                    }
                    // The cast holds because the flag is true only when ReadControl has found the
                    // object to be a UserControl.
                    ExtenderLet(static_cast<forms::Control&>(p_o), key, ToVariant(value));
                    loaded[key] = ExtenderGet(static_cast<forms::Control&>(p_o), key);
                } else {
                    // "Name" is refused although the object may have it: the name is a member of
                    // its own beside "settings", and the check for duplicate names looks only
                    // there.
                    if (!p_o.HasMember(key) || key == "Name") {
                        Fail(at, "unknown setting \"" + key + "\" of " + p_o.TypeName());
                    }
                    LetProperty(o, key, ToVariant(value));
                    loaded[key] = GetProperty(o, key);
                }
            } catch (const AutomationError& e) {
                // A failure raised by Fail inside the try already carries its place and passes
                // through unchanged. Any other error comes from the object refusing the value, and
                // gets the place and the value added below.
                if (e.Number() == kInvalidFileFormat) {
                    throw;
                }
                Fail(at, "the setting \"" + key + "\" cannot take " + value.dump() + ": " + e.Description());
            }
        }
        return loaded;
    }

    void ReadControls(const json& p_j, const std::string& p_sPointer, forms::ControlHolder& p_oHolder) {
        if (!p_j.is_array()) {
            Fail(p_sPointer, "expected a list of controls");
        }
        for (size_t i = 0; i < p_j.size(); ++i) {
            ReadControl(p_j[i], Child(p_sPointer, i), p_oHolder);
        }
    }

    // Creates one control, checks that its members suit its kind, applies settings and headers,
    // places it in its holder and then descends into a frame. User control properties are only
    // checked here; Load hands them over once the whole document is known to be sound.
    void ReadControl(const json& p_j, const std::string& p_sPointer, forms::ControlHolder& p_oHolder) {
        Members(p_j, p_sPointer, {"class", "name", "settings", "columnHeaders", "properties", "controls"});
        std::string cls = NeedString(p_j, "class", p_sPointer);
        std::string name = NeedString(p_j, "name", p_sPointer);
        std::shared_ptr<forms::Control> ctl;
        try {
            ctl = m_oLoader.Resolve(cls)();
        } catch (const AutomationError& e) {
            Fail(Child(p_sPointer, "class"), e.Description());
        }
        if (!ctl) {
            Fail(Child(p_sPointer, "class"), "the class " + cls + " created nothing");
        }
        // The created object, not its class name, decides which of the optional members are
        // allowed, so a class derived from one of these kinds is accepted as well.
        auto* user = dynamic_cast<UserControl*>(ctl.get());
        auto* list = dynamic_cast<listview::ListView*>(ctl.get());
        auto* frame = dynamic_cast<forms::Frame*>(ctl.get());
        if (p_j.contains("columnHeaders") && list == nullptr) {
            Fail(Child(p_sPointer, "columnHeaders"), "only a list view has column headers");
        }
        if (p_j.contains("properties") && user == nullptr) {
            Fail(Child(p_sPointer, "properties"), "only a user control has stored properties");
        }
        if (p_j.contains("controls") && frame == nullptr) {
            Fail(Child(p_sPointer, "controls"), "only a frame holds controls");
        }
        // One set serves the whole form, so a control inside a frame may not share a name with a
        // control outside it.
        if (m_aNames.contains(name)) {
            Fail(Child(p_sPointer, "name"), "a control named \"" + name + "\" is on the form already");
        }
        m_aNames.insert(name);
        if (user != nullptr) {
            user->SetClassName(cls);
        }
        // The pointer stored here, such as "/controls/2/controls/0", is how Load and the writer
        // find this control's object in the document again.
        StoredForm::Entry entry{p_sPointer, ctl, {}};
        if (p_j.contains("settings")) {
            entry.mLoaded =
                ApplySettings(p_j["settings"], Child(p_sPointer, "settings"), *ctl, user != nullptr);
        }
        if (list != nullptr && p_j.contains("columnHeaders")) {
            ReadHeaders(p_j["columnHeaders"], Child(p_sPointer, "columnHeaders"), *list);
        }
        if (user != nullptr && p_j.contains("properties")) {
            const json& props = p_j["properties"];
            if (!props.is_object()) {
                Fail(Child(p_sPointer, "properties"), "expected an object");
            }
            for (const auto& [key, value] : props.items()) {
                // Null is allowed for a property, unlike for a setting, because an empty value is
                // written to the file as null.
                if (!IsScalar(value) && !value.is_null()) {
                    Fail(Child(Child(p_sPointer, "properties"), key),
                         "expected a text, a number, true, false or null");
                }
            }
        }
        p_oHolder.Place(ctl, name);
        // The entry is added before a frame's children are read, so the list runs in document
        // order with each frame ahead of the controls it holds.
        m_oTarget.m_aEntries.push_back(std::move(entry));
        if (frame != nullptr && p_j.contains("controls")) {
            // Reading recurses per frame: a sane depth keeps any file from exhausting the stack.
            if (m_nFrameDepth == kMaxFrameDepth) {
                Fail(Child(p_sPointer, "controls"),
                     "frames nest more than " + std::to_string(kMaxFrameDepth) + " deep");
            }
            ++m_nFrameDepth;
            ReadControls(p_j["controls"], Child(p_sPointer, "controls"), *frame);
            // Leaving the list gives the level back, so frames side by side do not add up. A
            // failure skips this line, but it also ends the reader.
            --m_nFrameDepth;
        }
    }

    // Adds the headers in file order and collects their display positions, which are applied only
    // after all the headers exist.
    void ReadHeaders(const json& p_j, const std::string& p_sPointer, listview::ListView& p_lv) const {
        if (!p_j.is_array()) {
            Fail(p_sPointer, "expected a list of column headers");
        }
        std::vector<int32_t> positions;
        for (size_t i = 0; i < p_j.size(); ++i) {
            const json& h = p_j[i];
            std::string at = Child(p_sPointer, i);
            Members(h, at, {"Text", "Key", "Width", "Alignment", "Icon", "Position"});
            auto text = [&](const char* p_sName) {
                if (!h.contains(p_sName)) {
                    return std::string();
                }
                if (!h[p_sName].is_string()) {
                    Fail(Child(at, p_sName), "expected a text");
                }
                return h[p_sName].get<std::string>();
            };
            auto number = [&](const char* p_sName, double p_dDefault) {
                if (!h.contains(p_sName)) {
                    return p_dDefault;
                }
                if (!h[p_sName].is_number()) {
                    Fail(Child(at, p_sName), "expected a number");
                }
                return h[p_sName].get<double>();
            };
            // The default of -1 marks a width the file leaves out and is passed on to Add as it
            // is. The range test below therefore looks only at a width that was given, so a
            // written -1 is still an error.
            double width = number("Width", -1.0);
            double align = number("Alignment", 0.0);
            if (h.contains("Width") && !(width >= 0.0 && width < 1e9)) {
                Fail(Child(at, "Width"), "expected a width of 0 or more twips");
            }
            // Comparing the double itself refuses 1.5, which the later cast to a 16-bit integer
            // would have cut to 1.
            if (align != 0.0 && align != 1.0 && align != 2.0) {
                Fail(Child(at, "Alignment"), "expected 0 (left), 1 (right) or 2 (centre)");
            }
            auto header = p_lv.ColumnHeaders()->Add(0, text("Key"), text("Text"), static_cast<float>(width),
                                                    static_cast<int16_t>(align));
            if (h.contains("Icon")) {
                if (!h["Icon"].is_number_integer() && !h["Icon"].is_string()) {
                    Fail(Child(at, "Icon"), "expected a number or a text");
                }
                header->SetIcon(ToVariant(h["Icon"]));
            }
            if (h.contains("Position")) {
                if (!h["Position"].is_number_integer()) {
                    Fail(Child(at, "Position"), "expected a whole number");
                }
                positions.push_back(h["Position"].get<int32_t>());
            }
        }
        if (positions.empty()) {
            return;
        }
        // Display positions, when given, are given for all and place each header once.
        std::vector<int32_t> sorted = positions;
        std::sort(sorted.begin(), sorted.end());
        // Sorted, the positions must read 1, 2, 3 and so on. Of three headers, 3, 1, 2 passes; 1,
        // 1, 3 fails at the second value, and 1, 2 fails on the count because one header has none.
        bool numbered = positions.size() == p_j.size();
        for (size_t i = 0; numbered && i < sorted.size(); ++i) {
            numbered = sorted[i] == static_cast<int32_t>(i + 1);
        }
        if (!numbered) {
            Fail(p_sPointer,
                 "the headers' Position values must number them 1 to " + std::to_string(p_j.size()));
        }
        // Turns "header to position" into "position to header". Positions 3, 1, 2 give the indexes
        // 1, 2, 0, so header 2 is put first, header 3 second and header 1 third. The check above
        // keeps each index in range and each slot filled.
        std::vector<size_t> byPosition(positions.size());
        for (size_t i = 0; i < positions.size(); ++i) {
            byPosition[static_cast<size_t>(positions[i] - 1)] = i;
        }
        for (size_t slot = 0; slot < byPosition.size(); ++slot) {
            p_lv.ColumnHeaders()
                ->Item(static_cast<int32_t>(byPosition[slot] + 1))
                ->SetPosition(static_cast<int16_t>(slot + 1));
        }
    }

    static constexpr int kMaxFrameDepth = 64;

    StoredForm& m_oTarget;
    ClassLoader& m_oLoader;
    // Names of the controls read so far, those in frames included.
    std::set<std::string> m_aNames;
    // Number of frame lists currently being read, one inside the other.
    int m_nFrameDepth = 0;
};

namespace {

// A member named twice in one object is a typing mistake too; the parser alone would keep
// the last one silently.
struct DuplicateMember {
    std::string sPointer;
};

// Parses the text and keeps, beside the parser, a stack of the open objects and arrays, from which
// a repeated key can be given its full place. Syntax errors and oversized numbers are turned into
// the same error 321.
json Parse(const std::filesystem::path& p_sPath, const std::string& p_sText) {
    struct PathFrame {
        bool bArray = false;
        std::set<std::string> aKeys;
        std::string sKey;  // of the member being read, in an object
        size_t nCount = 0; // elements begun, in an array
    };
    std::vector<PathFrame> stack;
    // Builds the pointer of the innermost open object or array. That one's own key is left out,
    // since it belongs to what is inside it. For a key repeated in the settings of the second
    // control, the outer three levels give "/controls/1/settings".
    auto here = [&stack]() {
        std::string p;
        for (size_t i = 0; i + 1 < stack.size(); ++i) {
            p += "/" + (stack[i].bArray ? std::to_string(stack[i].nCount - 1) : Escape(stack[i].sKey));
        }
        return p;
    };
    json::parser_callback_t watch = [&](int, json::parse_event_t p_eEvent, json& p_jParsed) {
        switch (p_eEvent) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            // An element that is itself an object or array is counted in its parent before its own
            // level is pushed. The count is thus one ahead of the index, which is why the pointer
            // uses nCount - 1.
            if (!stack.empty() && stack.back().bArray) {
                ++stack.back().nCount;
            }
            stack.push_back({p_eEvent == json::parse_event_t::array_start, {}, {}, 0});
            break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            stack.pop_back();
            break;
        case json::parse_event_t::key: {
            std::string key = p_jParsed.get<std::string>();
            // The key event comes before the member's value is read, so a repeat stops the parse
            // before the earlier value is replaced.
            if (!stack.back().aKeys.insert(key).second) {
                throw DuplicateMember{here() + "/" + Escape(key)};
            }
            stack.back().sKey = std::move(key);
            break;
        }
        case json::parse_event_t::value:
            if (!stack.empty() && stack.back().bArray) {
                ++stack.back().nCount;
            }
            break;
        }
        return true;
    };
    try {
        return json::parse(p_sText, watch);
    } catch (const DuplicateMember& d) {
        FailAt(p_sPath, d.sPointer, "the member appears twice");
    } catch (const json::parse_error& e) {
        // The parser's own text names the line and column and the problem.
        std::string what = e.what();
        // Cuts the library's prefix off and begins the message at "line ...". If its text has no
        // such part, the byte offset stands in for it.
        size_t at = what.find("line ");
        std::string place =
            at != std::string::npos ? what.substr(at) : "byte " + std::to_string(e.byte) + ": " + what;
        RaiseRunTime(kInvalidFileFormat, p_sPath.string() + ": " + place, "kxrt");
    } catch (const json::out_of_range& e) {
        // A number beyond a double ("1e999"): the parser names the number, not its place.
        std::string what = e.what();
        // Takes the number from between the quotes of the parser's message; without quotes it
        // stays empty and no place is given.
        size_t quote = what.find('\'');
        std::string number =
            quote != std::string::npos ? what.substr(quote + 1, what.find('\'', quote + 1) - quote - 1) : "";
        size_t at = number.empty() ? std::string::npos : p_sText.find(number);
        std::string place;
        if (at != std::string::npos) {
            size_t line = 1 + static_cast<size_t>(std::count(
                                  p_sText.begin(), p_sText.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
            size_t lineStart = p_sText.rfind('\n', at);
            size_t column = at - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
            place = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
        }
        RaiseRunTime(kInvalidFileFormat,
                     p_sPath.string() + ": " + place + "the number " + number + " is too large", "kxrt");
    }
}

} // namespace

StoredForm::StoredForm() : m_oDocument(std::make_unique<StoredDocument>()) {}

// Defined here, where StoredDocument is complete; the header only declares it, and the unique_ptr
// needs the full type to delete it.
StoredForm::~StoredForm() = default;

std::unique_ptr<StoredForm> StoredForm::Load(const std::filesystem::path& p_sPath, EFormMode p_eMode,
                                             ClassLoader& p_oLoader) {
    // Binary mode leaves line endings as they are in the file, which matters because saving starts
    // from this exact text.
    std::ifstream in(p_sPath, std::ios::binary);
    if (!in) {
        RaiseRunTime(rteFileNotFound, "File not found: " + p_sPath.string(), "kxrt");
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::unique_ptr<StoredForm> sf(new StoredForm());
    sf->m_sPath = p_sPath;
    sf->m_eMode = p_eMode;
    sf->m_sText = text.str();
    sf->m_oDocument->jDocument = Parse(p_sPath, sf->m_sText);
    StoredFormReader(*sf, p_oLoader).ReadForm();

    // The document was sound: the user controls come to life, in the form's order.
    const json& doc = sf->m_oDocument->jDocument;
    // Second pass, over controls that all exist and are placed by now. The user mode is set ahead
    // of Initialize so that the handler already finds it.
    for (const Entry& e : sf->m_aEntries) {
        auto user = std::dynamic_pointer_cast<UserControl>(e.oControl);
        if (!user) {
            continue;
        }
        user->SetAmbientUserMode(p_eMode == EFormMode::fmRun);
        user->RaiseInitialize();
        // Each control gets a bag of its own. One without stored properties still has
        // ReadProperties raised, with an empty bag.
        PropertyBag bag;
        const json& entry = doc.at(json::json_pointer(e.sPointer));
        if (entry.contains("properties")) {
            for (const auto& [key, value] : entry["properties"].items()) {
                bag.WriteProperty(key, ToVariant(value));
            }
        }
        try {
            user->RaiseReadProperties(bag);
        } catch (const AutomationError& err) {
            // The control's own error, number and source kept, told which file and control.
            throw AutomationError(err.Number(), err.Source(),
                                  p_sPath.string() + ": at " + e.sPointer + ": the ReadProperties of " +
                                      user->Name() + " failed: " + err.Description());
        }
        // Whatever Initialize and ReadProperties marked as changed is the loaded state, so the
        // control starts out with nothing to store.
        user->ClearDirty();
    }
    if (p_eMode == EFormMode::fmDesign) {
        // The designer shows the controls at once.
        for (const auto& u : sf->UserControls()) {
            u->RaiseShow();
        }
    }
    // A user control's place that the file leaves out is stored only once it changes.
    for (Entry& e : sf->m_aEntries) {
        if (auto user = std::dynamic_pointer_cast<UserControl>(e.oControl)) {
            for (const char* s : kExtenderSettings) {
                // try_emplace leaves settings the file gave as they were recorded and adds the
                // present value for the rest. Taken after ReadProperties, a width of 1200 the
                // control gave itself counts as loaded, and Save adds no "Width" while it stays
                // 1200.
                e.mLoaded.try_emplace(s, ExtenderGet(*user, s));
            }
        }
    }
    // What the file describes is the design each unload of the form goes back to.
    sf->m_oForm->KeepDesign();
    return sf;
}

// Picks the user controls out of the entries, those inside frames included, in document order. The
// returned pointers share ownership with the form's entries.
std::vector<std::shared_ptr<UserControl>> StoredForm::UserControls() const {
    std::vector<std::shared_ptr<UserControl>> out;
    for (const Entry& e : m_aEntries) {
        if (auto u = std::dynamic_pointer_cast<UserControl>(e.oControl)) {
            out.push_back(u);
        }
    }
    return out;
}

} // namespace kx::container
