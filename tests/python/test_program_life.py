#!/usr/bin/python3
"""The module kolvex in the shapes PyQt6 programs take: a QApplication made in main() that goes
before the interpreter ends, a view deleted from the fresh key's callback inside close(), and
what QSettings and pathlib hand over (None for a user without a saved state, a Path).
    QT_QPA_PLATFORM=offscreen PYTHONPATH=BUILD/python /usr/bin/python3 tests/python/test_program_life.py
With --main LAYOUT ORDER [CAPTION] it is one run of a program whose QApplication and view are
locals of its main(): it unticks CAPTION in the chooser, prints the columns and returns."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

from PyQt6 import sip
from PyQt6.QtCore import QSettings, Qt
from PyQt6.QtWidgets import QApplication

import kolvex

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import test_kolvex as user  # noqa: E402  (its user's steps: the chooser, the columns shown)


def main(layout, order, caption=None):
    """A program's main(): its QApplication and its view go as it returns, in ORDER."""
    app = QApplication(sys.argv[:1])
    app.setStyle("Fusion")
    view = user.start(layout)
    if caption is not None:
        user.untick(view, caption)
    print(user.shown(view), flush=True)
    if order == "app-first":
        del app  # the view goes after it, as main() returns
    return 0


class ProgramLife(user.Case):
    def bare(self):
        """The example's view, its own add-on closed (on a file of its own): the header is the
        program's alone."""
        view = user.start(os.path.join(self.dir.name, "example.layout"))
        view.columns.close()
        return view

    def run_main(self, order, *args):
        done = subprocess.run([sys.executable, os.path.abspath(__file__), "--main", self.layout, order, *args],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, f"the program's end: {done.stderr}")
        return done.stdout.strip()

    def test_an_application_made_in_main_ends_cleanly_and_keeps_the_users_layout(self):
        for order in ["locals", "app-first"]:
            with self.subTest(order):
                if os.path.exists(self.layout):
                    os.remove(self.layout)
                self.assertEqual(self.run_main(order, "City"), "[city] order date customer total status")
                self.assertEqual(self.run_main(order), "[city] order date customer total status")

    def test_the_view_deleted_from_the_fresh_keys_callback_inside_close(self):
        for then_close in [False, True]:
            with self.subTest(then_close=then_close):
                view = self.bare()
                keys = []

                def taken(key):
                    keys.append(key)
                    sip.delete(view)  # the header, and the add-on's object on it, go here
                    if then_close:
                        columns.close()
                columns = kolvex.HeaderAddon(view.header(), layout_file=self.layout, key=0,
                                             key_role=Qt.ItemDataRole.UserRole, on_layout_key=taken)
                columns.close()
                self.assertTrue(sip.isdeleted(view))
                self.assertEqual(len(keys), 1)
                self.assertEqual(columns.layout_key, keys[0])
                self.assertFalse(columns.attached)
                columns.close()
                self.assertEqual(len(keys), 1)

    def test_a_fresh_key_reaches_the_program_when_the_add_on_goes_while_the_user_is_in_its_menu(self):
        # close() while the header menu is open, the view deleted while the chooser is: the
        # end waits for them to close, then saves under a fresh key the program must learn.
        def close_in_menu(view, columns, later):
            later.when("the header's popup menu", lambda: user.popup() is not None, columns.close)
            h = view.header()
            user.mouse("Click", h.viewport(), user.middle(h, 0), Qt.MouseButton.RightButton)

        def delete_in_chooser(view, columns, later):
            user.open_chooser(later, view, lambda dialog: sip.delete(view))

        for what, end in [("close() in the menu", close_in_menu), ("the view deleted in the chooser", delete_in_chooser)]:
            with self.subTest(what):
                if os.path.exists(self.layout):
                    os.remove(self.layout)
                view = self.bare()
                keys = []
                columns = kolvex.HeaderAddon(view.header(), layout_file=self.layout, key=0,
                                             key_role=Qt.ItemDataRole.UserRole, on_layout_key=keys.append)
                user.untick(view, "City")
                later = user.Later()
                end(view, columns, later)
                later.check()
                QApplication.processEvents()
                QApplication.sendPostedEvents(None, 0)
                self.assertFalse(columns.attached)
                self.assertEqual(keys, [1])
                self.assertEqual(columns.layout_key, 1)
                if not sip.isdeleted(view):
                    sip.delete(view)
                again = user.start(self.layout)
                self.assertEqual(user.shown(again), "[city] order date customer total status")
                sip.delete(again)

    def test_a_header_takes_one_add_on_at_a_time(self):
        view = user.start(self.layout)  # the example's own add-on is on it
        with self.assertRaises(kolvex.Error) as raised:
            kolvex.HeaderAddon(view.header(), layout_file=self.layout, key=2)
        self.assertEqual(raised.exception.number, 5)
        self.assertTrue(view.columns.attached)
        view.columns.close()
        again = kolvex.HeaderAddon(view.header(), layout_file=self.layout, key=2)
        self.assertTrue(again.attached)
        again.close()
        sip.delete(view)

    def test_what_qsettings_and_pathlib_hand_over(self):
        # A user of the earlier version who never moved a column has no state in QSettings.
        settings = QSettings(os.path.join(self.dir.name, "program.ini"), QSettings.Format.IniFormat)
        state = settings.value("view/header")
        self.assertIsNone(state)
        view = self.bare()
        columns = kolvex.HeaderAddon(view.header(), layout_file=pathlib.Path(self.layout), key=1,
                                     key_role=Qt.ItemDataRole.UserRole, save_state=state)
        self.assertTrue(columns.attached)
        self.assertEqual(user.shown(view), "order date customer city total status")
        user.untick(view, "Total")
        columns.close()
        self.assertTrue(os.path.exists(self.layout))
        again = kolvex.HeaderAddon(view.header(), layout_file=self.layout, key=1,
                                   key_role=Qt.ItemDataRole.UserRole)
        self.assertEqual(user.shown(view), "[total] order date customer city status")
        again.close()
        for wrong in [b"/tmp/columns.layout", 3, None]:
            with self.subTest(layout_file=wrong), self.assertRaises(TypeError):
                kolvex.HeaderAddon(view.header(), layout_file=wrong)
        # Forgotten, the user's layout would be kept nowhere; "" (nothing stored) is a choice.
        with self.assertRaisesRegex(TypeError, "layout_file"):
            kolvex.HeaderAddon(view.header(), key=1)
        kolvex.HeaderAddon(view.header(), layout_file="", key=1).close()
        sip.delete(view)


if __name__ == "__main__":
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    if "--main" in sys.argv:
        sys.exit(main(*sys.argv[sys.argv.index("--main") + 1:]))
    scratch = tempfile.TemporaryDirectory()
    os.environ["XDG_CONFIG_HOME"] = os.path.join(scratch.name, "config")
    os.environ["KOLVEX_REGISTRY"] = os.path.join(scratch.name, "registry.db")
    app = QApplication(sys.argv[:1])
    app.setStyle("Fusion")
    unittest.main(verbosity=2)
