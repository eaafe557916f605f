// The Python module kolvex: kx::qt::HeaderAddon on a PyQt6 program's own header.
//   columns = kolvex.HeaderAddon(view.header(), layout_file=path, key=1, key_role=Qt.ItemDataRole.UserRole)
// PyQt6 and this module share Debian's one Qt: the header's C++ object comes from
// PyQt6.sip.unwrapinstance, and everything else is the add-on's own.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <QHeaderView>
#include <QPointer>

#include <pybind11/pybind11.h>

#include "AttachedHeader.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/Object.h>
#include <kolvex/automation/Variant.h>
#include <kolvex/forms/ErrorReporter.h>

namespace py = pybind11;
using kolvex::python::AttachedHeader;
using kx::qt::HeaderAddonOptions;

namespace {

// kolvex.Error, the automation error of the add-on: number, description and source.
PyObject* g_pError = nullptr;

[[noreturn]] void Wrong(const char* p_sKeyword, const char* p_sTakes, const py::handle& p_oValue) {
    throw py::type_error(std::string(p_sKeyword) + " takes " + p_sTakes + ", not " +
                         py::str(py::type::handle_of(p_oValue).attr("__name__")).cast<std::string>());
}

void Take(const char* p_sKeyword, const py::handle& p_oValue, std::string& p_sTo) {
    if (!py::isinstance<py::str>(p_oValue)) {
        Wrong(p_sKeyword, "a str", p_oValue);
    }
    p_sTo = p_oValue.cast<std::string>();
}

void Take(const char* p_sKeyword, const py::handle& p_oValue, bool& p_bTo) {
    if (!py::isinstance<py::bool_>(p_oValue)) {
        Wrong(p_sKeyword, "a bool", p_oValue);
    }
    p_bTo = p_oValue.cast<bool>();
}

// An int, or an enum member of one (Qt.ItemDataRole.UserRole); bool is no number here.
template <typename Int> void Take(const char* p_sKeyword, const py::handle& p_oValue, Int& p_nTo) {
    auto number = py::reinterpret_borrow<py::object>(p_oValue);
    if (!py::isinstance<py::int_>(number) && py::hasattr(number, "value")) {
        number = number.attr("value");
    }
    if (!py::isinstance<py::int_>(number) || py::isinstance<py::bool_>(number)) {
        Wrong(p_sKeyword, "an int", p_oValue);
    }
    const auto n = number.cast<long long>(); // OverflowError past 64 bits
    if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max()) {
        throw py::value_error(std::string(p_sKeyword) + " is out of range: " + std::to_string(n));
    }
    p_nTo = static_cast<Int>(n);
}

void Take(const char* p_sKeyword, const py::handle& p_oValue, QStringList& p_aTo) {
    if (py::isinstance<py::str>(p_oValue) || !py::isinstance<py::sequence>(p_oValue)) {
        Wrong(p_sKeyword, "a sequence of str", p_oValue);
    }
    p_aTo.clear();
    for (const py::handle item : p_oValue) {
        std::string key;
        Take(p_sKeyword, item, key);
        p_aTo.append(QString::fromStdString(key));
    }
}

