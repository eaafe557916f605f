#!/usr/bin/python3
"""The Python module kolvex on PyQt6 views, offscreen with real input (QtTest): the field
chooser from a right click, a new run of the program keeping the layout, divider drags next
to a hidden column, a view deleted while the chooser is open, and the errors raised.
    QT_QPA_PLATFORM=offscreen PYTHONPATH=BUILD/python /usr/bin/python3 tests/python/test_kolvex.py
Nothing is registered: the add-on's library is the one installed with the run time. With --run LAYOUT [CAPTION] it is one run of the example program
instead: it unticks CAPTION in the chooser, prints the columns and ends without close()."""
import gc
import os
import subprocess
import sys
import tempfile
import time
import unittest

from PyQt6 import sip
from PyQt6.QtCore import QPoint, QTimer, Qt
from PyQt6.QtGui import QStandardItem, QStandardItemModel
from PyQt6.QtTest import QTest
from PyQt6.QtWidgets import (QApplication, QMenu, QStyle, QStyleOptionViewItem, QTableView, QTreeView,
                             QTreeWidget, QWidget)

import kolvex

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples", "pyqt-view"))
import pyqt_view  # noqa: E402  (the example is what the user runs)

NO_KEYS = Qt.KeyboardModifier.NoModifier
WAIT_S = 10  # for any one window or menu to come


class Later:
    """Steps run from inside whichever loop runs (a popup's, a modal dialog's) once ready;
    a step that never comes closes what is open, so that nothing hangs, and is named."""

    def __init__(self):
        self.missed = []
        self.errors = []
        self.pending = 0

    def when(self, what, ready, act):
        timer = QTimer(QApplication.instance())
        deadline = time.monotonic() + WAIT_S
        self.pending += 1

        def tick():
            ok = ready()
            if not ok and time.monotonic() < deadline:
                return
            timer.stop()
            timer.deleteLater()
            self.pending -= 1
            if not ok:
                self.missed.append(what)
                open_ = QApplication.activePopupWidget() or QApplication.activeModalWidget()
                if open_ is not None:
                    open_.close()
                return
            try:
                act()
            except BaseException as e:  # an exception may not leave a slot
                self.errors.append(f"{what}: {e!r}")

        timer.timeout.connect(tick)
        timer.start(5)

    def check(self):
        """Waits for every step to be taken or missed, then fails on what went wrong."""
        while self.pending > 0:
            QTest.qWait(5)
        if self.missed or self.errors:
            raise AssertionError("; ".join([f"waited in vain for {w}" for w in self.missed] + self.errors))


def mouse(action, widget, pos, button=Qt.MouseButton.LeftButton):
    """A mouse event through the window system, as a user's comes (the widget overloads of
    QTest bypass it, and with it the context menu)."""
    top = widget.window()
    at = widget.mapTo(top, pos)
    if action == "move":
        QTest.mouseMove(top.windowHandle(), at)
    else:
        getattr(QTest, "mouse" + action)(top.windowHandle(), button, NO_KEYS, at)


def popup():
    menu = QApplication.activePopupWidget()
    return menu if isinstance(menu, QMenu) and menu.isVisible() else None


def chooser():
    w = QApplication.activeModalWidget()
    return w if w is not None and w.objectName() == "frmFieldChooser" and w.isActiveWindow() else None


def section_of(view, caption):
    model = view.model()
    return next(c for c in range(model.columnCount()) if model.headerData(c, Qt.Orientation.Horizontal) == caption)


