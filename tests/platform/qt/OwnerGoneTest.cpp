// A message box or the file dialog open over a program's own window that the program deletes
// meanwhile (from a timer in the dialog's loop): the dialog goes with its owner, its caller
// gets the answer of a cancel, and nothing freed is touched (run it in the sanitizer build).

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>

#include "tests/platform/qt/QtUser.h"
#include <kolvex/forms/FileDialog.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/MsgBox.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/QtBackendImpl.h>

namespace {

int g_nArgc = 0;

TEST(QtOwnerGone, ADialogWhoseOwnerTheProgramDeletesEndsAsCancelled) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto holder = std::make_shared<kx::forms::Form>("frmHolder");
    auto file = holder->AddControl<kx::forms::FileDialog>("dlgFile");
    file->SetFileName("kept.dat");
    struct Case {
        const char* sWhat;
        std::function<bool()> fnShown;
        std::function<void()> fnOpen;
    };
    int32_t answer = 0;
    const Case cases[] = {
        {"a message box",
         [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
         [&] { answer = kx::forms::MsgBox("Save the changes?", kx::forms::vbYesNoCancel, "Orders"); }},
        {"the file dialog",
         [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
         [&] { file->ShowOpen(); }},
    };
    for (const Case& c : cases) {
        auto window = std::make_unique<QWidget>();
        window->setGeometry(40, 40, 400, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << c.sWhat;
        // The dialog opens over the program's window.
        kx::qt::QtBackend::Impl::Of(ui).UserActsIn(window.get());
        kxqttest::Later later;
        later.When(c.sWhat, c.fnShown, [&] {
            EXPECT_EQ(QApplication::activeModalWidget()->parentWidget(), window.get()) << c.sWhat;
            window.reset();
        });
        c.fnOpen();
        EXPECT_TRUE(later.Done()) << c.sWhat << ": " << later.Why();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.sWhat;
    }
    EXPECT_EQ(answer, kx::forms::vbCancel);
    EXPECT_EQ(file->FileName(), "kept.dat");
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

} // namespace
