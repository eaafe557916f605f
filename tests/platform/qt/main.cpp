// The Qt tests need one QApplication for the whole run, made before any test (offscreen
// unless QT_QPA_PLATFORM says otherwise); with --kx-probe-no-display the program only tries
// to start the backend and says why it cannot.

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/qt/QtBackend.h>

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
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS(); // listing needs no window system
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the tests need no display unless told
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