// bytes, bytearray or a QByteArray (what QSettings.value gives back for saveState's bytes), or
// None: what QSettings.value gives for a user who has no saved state yet.
void Take(const char* p_sKeyword, const py::handle& p_oValue, QByteArray& p_aTo) {
    if (p_oValue.is_none()) {
        p_aTo.clear();
        return;
    }
    auto value = py::reinterpret_borrow<py::object>(p_oValue);
    if (!py::isinstance<py::bytes>(value) && !py::isinstance<py::bytearray>(value) && py::hasattr(value, "data") &&
        py::type::handle_of(value).attr("__name__").cast<std::string>() == "QByteArray") {
        value = value.attr("data")();
    }
    if (py::isinstance<py::bytearray>(value)) {
        value = py::bytes(value);
    }
    if (!py::isinstance<py::bytes>(value)) {
        Wrong(p_sKeyword, "bytes", p_oValue);
    }
    const auto bytes = value.cast<std::string>();
    p_aTo = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A path: a str or an os.PathLike that gives one (pathlib.Path).
struct Path {
    std::string& sTo;
};

void Take(const char* p_sKeyword, const py::handle& p_oValue, Path p_oTo) {
    if (!py::isinstance<py::str>(p_oValue) && py::hasattr(p_oValue, "__fspath__")) {
        const py::object path = py::module_::import("os").attr("fspath")(p_oValue);
        if (py::isinstance<py::str>(path)) {
            p_oTo.sTo = path.cast<std::string>();
            return;
        }
    }
    if (!py::isinstance<py::str>(p_oValue)) {
        Wrong(p_sKeyword, "a str or a path", p_oValue);
    }
    p_oTo.sTo = p_oValue.cast<std::string>();
}

using OptionSetter = std::function<void(HeaderAddonOptions&, const py::handle&)>;

template <auto Field> std::pair<const std::string_view, OptionSetter> Option(const char* p_sKeyword) {
    return {p_sKeyword, [p_sKeyword](HeaderAddonOptions& p_o, const py::handle& p_v) {
                Take(p_sKeyword, p_v, p_o.*Field);
            }};
}

// The keywords of the add-on's options, one line each.
const std::map<std::string_view, OptionSetter>& Options() {
    static const std::map<std::string_view, OptionSetter> s_mOptions = {
        {"layout_file", [](HeaderAddonOptions& p_o,
                           const py::handle& p_v) { Take("layout_file", p_v, Path{p_o.sLayoutFile}); }},
        Option<&HeaderAddonOptions::bPathFromReg>("from_registry"),
        Option<&HeaderAddonOptions::nLayoutKey>("key"),
        Option<&HeaderAddonOptions::nKeyRole>("key_role"),
        Option<&HeaderAddonOptions::aKeys>("keys"),
        Option<&HeaderAddonOptions::sPopupCaption>("popup_caption"),
        Option<&HeaderAddonOptions::sPopupOkButton>("popup_ok_button"),
        Option<&HeaderAddonOptions::sPopupCancelButton>("popup_cancel_button"),
        Option<&HeaderAddonOptions::sFormName>("form_name"),
        Option<&HeaderAddonOptions::aHeaderState>("save_state"),
        Option<&HeaderAddonOptions::bPopupColumnItems>("popup_column_items"),
        Option<&HeaderAddonOptions::bPopupStaysOpen>("popup_stays_open"),
        Option<&HeaderAddonOptions::bPopupSizeItems>("popup_size_items"),
        Option<&HeaderAddonOptions::bChooserSearch>("chooser_search"),
        Option<&HeaderAddonOptions::aAlwaysShown>("always_shown"),
    };
    return s_mOptions;
}

// The header menu's opt-in settings: Boolean properties of the add-on itself, set once it is
// attached.
const std::map<std::string_view, std::string_view>& Settings() {
    static const std::map<std::string_view, std::string_view> s_mSettings = {
        {"popup_reset_item", "PopupResetItem"},
    };
    return s_mSettings;
}

QHeaderView* HeaderOf(const py::object& p_oHeader) {
    const py::object qHeaderView = py::module_::import("PyQt6.QtWidgets").attr("QHeaderView");
    if (!py::isinstance(p_oHeader, qHeaderView)) {
        Wrong("HeaderAddon", "a QHeaderView (a QTreeView's header(), a QTableView's horizontalHeader())",
              p_oHeader);
    }
    const py::module_ sip = py::module_::import("PyQt6.sip");
    if (sip.attr("isdeleted")(p_oHeader).cast<bool>()) {
        PyErr_SetString(PyExc_RuntimeError, "the QHeaderView given to HeaderAddon has been deleted");
        throw py::error_already_set();
    }
    // sip hands the C++ object over as its address.
    return reinterpret_cast<QHeaderView*>( // NOLINT(performance-no-int-to-ptr)
        sip.attr("unwrapinstance")(p_oHeader).cast<uintptr_t>());
}

// What the add-on reports while a Python caller waits (a layout it cannot use, a save that
// fails) is that caller's exception, not a line on stderr: the first error is raised.
class ReportedErrors {
public:
    ReportedErrors()
        : m_fnPrevious(
              kx::forms::SetErrorReporter([this](const std::string&, const kx::AutomationError& p_oError) {
                  if (!m_oFirst) {
                      m_oFirst = p_oError;
                  }
              })) {}
    ~ReportedErrors() { kx::forms::SetErrorReporter(std::move(m_fnPrevious)); }
    ReportedErrors(const ReportedErrors&) = delete;
    ReportedErrors& operator=(const ReportedErrors&) = delete;

    bool Any() const { return m_oFirst.has_value(); }
    void RaiseFirst() const {
        if (m_oFirst) {
            throw *m_oFirst;
        }
    }

private:
    kx::forms::ErrorReporter m_fnPrevious;
    std::optional<kx::AutomationError> m_oFirst;
};

// The Python object: it watches the header's add-on, which goes with the header or at close().
class PyHeaderAddon {
public:
    PyHeaderAddon(const py::object& p_oHeader, const py::kwargs& p_oKeywords) {
        HeaderAddonOptions options;
        py::object onKey = py::none();
        std::vector<std::pair<std::string_view, bool>> settings;
        for (const auto& [name, value] : p_oKeywords) {
            const auto keyword = name.cast<std::string>();
            if (keyword == "on_layout_key") {
                if (!value.is_none() && !PyCallable_Check(value.ptr())) {
                    Wrong("on_layout_key", "a callable", value);
                }
                onKey = py::reinterpret_borrow<py::object>(value);
            } else if (auto o = Options().find(keyword); o != Options().end()) {
                o->second(options, value);
            } else if (auto s = Settings().find(keyword); s != Settings().end()) {
                bool on = false;
                Take(s->first.data(), value, on);
                settings.emplace_back(s->second, on);
            } else {
                throw py::type_error("HeaderAddon() got an unexpected keyword argument '" + keyword + "'");
            }
        }
        // Without it the user's layout would silently be kept nowhere; "" says so on purpose.
        if (!p_oKeywords.contains("layout_file")) {
            throw py::type_error("HeaderAddon() missing required keyword argument: 'layout_file'");
        }
        *m_oKey = options.nLayoutKey;
        QHeaderView* header = HeaderOf(p_oHeader);
        AttachedHeader::EnsureBackend();
        const ReportedErrors errors;
        {
            // A layout the add-on could not use: the header goes back to the program (what
            // closing reports then is not the caller's) and the caller gets the error.
            auto attached =
                std::make_unique<AttachedHeader>(header, std::move(options), std::move(onKey), m_oKey);
            for (const auto& [property, on] : settings) {
                kx::LetProperty(attached->Addon().Addon(), property, kx::Variant::Boolean(kx::ToVBool(on)));
            }
            if (!errors.Any()) {
                m_pAttached = attached.release(); // the header's child now
                return;
            }
        }
        errors.RaiseFirst();
    }

    void Close() {
        if (m_pAttached.isNull()) {
            return;
        }
        const ReportedErrors errors;
        m_pAttached->Close();
        if (!m_pAttached.isNull()) {
            m_pAttached->LetGo();
        }
        errors.RaiseFirst();
    }
    bool Attached() const { return !m_pAttached.isNull() && m_pAttached->Addon().IsAttached(); }
    int32_t LayoutKey() const { return m_pAttached.isNull() ? *m_oKey : m_pAttached->Addon().LayoutKey(); }

private:
    QPointer<AttachedHeader> m_pAttached;
    std::shared_ptr<int32_t> m_oKey = std::make_shared<int32_t>(0); // the key at the add-on's end
};

} // namespace

