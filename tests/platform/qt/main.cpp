// The Qt tests need one QApplication for the whole run, made before any test; with
// --kx-probe-no-display the program only tries to start the backend and says why it cannot.

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include "platform/automation/AutomationError.h"
#include "platform/qt/QtBackend.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--kx-probe-no-display") == 0) {
        try {
            kx::qt::QtBackend ui(argc, argv);
            std::puts("started");
            return 0;
        } catch (const kx::AutomationError& e) {
            std::fprintf(stderr, "%s\n", e.Description().c_str());
            return 3;
        }
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
