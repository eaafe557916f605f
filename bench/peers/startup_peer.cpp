// The start-up peer: a bare Qt program that shows what Harnix shows, a fixed window of
// 345 by 264 pixels filled by a three-column list with two rows, and prints "shown" once the
// window is on the screen, found as Harnix's scripted user finds it (a 1 ms timer that asks
// whether the window is exposed). Then it closes and ends.

#include <cstdio>

#include <QApplication>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

namespace {

void WhenShown(QWidget& p_w) {
    QTimer::singleShot(1, &p_w, [&p_w] {
        if (p_w.windowHandle() != nullptr && p_w.windowHandle()->isExposed()) {
            std::printf("shown\n");
            std::fflush(stdout);
            p_w.close();
            return;
        }
        WhenShown(p_w);
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Harnix");
    window.setFixedSize(345, 264);
    auto* tree = new QTreeWidget(&window);
    tree->setGeometry(0, 0, 345, 265);
    tree->setRootIsDecorated(false);
    tree->setHeaderLabels({"Column1", "Column2", "Column3"});
    for (int c = 0; c < 3; ++c) {
        tree->header()->resizeSection(c, 96);
    }
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"Ada", "Bert", "Cleo"}));
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"Dora", "Emil", "Fenna"}));
    window.show();
    WhenShown(window);
    return QApplication::exec();
}