PYBIND11_MODULE(kolvex, m) {
    m.doc() = "The Kolvex column add-on on a PyQt6 program's own QHeaderView.";
    py::module_::import("PyQt6.QtWidgets"); // the one Qt, loaded as PyQt6 loads it

    g_pError = PyErr_NewExceptionWithDoc("kolvex.Error",
                                         "An automation error of the add-on: number, description and source.",
                                         PyExc_Exception, nullptr);
    m.add_object("Error", py::handle(g_pError));
    py::register_exception_translator([](std::exception_ptr p_oError) {
        try {
            if (p_oError) {
                std::rethrow_exception(p_oError);
            }
        } catch (const kx::AutomationError& e) {
            py::object error = py::reinterpret_borrow<py::object>(g_pError)(e.Description() + " (error " +
                                                                            std::to_string(e.Number()) + ")");
            error.attr("number") = e.Number();
            error.attr("description") = e.Description();
            error.attr("source") = e.Source();
            PyErr_SetObject(g_pError, error.ptr());
        }
    });

    py::class_<PyHeaderAddon>(m, "HeaderAddon", R"(The column add-on on a QHeaderView.

HeaderAddon(header, *, layout_file, from_registry=False, key=0, key_role=-1, keys=(),
            popup_caption="", popup_ok_button="", popup_cancel_button="", form_name="",
            save_state=b"", popup_reset_item=False, popup_column_items=False,
            popup_stays_open=False, popup_size_items=False, chooser_search=False, always_shown=(),
            on_layout_key=None)

The add-on stays until the header goes or close() is called, and then saves; dropping this
object leaves it attached. save_state takes the bytes of the program's own
QHeaderView.saveState(), used once, while the layout file holds no layout under the key.
Raises kolvex.Error for what the add-on refuses.)")
        .def(py::init<const py::object&, const py::kwargs&>(), py::arg("header"))
        .def("close", &PyHeaderAddon::Close,
             "Unloads the add-on now (saving); the header is the program's alone again.")
        .def_property_readonly("attached", &PyHeaderAddon::Attached)
        .def_property_readonly(
            "layout_key", &PyHeaderAddon::LayoutKey,
            "The key given, or once the add-on has gone, the fresh key its save took for 0.");

    // The program's end unloads (and saves) what is still attached while its widgets and its
    // QApplication are there, before the interpreter lets go of them in no set order.
    py::module_::import("atexit").attr("register")(py::cpp_function([] { AttachedHeader::CloseAll(); }));
}
