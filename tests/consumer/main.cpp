// A Qt program with the add-on on its own view's header, built outside Kolvex's build: by a
// project that adds Kolvex's source tree, or against an installed prefix through pkg-config.
// consumer LAYOUT_FILE attaches, closes (which saves) and checks that the file was written.
#include <cstdio>

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/qt/HeaderAddon.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer LAYOUT_FILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({"Name", "Size", "Date"});
    QTreeView view;
    view.setModel(&model);
    try {
        kx::qt::HeaderAddonOptions options;
        options.sLayoutFile = argv[1];
        options.aKeys = {"name", "size", "date"};
        kx::qt::HeaderAddon addon(view.header(), options);
        if (!addon.IsAttached()) {
            std::fprintf(stderr, "consumer: the add-on is not attached\n");
            return 1;
        }
        addon.Close();
    } catch (const kx::AutomationError& e) {
        std::fprintf(stderr, "consumer: %s (error %d)\n", e.Description().c_str(), static_cast<int>(e.Number()));
        return 1;
    }
    if (!QFileInfo(QString::fromLocal8Bit(argv[1])).isFile()) {
        std::fprintf(stderr, "consumer: no layout file %s after the add-on closed\n", argv[1]);
        return 1;
    }
    std::printf("consumer: attached and saved\n");
    return 0;
}
