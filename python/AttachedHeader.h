#pragma once
// One header's add-on for the Python module: a child of the header, so that the add-on lives
// as long as the header does (or until Close) whatever becomes of the Python object, which
// only watches it.

#include <cstdint>
#include <memory>

#include <QObject>
#include <QPointer>

#include <pybind11/pybind11.h>

#include <kolvex/qt/HeaderAddon.h>

class QHeaderView;

namespace kolvex::python {

class AttachedHeader : public QObject {
public:
    // Raises what the add-on raises; the header is then the program's alone again. The
    // callback, when given, is called with the fresh key of a given 0 as the add-on goes;
    // p_oLastKey gets the layout's key at this object's end, for the Python object.
    AttachedHeader(QHeaderView* p_wHeader, kx::qt::HeaderAddonOptions p_oOptions, pybind11::object p_fnOnKey,
                   std::shared_ptr<int32_t> p_oLastKey);
    ~AttachedHeader() override;

    kx::qt::HeaderAddon& Addon() { return m_oAddon; }
    // Unloads the add-on (saving); the header is the program's alone again.
    void Close();
    // Inside Close or the end, where Python code (the callback, a slot on the header) may
    // run: the object must not be deleted from there.
    bool Busy() const { return m_nBusy > 0; }
    // A fresh key whose add-on has not yet ended: its end, waiting for the user's menu or
    // chooser to close, hands over the key the layout was saved under.
    bool Waiting() const { return m_bFreshKey; }
    // Deletes this object now, or once it is neither busy nor waiting (Close's caller).
    void LetGo();
    // The module's one backend for every header, made once the program has its QApplication:
    // kept until the program's end, it outlives every add-on, even one whose view goes while
    // the add-on's own modal form runs on it.
    static void EnsureBackend();
    // Unloads (saving) and lets go of every add-on still attached, then of the backend: the
    // program's end, while its widgets and its QApplication are still there.
    static void CloseAll();

private:
    void KeyTaken(int32_t p_nKey);

    kx::qt::HeaderAddon m_oAddon;
    pybind11::object m_fnOnKey; // released with the GIL held
    std::shared_ptr<int32_t> m_oLastKey;
    int m_nBusy = 0;
    bool m_bFreshKey = false;
    bool m_bLetGo = false;
};

} // namespace kolvex::python
