// Orders and returns in one window, each list with the Kolvex column add-on: a right click on
// a header offers "Field Chooser...", and the layout of each list is kept in one file.
//   qt-view [LAYOUT_FILE] [--next-version]
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "views.h"

int main(int argc, char** argv) {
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
