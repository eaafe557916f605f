#include "AttachedHeader.h"

#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>

#include <kolvex/qt/QtBackend.h>

namespace py = pybind11;

namespace kolvex::python {

namespace {

// While the add-on's end or Python code runs on this object's stack.
struct BusyScope {
    explicit BusyScope(int& p_n) : n(p_n) { ++n; }
    ~BusyScope() { --n; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    int& n;
};

// The add-ons attached and not yet gone, on the GUI thread only.
std::vector<QPointer<AttachedHeader>>& Attached() {
    static std::vector<QPointer<AttachedHeader>> s_aAttached;
    return s_aAttached;
}

std::unique_ptr<kx::qt::QtBackend>& Backend() {
    static std::unique_ptr<kx::qt::QtBackend> s_oBackend;
    return s_oBackend;
}

} // namespace

void AttachedHeader::EnsureBackend() {
    if (!Backend() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        static int s_nArgc = 0;
        Backend() = std::make_unique<kx::qt::QtBackend>(s_nArgc, nullptr);
        // A program whose QApplication goes before the interpreter ends (one made in its
        // main()) lets go of the add-ons and the backend while it is still there.
        qAddPostRoutine(&AttachedHeader::CloseAll);
    }
}

AttachedHeader::AttachedHeader(QHeaderView* p_wHeader, kx::qt::HeaderAddonOptions p_oOptions,
                               py::object p_fnOnKey, std::shared_ptr<int32_t> p_oLastKey)
    : m_oAddon(p_wHeader, std::move(p_oOptions)), m_fnOnKey(std::move(p_fnOnKey)),
      m_oLastKey(std::move(p_oLastKey)) {
    setParent(p_wHeader);
    // The header may go from Python code that the add-on's end runs (the callback), or while
    // that end waits for the user's menu or chooser to close: this object stays until the
    // end has come (connected after the add-on's own watch, it runs after it).
    connect(p_wHeader, &QObject::destroyed, this, [this] {
        if (Busy() || Waiting()) {
            setParent(nullptr);
            m_bLetGo = true;
        }
    });
    if (m_oAddon.LayoutKey() == 0) {
        m_bFreshKey = true;
        m_oAddon.OnLayoutKey = [this](int32_t p_nKey) { KeyTaken(p_nKey); };
    }
    std::erase_if(Attached(), [](const QPointer<AttachedHeader>& p) { return p.isNull(); });
    Attached().emplace_back(this);
}

AttachedHeader::~AttachedHeader() {
    Close(); // a no-op once the header's end has closed it
    ++m_nBusy;
    *m_oLastKey = m_oAddon.LayoutKey();
    if (!m_fnOnKey) {
        return;
    }
    // The header may go from C++ (an event loop that let the GIL go), or after the
    // interpreter has ended, when the callback can only be let go of.
    if (Py_IsInitialized() != 0) {
        py::gil_scoped_acquire gil;
        m_fnOnKey = py::object();
    } else {
        m_fnOnKey.release();
    }
}

void AttachedHeader::Close() {
    const BusyScope busy{m_nBusy};
    m_oAddon.Close();
}

void AttachedHeader::CloseAll() {
    const std::vector<QPointer<AttachedHeader>> attached = std::exchange(Attached(), {});
    for (const QPointer<AttachedHeader>& a : attached) {
        if (!a.isNull() && a->Busy()) {
            Attached().push_back(a); // deleted from where it is busy, never from here
        } else {
            delete a.data();
        }
    }
    if (!Attached().empty()) {
        return;
    }
    if (QCoreApplication::instance() != nullptr) {
        Backend().reset();
    } else {
        (void)Backend().release(); // its end needs the QApplication; the process is ending
    }
}

void AttachedHeader::LetGo() {
    if (Busy()) {
        return; // deleted from where it is busy, never from here
    }
    if (Waiting()) {
        m_bLetGo = true; // deleted once the add-on's end has handed over the key
        return;
    }
    delete this;
}

void AttachedHeader::KeyTaken(int32_t p_nKey) {
    m_bFreshKey = false;
    *m_oLastKey = p_nKey;
    if (m_bLetGo) {
        deleteLater(); // the add-on's end is on the stack
    }
    const BusyScope busy{m_nBusy};
    py::gil_scoped_acquire gil;
    // Called once; the callback is let go of here, where the GIL is held.
    py::object fn = std::exchange(m_fnOnKey, py::object());
    if (!fn || fn.is_none()) {
        return;
    }
    try {
        fn(p_nKey);
    } catch (py::error_already_set& e) {
        // Nobody to raise it to: the add-on goes from Close or from the header's end.
        e.discard_as_unraisable("kolvex.HeaderAddon on_layout_key callback");
    }
}

} // namespace kolvex::python
