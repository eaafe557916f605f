// Orders and returns in one window, each list with the Kolvex column add-on: a right click on
// a header offers "Field Chooser...", and the layout of each list is kept in one file.
//   qt-view [LAYOUT_FILE] [--next-version]
#include <cstring>
#include <iostream>

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "views.h"

int main(int argc, char** argv) {
    // Before Qt, which needs no display for this.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << "Usage: qt-view [LAYOUT_FILE] [--next-version]\n\n"
                         "Orders and returns, each list with the Kolvex column add-on; both layouts are kept\n"
                         "in LAYOUT_FILE (default ~/.config/kolvex-qt-view/columns.layout).\n"
                         "  --next-version  the orders gain a ninth column, Discount\n";
            return 0;
        }
    }
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    const bool next = args.removeAll("--next-version") > 0;
    const QString file =
        !args.isEmpty() ? args.first() : QDir::homePath() + "/.config/kolvex-qt-view/columns.layout";
    QDir().mkpath(QFileInfo(file).absolutePath());
    ViewsWindow window(file, next);
    window.show();
    return QApplication::exec();
}
