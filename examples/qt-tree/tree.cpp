// A folder's files in a QTreeView whose columns the user chooses: a right click on the header
// offers "Field Chooser...", and the layout is kept in a file. Users of the version before,
// which kept the header in QSettings, start with the columns they had.
//   qt-tree
#include "tree.h"

#include <cstring>
#include <iostream>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <kolvex/automation/AutomationError.h>

FilesWindow::FilesWindow() : view(new QTreeView(this)) {
    FillFiles(m_oFiles);
    m_oSorted.setSourceModel(&m_oFiles);
    view->setModel(&m_oSorted);
    (new QVBoxLayout(this))->addWidget(view);

    // The lines Kolvex needs; they replace the program's restoreState and saveState.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    kx::qt::HeaderAddonOptions options;
    options.sLayoutFile = (folder + "/columns.layout").toStdString();
    options.nLayoutKey = 1;
    options.aHeaderState = QSettings().value(kHeaderStateKey).toByteArray(); // read on the first run only
    try {
        columns = std::make_unique<kx::qt::HeaderAddon>(view->header(), options);
    } catch (const kx::AutomationError& e) { // the tree works on without a chooser
        std::cerr << "qt-tree: " << e.Description() << " (error " << e.Number() << ")\n";
    }
}

void FillFiles(QStandardItemModel& p_oFiles) {
    p_oFiles.setHorizontalHeaderLabels({"Name", "Size", "Type", "Modified", "Owner"});
    auto row = [](const QStringList& p_aCells) {
        QList<QStandardItem*> items;
        for (const QString& cell : p_aCells) {
            items << new QStandardItem(cell);
        }
        return items;
    };
    QList<QStandardItem*> docs = row({"docs", "", "Folder", "2026-11-02", "ann"});
    docs[0]->appendRow(row({"guide.pdf", "1.2 MB", "PDF document", "2026-10-30", "ann"}));
    docs[0]->appendRow(row({"notes.txt", "4 KB", "Text", "2026-11-02", "bob"}));
    p_oFiles.appendRow(docs);
    p_oFiles.appendRow(row({"build.sh", "2 KB", "Shell script", "2026-09-14", "bob"}));
    p_oFiles.appendRow(row({"photo.jpg", "3.4 MB", "JPEG image", "2026-08-01", "ann"}));
}

#ifndef QT_TREE_NO_MAIN // the user test has a main of its own
int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << "Usage: qt-tree\n\nA folder's files in a tree whose columns a right click on the header "
                     "chooses;\nthe layout is kept in ~/.config/Kolvex Examples/qt-tree/columns.layout.\n";
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Kolvex Examples");
    QApplication::setApplicationName("qt-tree");
    FilesWindow window;
    window.show();
    return QApplication::exec();
}
#endif
