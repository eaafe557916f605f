// The form of a window, as a host that names or drives windows asks it (Harnix names the
// active window and finds the modal form on top): a form's window gives its form, a modal
// one while its loop runs; a control's widget, a message box, a program's own window and a
// window whose form unloaded give none.

#include <memory>

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>

#include "tests/platform/qt/QtUser.h"
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/MsgBox.h>
#include <kolvex/qt/QtBackend.h>

namespace {

int g_nArgc = 0;

TEST(QtFormOfWindow, AFormsWindowGivesItsFormAndNoOtherWindowDoes) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto main = std::make_shared<kx::forms::Form>("frmMain");
    auto bt = main->AddControl<kx::forms::CommandButton>("btGo");
    main->Load();
    main->Show();
    QPointer<QWidget> window = ui.WindowOf(*main);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ui.FormOf(window), main.get());
    EXPECT_EQ(ui.FormOf(ui.WidgetOf(*bt)), nullptr);
    EXPECT_EQ(ui.FormOf(nullptr), nullptr);
    QWidget own;
    EXPECT_EQ(ui.FormOf(&own), nullptr);

    auto dialog = std::make_shared<kx::forms::Form>("frmDialog");
    kxqttest::Later later;
    later.When("the modal form", [&] { return ui.FormOf(QApplication::activeModalWidget()) != nullptr; },
               [&] {
                   EXPECT_EQ(ui.FormOf(QApplication::activeModalWidget()), dialog.get());
                   dialog->Unload();
               });
    later.When("the message box", [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
               [&] {
                   EXPECT_EQ(ui.FormOf(QApplication::activeModalWidget()), nullptr);
                   QApplication::activeModalWidget()->close();
               });
    dialog->Show(kx::forms::vbModal);
    kx::forms::MsgBox("Done?", kx::forms::vbOKOnly, "Orders");
    EXPECT_TRUE(later.Done()) << later.Why();

    main->Unload();
    ASSERT_NE(window, nullptr); // Qt deletes it once the event loop runs again
    EXPECT_EQ(ui.FormOf(window), nullptr);
    EXPECT_TRUE(ui.Errors().empty());
}

} // namespace