def middle(header, section):
    return QPoint(header.sectionViewportPosition(section) + header.sectionSize(section) // 2, header.height() // 2)


def shown(view):
    """The keys from left to right, a hidden one in brackets."""
    h = view.header()
    out = []
    for v in range(h.count()):
        section = h.logicalIndex(v)
        key = view.model().headerData(section, Qt.Orientation.Horizontal, Qt.ItemDataRole.UserRole)
        out.append(f"[{key}]" if h.isSectionHidden(section) else key)
    return " ".join(out)


def open_chooser(later, view, in_dialog, on="Order", item="Field Chooser..."):
    """A right click on the header, the popup's item, then the dialog is in_dialog's."""
    def choose():
        menu = popup()
        # The right button that opened the menu comes up (the menu opened as it went down).
        mouse("Release", menu, QPoint(-5, -5), Qt.MouseButton.RightButton)
        action = next(a for a in menu.actions() if a.text() == item)
        mouse("Click", menu, menu.actionGeometry(action).center())
    later.when("the header's popup menu", lambda: popup() is not None, choose)
    later.when("the field chooser", lambda: chooser() is not None, lambda: in_dialog(chooser()))
    h = view.header()
    mouse("Click", h.viewport(), middle(h, section_of(view, on)), Qt.MouseButton.RightButton)


def click_check_box(dialog, caption):
    entries = dialog.findChild(QTreeWidget, "lvColumns")
    item = next(entries.topLevelItem(i) for i in range(entries.topLevelItemCount())
                if entries.topLevelItem(i).text(0) == caption)
    opt = QStyleOptionViewItem()
    opt.initFrom(entries.viewport())
    opt.rect = entries.visualItemRect(item)
    opt.features = (QStyleOptionViewItem.ViewItemFeature.HasCheckIndicator
                    | QStyleOptionViewItem.ViewItemFeature.HasDisplay)
    box = entries.style().subElementRect(QStyle.SubElement.SE_ItemViewItemCheckIndicator, opt, entries)
    mouse("Click", entries.viewport(), box.center())


def press(dialog, name):
    button = dialog.findChild(QWidget, name)
    mouse("Click", button, button.rect().center())


def untick(view, caption):
    """Through the chooser: untick the entry of that caption, then OK."""
    later = Later()
    open_chooser(later, view, lambda dialog: (click_check_box(dialog, caption), press(dialog, "btOk")))
    later.check()


def start(layout_file):
    view = pyqt_view.OrdersView(layout_file)
    view.setGeometry(20, 20, 640, 240)
    view.show()
    view.activateWindow()
    if not QTest.qWaitForWindowActive(view):
        raise AssertionError("the view's window did not become active")
    return view


def drag(viewport, at, to):
    mouse("Press", viewport, at)
    steps = 5
    for i in range(1, steps + 1):
        mouse("move", viewport, at + (to - at) * (i / steps))
    mouse("Release", viewport, to)


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.layout = os.path.join(self.dir.name, "columns.layout")

    def tearDown(self):
        # What Qt deletes later goes before the next test.
        QApplication.processEvents()
        QApplication.sendPostedEvents(None, 0)
        self.dir.cleanup()

    def run_program(self, *args):
        """One run of the example program in a process of its own."""
        done = subprocess.run([sys.executable, os.path.abspath(__file__), "--run", self.layout, *args],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()


class UserTest(Case):
    def test_a_column_hidden_through_the_chooser_stays_hidden_in_a_new_run(self):
        # The first run ends without close(): the module's end saves.
        self.assertEqual(self.run_program("Customer"), "[customer] order date city total status")
        self.assertEqual(self.run_program(), "[customer] order date city total status")
        # And in this process, a view deleted (which saves) and a new one.
        view = start(self.layout)
        untick(view, "City")
        self.assertEqual(shown(view), "[city] [customer] order date total status")
        sip.delete(view)
        self.assertEqual(shown(start(self.layout)), "[city] [customer] order date total status")

    def test_divider_drags_next_to_a_hidden_column_keep_it_closed(self):
        view = start(self.layout)
        untick(view, "Customer")
        h = view.header()
        vp = h.viewport()
        date = section_of(view, "Date")
        customer = section_of(view, "Customer")
        width = h.sectionSize(date)
        # Date's right divider, 40 pixels to the right; then the header's left edge, where the
        # hidden column's divider lies, dragged as well.
        at = QPoint(h.sectionViewportPosition(date) + width - 1, h.height() // 2)
        drag(vp, at, at + QPoint(40, 0))
        self.assertEqual(h.sectionSize(date), width + 40)
        drag(vp, QPoint(1, h.height() // 2), QPoint(60, h.height() // 2))
        self.assertTrue(h.isSectionHidden(customer) or h.sectionSize(customer) == 0, shown(view))
        self.assertEqual(shown(view), "[customer] order date city total status")
        sip.delete(view)
        again = start(self.layout)
        self.assertEqual(shown(again), "[customer] order date city total status")
        self.assertEqual(again.header().sectionSize(date), width + 40)

    def test_the_view_deleted_while_the_chooser_is_open(self):
        view = start(self.layout)
        columns = view.columns
        later = Later()
        seen = []

        def delete_then_ok(dialog):
            sip.delete(view)
            seen.append(columns.attached)
            # The user's next click, on whatever stands.
            if chooser() is not None:
                press(dialog, "btOk")
        open_chooser(later, view, delete_then_ok)
        later.check()
        later = Later()
        later.when("the chooser to go", lambda: chooser() is None, lambda: None)
        QTest.qWait(50)
        later.check()
        self.assertEqual(seen, [False])
        self.assertFalse(columns.attached)
        columns.close()  # harmless
        self.assertEqual(columns.layout_key, 1)

    def test_the_popup_takes_the_keywords_and_a_dropped_object_stays_attached(self):
        view = QTreeView()
        model = QStandardItemModel(view)
        model.setHorizontalHeaderLabels(pyqt_view.COLUMNS)
        view.setModel(model)
        view.setGeometry(20, 20, 640, 240)
        kolvex.HeaderAddon(view.header(), layout_file=self.layout, key=2, keys=["a", "b", "c", "d", "e", "f"],
                           popup_caption="Columns...", popup_column_items=True, popup_size_items=True,
                           always_shown=["a"])
        gc.collect()
        view.show()
        self.assertTrue(QTest.qWaitForWindowActive(view))
        later = Later()
        texts = []

        enabled = {}

        def read_and_leave():
            texts.extend(a.text() for a in popup().actions() if not a.isSeparator())
            enabled.update({a.text(): a.isEnabled() for a in popup().actions() if not a.isSeparator()})
            popup().close()
        later.when("the header's popup menu", lambda: popup() is not None, read_and_leave)
        mouse("Click", view.header().viewport(), middle(view.header(), 0), Qt.MouseButton.RightButton)
        later.check()
        self.assertIn("Columns...", texts)
        self.assertNotIn("Field Chooser...", texts)
        self.assertIn("Customer", texts)  # the column items
        self.assertIn("Size Column to Fit", texts)
        self.assertFalse(enabled["Order"])  # always shown: its item cannot hide it
        self.assertTrue(enabled["Customer"])
        sip.delete(view)


class ErrorTest(Case):
    def make_view(self):
        view = QTreeView()
        model = QStandardItemModel(view)
        model.setColumnCount(3)
        view.setModel(model)
        return view

    def test_save_state_bytes_become_the_first_layout(self):
        # The program's own columns as its users left them: Status moved first, Customer hidden,
        # Order widened; kept as QSettings keeps them, a QByteArray.
        before = QTreeView()
        model = QStandardItemModel()
        for caption in pyqt_view.COLUMNS:
            item = QStandardItem(caption)
            item.setData(caption.lower(), Qt.ItemDataRole.UserRole)
            model.setHorizontalHeaderItem(model.columnCount(), item)
        before.setModel(model)
        h = before.header()
        h.moveSection(h.visualIndex(5), 0)
        h.hideSection(2)
        h.resizeSection(0, 211)
        state = h.saveState()
        sip.delete(before)
        for what, given in [("a QByteArray", state), ("bytes", bytes(state.data()))]:
            with self.subTest(what):
                layout = os.path.join(self.dir.name, what.replace(" ", "") + ".layout")
                view = QTreeView()
                view.setModel(model)
                columns = kolvex.HeaderAddon(view.header(), layout_file=layout, key=1,
                                             key_role=Qt.ItemDataRole.UserRole, save_state=given)
                self.assertEqual(shown(view), "[customer] status order date city total")
                self.assertEqual(view.header().sectionSize(0), 211)
                columns.close()
                # The file has the layout now: other bytes are not used again.
                again = kolvex.HeaderAddon(view.header(), layout_file=layout, key=1,
                                           key_role=Qt.ItemDataRole.UserRole, save_state=b"garbage")
                self.assertEqual(shown(view), "[customer] status order date city total")
                again.close()
                sip.delete(view)
        with self.assertRaises(TypeError):
            kolvex.HeaderAddon(self.make_view().header(), layout_file=self.layout, save_state="text")

    def test_a_layout_file_the_add_on_cannot_use_raises_and_is_kept(self):
        # A directory of two entries that claims a third: cut short by the file's end.
        damaged = bytes([3, 0, 0, 0]) + b"\x01\x00\x00\x00" * 2
        with open(self.layout, "wb") as f:
            f.write(damaged)
        view = self.make_view()
        with self.assertRaises(kolvex.Error) as raised:
            kolvex.HeaderAddon(view.header(), layout_file=self.layout, key=1)
        self.assertEqual(raised.exception.number, 62)
        self.assertIn(self.layout, raised.exception.description)
        self.assertIn("(error 62)", str(raised.exception))
        with open(self.layout, "rb") as f:
            self.assertEqual(f.read(), damaged)
        # The header is the program's again: a good file attaches.
        good = kolvex.HeaderAddon(view.header(), layout_file=os.path.join(self.dir.name, "good.layout"), key=1)
        self.assertTrue(good.attached)
        good.close()
        sip.delete(view)

    def test_a_save_that_fails_raises_from_close(self):
        view = self.make_view()
        columns = kolvex.HeaderAddon(view.header(), layout_file=self.dir.name, key=1)  # a folder
        with self.assertRaises(kolvex.Error) as raised:
            columns.close()
        self.assertEqual(raised.exception.number, 75)
        self.assertFalse(columns.attached)
        sip.delete(view)

    def test_what_is_refused(self):
        view = self.make_view()
        table = QTableView(view)
        table.setModel(view.model())
        cases = [
            ("not a header", lambda: kolvex.HeaderAddon(view, layout_file=self.layout), TypeError, "QHeaderView"),
            ("unknown keyword", lambda: kolvex.HeaderAddon(view.header(), layot_file=self.layout), TypeError,
             "layot_file"),
            ("a key that is text", lambda: kolvex.HeaderAddon(view.header(), key="1"), TypeError, "key takes an int"),
            ("a key past 32 bits", lambda: kolvex.HeaderAddon(view.header(), key=2 ** 31), ValueError, "key"),
            ("keys as one str", lambda: kolvex.HeaderAddon(view.header(), keys="abc"), TypeError, "keys"),
            ("from_registry as int", lambda: kolvex.HeaderAddon(view.header(), from_registry=1), TypeError,
             "from_registry takes a bool"),
            ("a vertical header", lambda: kolvex.HeaderAddon(table.verticalHeader(), layout_file=self.layout),
             kolvex.Error, "horizontal header"),
        ]
        for what, attach, error, text in cases:
            with self.subTest(what):
                with self.assertRaises(error) as raised:
                    attach()
                self.assertIn(text, str(raised.exception))
        deleted = self.make_view()
        header = deleted.header()
        sip.delete(deleted)
        with self.assertRaises(RuntimeError):
            kolvex.HeaderAddon(header, layout_file=self.layout)
        sip.delete(view)

    def test_an_object_that_outlives_its_header_is_harmless_and_has_the_fresh_key(self):
        view = self.make_view()
        keys = []
        columns = kolvex.HeaderAddon(view.header(), layout_file=self.layout, key=0, on_layout_key=keys.append)
        self.assertEqual(columns.layout_key, 0)
        sip.delete(view)  # saves, taking a fresh key
        self.assertEqual(keys, [1])
        self.assertFalse(columns.attached)
        self.assertEqual(columns.layout_key, 1)
        columns.close()
        self.assertEqual(keys, [1])

    def test_a_callback_that_raises_is_reported_and_the_key_kept(self):
        view = self.make_view()
        seen = []

        def fails(key):
            raise ValueError(f"no room for key {key}")
        before, sys.unraisablehook = sys.unraisablehook, lambda u: seen.append(str(u.exc_value))
        try:
            columns = kolvex.HeaderAddon(view.header(), layout_file=self.layout, key=0, on_layout_key=fails)
            columns.close()
        finally:
            sys.unraisablehook = before
        self.assertEqual(seen, ["no room for key 1"])
        self.assertEqual(columns.layout_key, 1)
        sip.delete(view)

    def test_the_example_keeps_its_layout_in_the_users_configuration_folder(self):
        self.assertEqual(pyqt_view.layout_file(),
                         os.path.join(os.environ["XDG_CONFIG_HOME"], "kolvex-pyqt-view", "columns.layout"))


def one_run(layout, caption=None):
    view = start(layout)
    if caption is not None:
        untick(view, caption)
    print(shown(view))
    return 0  # no close(): the program's end saves


if __name__ == "__main__":
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    if "--run" not in sys.argv:
        scratch = tempfile.TemporaryDirectory()
        os.environ["XDG_CONFIG_HOME"] = os.path.join(scratch.name, "config")
        os.environ["KOLVEX_REGISTRY"] = os.path.join(scratch.name, "registry.db")
    app = QApplication(sys.argv[:1])
    app.setApplicationName("kolvex-pyqt-view")
    app.setStyle("Fusion")
    if "--run" in sys.argv:
        args = sys.argv[sys.argv.index("--run") + 1:]
        sys.exit(one_run(*args))
    unittest.main(verbosity=2)
