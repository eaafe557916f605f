#!/usr/bin/python3
"""Orders in a QTreeView with the Kolvex column add-on: right-click the header for
"Field Chooser...", drag and resize; the layout is kept in the user's configuration folder.
    /usr/bin/python3 examples/pyqt-view/pyqt_view.py"""
import os
import sys

from PyQt6.QtCore import QStandardPaths, Qt
from PyQt6.QtGui import QStandardItem, QStandardItemModel
from PyQt6.QtWidgets import QApplication, QTreeView

import kolvex

COLUMNS = ["Order", "Date", "Customer", "City", "Total", "Status"]


class OrdersView(QTreeView):
    def __init__(self, layout_file):
        super().__init__()
        model = QStandardItemModel(self)
        for caption in COLUMNS:
            header = QStandardItem(caption)
            header.setData(caption.lower(), Qt.ItemDataRole.UserRole)  # the column's key
            model.setHorizontalHeaderItem(model.columnCount(), header)
        for row in range(1, 6):
            model.appendRow([QStandardItem(f"{caption} {row}") for caption in COLUMNS])
        self.setModel(model)
        self.setRootIsDecorated(False)
        # Stays with the header until the view goes (saving then), or columns.close().
        self.columns = kolvex.HeaderAddon(self.header(), layout_file=layout_file, key=1,
                                          key_role=Qt.ItemDataRole.UserRole)


def layout_file():
    folder = QStandardPaths.writableLocation(QStandardPaths.StandardLocation.AppConfigLocation)
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, "columns.layout")


if __name__ == "__main__":
    app = QApplication(sys.argv)
    app.setApplicationName("kolvex-pyqt-view")
    view = OrdersView(layout_file())
    view.setWindowTitle("Orders")
    view.resize(640, 240)
    view.show()
    sys.exit(app.exec())
