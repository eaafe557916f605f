// Where dialogs open: a form centred on its owner, a message box and the file dialog, with
// the owner in each corner of the screen, lie whole on the owner's screen, at every opening
// (also once no window is active any more, as without a window manager after a dialog
// closed). Checked from the real windows' frames.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/qt/QtUser.h"
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/FileDialog.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/MsgBox.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/FormPeer.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

namespace {

using kx::forms::Form;
using kxqttest::Later;

int g_nArgc = 0;

std::string Text(const QRect& p_r) {
    return std::to_string(p_r.left()) + "," + std::to_string(p_r.top()) + " " + std::to_string(p_r.width()) + "x" +
           std::to_string(p_r.height());
}

std::shared_ptr<Form> MakeForm(const char* p_sName, int p_nWidth, int p_nHeight, int16_t p_nStartUp) {
    auto f = std::make_shared<Form>(p_sName);
    f->SetBorderStyle(kx::forms::vbFixedDialog);
    f->SetClientWidth(p_nWidth);
    f->SetClientHeight(p_nHeight);
    f->SetStartUpPosition(p_nStartUp);
    f->AddControl<kx::forms::CommandButton>("btOk");
    return f;
}

QWidget* ShownModal() {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed() ? w
                                                                                                          : nullptr;
}

struct Corner {
    const char* sName;
    bool bRight;
    bool bBottom;
};

class QtPlacement : public ::testing::Test {
protected:
    kx::qt::QtBackend ui{g_nArgc, nullptr};
    // Harnix's form: smaller than the dialogs that open over it.
    std::shared_ptr<Form> owner = MakeForm("frmOwner", 5175, 3960, kx::forms::vbStartUpWindowsDefault);
    QRect area;

    void SetUp() override {
        owner->Show();
        QWidget* w = ui.WindowOf(*owner);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        if (qEnvironmentVariableIsSet("KX_WINDOW_MANAGER")) {
            // Run under one: the owner has its frame once the window manager took it.
            QTest::qWaitFor([w] { return w->frameGeometry() != w->geometry(); }, 5000);
            ASSERT_NE(w->frameGeometry(), w->geometry()) << "no window manager framed the window";
        }
        area = w->screen()->availableGeometry();
    }
    void TearDown() override { owner->Unload(); }

    // Puts the owner's frame into a corner of the screen's free area.
    void MoveOwner(const Corner& p_c) {
        QWidget* w = ui.WindowOf(*owner);
        const QSize frame = w->frameGeometry().size();
        const QPoint to(p_c.bRight ? area.right() - frame.width() + 1 : area.left(),
                        p_c.bBottom ? area.bottom() - frame.height() + 1 : area.top());
        w->move(to);
        QTest::qWaitFor([&] { return w->frameGeometry().topLeft() == to; }, 5000);
        ASSERT_EQ(w->frameGeometry().topLeft(), to) << p_c.sName;
    }

    // The frame of a window opened over the owner: whole on the screen, and where centring
    // on the owner puts it once moved onto the screen.
    void ExpectPlaced(QWidget& p_w, const std::string& p_sWhat) {
        const QRect frame = p_w.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << p_sWhat << ": " << Text(frame) << " on " << Text(area);
        QRect centred(QPoint(0, 0), frame.size());
        centred.moveCenter(ui.WindowOf(*owner)->frameGeometry().center());
        const QRect expected = kx::qt::WholeOn(centred, area);
        // Qt's own dialogs centre with their own rounding.
        EXPECT_LE((frame.topLeft() - expected.topLeft()).manhattanLength(), 2)
            << p_sWhat << ": " << Text(frame) << ", not " << Text(expected);
    }
};

const Corner kCorners[] = {
    {"top left", false, false}, {"top right", true, false}, {"bottom left", false, true}, {"bottom right", true, true}};

TEST_F(QtPlacement, AFormCentredOnItsOwnerLiesWholeOnTheScreenAtEveryOpening) {
    // The field chooser's size, and a property sheet's, larger than the owner both ways.
    auto chooser = MakeForm("frmFieldChooser", 3030, 4890, kx::forms::vbStartUpOwner);
    auto sheet = MakeForm("PropertySheet", 5600, 6585, kx::forms::vbStartUpOwner);
    for (const Corner& c : kCorners) {
        MoveOwner(c);
        for (const auto& dlg : {chooser, sheet, chooser, sheet}) {
            const std::string what = dlg->Name() + " over the owner at the " + c.sName;
            Later later;
            later.When(what, [] { return ShownModal() != nullptr; }, [&] {
                ExpectPlaced(*ShownModal(), what);
                dlg->Unload();
            });
            dlg->Show(kx::forms::vbModal);
            EXPECT_TRUE(later.Done()) << later.Why();
        }
    }
    // A form centred on the screen, and a form larger than the screen: its top left corner
    // stays in sight.
    auto centred = MakeForm("frmScreen", 3030, 4890, kx::forms::vbStartUpScreen);
    auto huge = MakeForm("frmHuge", (area.width() + 100) * 15, (area.height() + 100) * 15, kx::forms::vbStartUpOwner);
    for (const auto& dlg : {centred, huge}) {
        Later later;
        later.When(dlg->Name(), [] { return ShownModal() != nullptr; }, [&] {
            const QRect frame = ShownModal()->frameGeometry();
            if (dlg == centred) {
                EXPECT_LE((frame.center() - area.center()).manhattanLength(), 2) << Text(frame);
            } else {
                EXPECT_EQ(frame.topLeft(), area.topLeft()) << Text(frame);
            }
            dlg->Unload();
        });
        dlg->Show(kx::forms::vbModal);
        EXPECT_TRUE(later.Done()) << later.Why();
    }
    EXPECT_TRUE(ui.Errors().empty());
}

TEST_F(QtPlacement, MessageBoxesAndTheFileDialogOpenOverTheOwnerOnTheScreen) {
    auto general = MakeForm("frmGeneral", 3030, 4890, kx::forms::vbStartUpOwner);
    auto dlg = general->AddControl<kx::forms::FileDialog>("dlgFile");
    for (const Corner& c : kCorners) {
        MoveOwner(c);
        for (int i = 0; i < 2; ++i) {
            const std::string what = std::string("the box over the owner at the ") + c.sName;
            Later later;
            later.When(what, [] { return qobject_cast<QMessageBox*>(ShownModal()) != nullptr; }, [&] {
                ExpectPlaced(*ShownModal(), what);
                QTest::keyClick(ShownModal()->windowHandle(), Qt::Key_Return);
            });
            kx::forms::MsgBox("The column layout could not be used.", kx::forms::vbExclamation, "Harnix");
            EXPECT_TRUE(later.Done()) << later.Why();
        }
        const std::string what = std::string("the file dialog over the owner at the ") + c.sName;
        Later later;
        later.When(what, [] { return qobject_cast<QFileDialog*>(ShownModal()) != nullptr; }, [&] {
            const QRect frame = ShownModal()->frameGeometry();
            EXPECT_TRUE(area.contains(frame)) << what << ": " << Text(frame);
            QTest::keyClick(ShownModal()->windowHandle(), Qt::Key_Escape);
        });
        dlg->ShowOpen();
        EXPECT_TRUE(later.Done()) << later.Why();
    }
    EXPECT_TRUE(ui.Errors().empty());
}

} // namespace
