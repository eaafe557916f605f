// Modal forms, popup menus and message boxes on nested Qt loops, closed the ways a user
// closes them, with real input events; a timer of the loop firing inside a modal loop; the
// header's right click opening a popup whose item opens a modal form, unwinding in order.

#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/qt/QtUser.h"
#include "tests/support/TempDir.h"
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/FileDialog.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/MsgBox.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListViewProbe.h>
#include <kolvex/loop/MessageLoop.h>
#include <kolvex/qt/QtBackend.h>

#include <QAbstractButton>
#include <QEventLoop>
#include <QThread>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QMessageBox>
#include <QWindow>

namespace {

using kx::forms::CommandButton;
using kx::forms::Form;
using kx::listview::ListView;
using kxqttest::Later;

// Outlives each backend it is passed to, as the argc of a Qt application has to.
int g_nArgc = 0;

// A dialog like the field chooser: a list, OK (the Default button) and Cancel; every
// control's KeyPress and the form's own close it on Escape when no button is its Cancel.
struct Chooser {
    // The handlers set up below capture this, so a Chooser must stay where it was built and not be
    // copied or moved; the tests hold it as a local or through a unique_ptr.
    std::shared_ptr<Form> form = std::make_shared<Form>("frmChooser");
    std::shared_ptr<ListView> lv;
    std::shared_ptr<CommandButton> btOk;
    std::shared_ptr<CommandButton> btCancel;
    // Each handler adds an entry as it runs, so a test can compare both which handlers ran and in
    // what order.
    std::vector<std::string> log;

    explicit Chooser(bool p_bCancelButton) {
        form->SetCaption("Field Chooser");
        form->SetBorderStyle(kx::forms::vbFixedDialog);
        form->SetClientWidth(3030);
        form->SetClientHeight(4890);
        lv = form->AddControl<ListView>("lvColumns");
        lv->SetWidth(2415);
        lv->SetHeight(4335);
        lv->SetView(kx::listview::lvwReport);
        lv->SetCheckboxes(kx::vbTrue);
        lv->ColumnHeaders()->Add(0, "", "ItemName", 2340.0f);
        lv->ListItems()->Add("~1", "Column1");
        btOk = form->AddControl<CommandButton>("btOk");
        btCancel = form->AddControl<CommandButton>("btCancel");
        for (auto [b, left, caption] : {std::tuple{btOk.get(), 480, "Ok"}, std::tuple{btCancel.get(), 1800, "Cancel"}}) {
            b->SetLeft(left);
            b->SetTop(4440);
            b->SetWidth(1215);
            b->SetHeight(375);
            b->SetCaption(caption);
        }
        btOk->SetDefault(kx::vbTrue);
        // With true, Escape presses btCancel and its OnClick runs. With false, Escape reaches the
        // KeyPress of the control that has the focus, and the escape handler closes the form.
        btCancel->SetCancel(kx::ToVBool(p_bCancelButton));
        btOk->OnClick = [this] {
            log.push_back("ok");
            form->Unload();
        };
        btCancel->OnClick = [this] {
            log.push_back("cancel");
            form->Unload();
        };
        auto escape = [this](const char* p_sWho) {
            return [this, p_sWho](int16_t& p_nKey) {
                log.push_back(std::string("key ") + std::to_string(p_nKey) + " " + p_sWho);
                // The entry is written before the Unload, whose OnQueryUnload adds its own, so the
                // log reads "key 27 lvColumns", then "unload 1". Other keys are logged and leave
                // the form open.
                if (p_nKey == 27) {
                    form->Unload();
                }
            };
        };
        lv->OnKeyPress = escape("lvColumns");
        btOk->OnKeyPress = escape("btOk");
        btCancel->OnKeyPress = escape("btCancel");
        form->OnKeyPress = escape("form");
        // The mode tells how the form was closed: 1 when Unload was called in code, 0 for the
        // close box. The first argument is left alone, so the unload goes ahead.
        form->OnQueryUnload = [this](int16_t&, int16_t p_nMode) { log.push_back("unload " + std::to_string(p_nMode)); };
    }
};

// Null until the form of that name is both modal and active, so a step that waits on it sends its
// keys and clicks to a window that is ready for them.
QWidget* ModalForm(const char* p_sName) {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->objectName() == p_sName && w->isActiveWindow() ? w : nullptr;
}

TEST(QtModal, ClosedByCancelEscapeOrTheCloseBox) {
    struct Case {
        const char* sName;
        bool bCancelButton;
        std::function<void(kx::qt::QtBackend&, Chooser&)> fnClose;
        std::vector<std::string> aLog;
    };
    const std::vector<Case> cases{
        {"the Cancel button clicked", false,
         [](auto& ui, Chooser& c) { QTest::mouseClick(ui.WidgetOf(*c.btCancel), Qt::LeftButton); },
         {"cancel", "unload 1"}},
        {"Escape with a Cancel button presses it", true,
         [](auto& ui, Chooser& c) { QTest::keyClick(ui.WindowOf(*c.form)->windowHandle(), Qt::Key_Escape); },
         {"cancel", "unload 1"}},
        {"Escape without one is KeyPress 27 of the focused control", false,
         [](auto& ui, Chooser& c) { QTest::keyClick(ui.WindowOf(*c.form)->windowHandle(), Qt::Key_Escape); },
         {"key 27 lvColumns", "unload 1"}},
        {"the close box runs no button's handler", false,
         [](auto& ui, Chooser& c) { ui.WindowOf(*c.form)->windowHandle()->close(); },
         {"unload 0"}},
    };
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.sName);
        Chooser c(tc.bCancelButton);
        Later later;
        later.When("the chooser is shown", [] { return ModalForm("frmChooser") != nullptr; },
                   [&] { tc.fnClose(ui, c); });
        // Blocks in a nested loop until the form is closed, so the closing step has to be queued
        // before it.
        c.form->Show(kx::forms::vbModal);
        EXPECT_TRUE(later.Done()) << later.Why();
        EXPECT_FALSE(c.form->IsLoaded());
        EXPECT_EQ(c.log, tc.aLog);
    }
    EXPECT_TRUE(ui.Errors().empty());
}

TEST(QtRun, TheEventLoopRunsUntilTheLastShownFormCloses) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    Chooser first(false);
    Chooser second(false);
    first.form->Show();
    second.form->Show();
    Later later;
    later.When("both are shown", [&] { return ui.WindowOf(*second.form)->isVisible(); },
               [&] { ui.WindowOf(*first.form)->windowHandle()->close(); });
    // Closing the first form must leave the loop running: this step waits for that form to be
    // unloaded and then clicks OK in the second, which works only if Run has not returned.
    later.When("one is left", [&] { return !first.form->IsLoaded(); },
               [&] { QTest::mouseClick(ui.WidgetOf(*second.btOk), Qt::LeftButton); });
    EXPECT_EQ(ui.Run(), 0);
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_EQ(first.log, std::vector<std::string>{"unload 0"});
    EXPECT_EQ(second.log, (std::vector<std::string>{"ok", "unload 1"}));
}

TEST(QtModal, ATimerFiresInsideTheModalLoop) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    Chooser c(false);
    int fired = 0;
    // Set before the modal Show, which blocks; nothing else closes the form, so without ticks
    // inside the nested loop the test would not get past Show.
    kx::loop::TimerId id = kx::loop::SetTimer(5, [&](kx::loop::TimerId p_nId, uint32_t) {
        if (++fired == 3) {
            // The timer is ended first, so no fourth tick can come while the form unloads.
            kx::loop::KillTimer(p_nId);
            c.form->Unload();
        }
    });
    ASSERT_NE(id, 0u);
    c.form->Show(kx::forms::vbModal); // returns only once the timer has closed it
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(c.form->IsLoaded());
    EXPECT_EQ(kx::loop::RunningTimerCount(), 0u);
}

TEST(QtTimers, ATimerSetOnAnotherThreadFiresInThatThreadsLoop) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    std::atomic<int> fired{0};
    std::atomic<bool> onItsThread{true};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        std::thread::id self = std::this_thread::get_id();
        // A timer fires from the event loop of the thread that set it, so the worker runs one of
        // its own. The timer is ended before quit, while the loop it refers to still exists.
        QEventLoop loop;
        kx::loop::SetTimer(2, [&](kx::loop::TimerId p_nId, uint32_t) {
            // Once false it stays false, so one tick on a wrong thread is enough to fail the test.
            // The flag and the counter are atomic because the worker writes them and the test's
            // thread reads them.
            onItsThread = onItsThread && std::this_thread::get_id() == self;
            if (++fired == 2) {
                kx::loop::KillTimer(p_nId);
                loop.quit();
            }
        });
        loop.exec();
    }));
    worker->start();
    // A timer that does not fire would leave the worker in its loop; after 20 seconds the wait
    // gives up and the assertion fails.
    ASSERT_TRUE(worker->wait(QDeadlineTimer(20000)));
    EXPECT_EQ(fired.load(), 2);
    EXPECT_TRUE(onItsThread.load());
    EXPECT_EQ(kx::loop::RunningTimerCount(), 0u);
}

// The open popup menu, and the point in it of the item with the caption.
QMenu* OpenMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}
// The point is in the menu's own coordinates, as QTest's mouse calls take it. Without such an item
// the test is marked as failed and (0, 0) comes back.
QPoint ItemPoint(QMenu& p_menu, const QString& p_sCaption) {
    for (QAction* a : p_menu.actions()) {
        if (a->text() == p_sCaption) {
            return p_menu.actionGeometry(a).center();
        }
    }
    ADD_FAILURE() << "no menu item " << p_sCaption.toStdString();
    return {};
}

TEST(QtPopup, AChoiceRunsItsClickAndADismissalNothing) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto host = std::make_shared<Form>("frmPopup");
    auto menu = host->AddMenu("mnListPopUp", "mnListPopUp");
    std::vector<std::string> clicks;
    for (const char* caption : {"Alpha", "Beta"}) {
        // caption is captured by value, since the loop variable is gone by the time an item is
        // clicked; clicks lives until the end of the test.
        menu->AddItem(std::string("mi") + caption, caption)->OnClick = [&clicks, caption] { clicks.push_back(caption); };
    }
    {
        Later later;
        later.When("the menu is open", [] { return OpenMenu() != nullptr && OpenMenu()->isVisible(); }, [] {
            QTest::mouseClick(OpenMenu(), Qt::LeftButton, {}, ItemPoint(*OpenMenu(), "Beta"));
        });
        // Returns once the menu has closed, with the chosen item's handler already run, so clicks
        // can be checked straight away.
        host->PopupMenu(*menu);
        EXPECT_TRUE(later.Done()) << later.Why();
        EXPECT_EQ(clicks, std::vector<std::string>{"Beta"});
    }
    {
        Later later;
        later.When("the menu is open again", [] { return OpenMenu() != nullptr && OpenMenu()->isVisible(); },
                   [] { QTest::keyClick(OpenMenu()->windowHandle(), Qt::Key_Escape); });
        host->PopupMenu(*menu);
        EXPECT_TRUE(later.Done()) << later.Why();
        EXPECT_EQ(clicks, std::vector<std::string>{"Beta"}); // dismissed: no click
    }
    host->Unload();
}

TEST(QtMsgBox, AnswersTheButtonPressed) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    struct Case {
        int32_t nStyle;
        std::function<void(QMessageBox&)> fnAnswer;
        int32_t nAnswer;
    };
    // Mouse and keyboard both occur: Escape answers vbCancel where there is a Cancel button, and
    // Return answers vbOK in a box with that one button.
    const std::vector<Case> cases{
        {kx::forms::vbYesNoCancel | kx::forms::vbQuestion,
         [](QMessageBox& b) { QTest::mouseClick(b.button(QMessageBox::No), Qt::LeftButton); }, kx::forms::vbNo},
        {kx::forms::vbYesNoCancel, [](QMessageBox& b) { QTest::mouseClick(b.button(QMessageBox::Yes), Qt::LeftButton); },
         kx::forms::vbYes},
        {kx::forms::vbOKCancel, [](QMessageBox& b) { QTest::keyClick(b.windowHandle(), Qt::Key_Escape); },
         kx::forms::vbCancel},
        {kx::forms::vbOKOnly | kx::forms::vbCritical,
         [](QMessageBox& b) { QTest::keyClick(b.windowHandle(), Qt::Key_Return); }, kx::forms::vbOK},
        {kx::forms::vbAbortRetryIgnore,
         [](QMessageBox& b) { QTest::mouseClick(b.button(QMessageBox::Retry), Qt::LeftButton); }, kx::forms::vbRetry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nStyle);
        Later later;
        later.When("the box is shown",
                   [] {
                       auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                       return b != nullptr && b->isVisible();
                   },
                   [&] {
                       auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                       EXPECT_EQ(b->text(), "Save the layout?");
                       EXPECT_EQ(b->windowTitle(), "Harnix");
                       c.fnAnswer(*b);
                   });
        EXPECT_EQ(kx::forms::MsgBox("Save the layout?", c.nStyle, "Harnix"), c.nAnswer);
        EXPECT_TRUE(later.Done()) << later.Why();
    }
}

TEST(QtFileDialog, AChosenFileIsItsFileNameAndACancelKeepsIt) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    kxtest::TempDir dir;
    kxtest::WriteBytes(dir.File("TestFile.dat"), {1, 2, 3});
    auto form = std::make_shared<Form>("frmGeneral");
    auto dlg = form->AddControl<kx::forms::FileDialog>("dlgFile");
    dlg->SetInitDir(dir.Path().string());
    dlg->SetDialogTitle("Layout file");
    dlg->SetFilter("Layout files (*.dat)|*.dat|All files|*.*");
    auto openDialog = [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); };
    // Choosing comes first: the cancelled round needs a name from before to show that it is kept.
    for (bool choose : {true, false}) {
        SCOPED_TRACE(choose ? "chosen" : "cancelled");
        Later later;
        later.When("the dialog is shown", [&] { return openDialog() != nullptr && openDialog()->isVisible(); }, [&] {
            QFileDialog* fd = openDialog();
            EXPECT_EQ(fd->windowTitle(), "Layout file");
            // In the filter set above, descriptions and patterns alternate between the bars. A
            // description that already names its pattern is kept, and one without gets it added,
            // so "All files" becomes "All files (*.*)".
            EXPECT_EQ(fd->nameFilters(), (QStringList{"Layout files (*.dat)", "All files (*.*)"}));
            if (!choose) {
                QTest::keyClick(fd->windowHandle(), Qt::Key_Escape);
                return;
            }
            // The object name of the name field in Qt's own file dialog, which a native system
            // dialog would not have.
            auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            // A bare name is looked up in the dialog's folder, the InitDir set above, so FileName
            // comes back as the full path.
            name->setText("TestFile.dat");
            QTest::keyClick(fd->windowHandle(), Qt::Key_Return);
        });
        dlg->ShowOpen();
        EXPECT_TRUE(later.Done()) << later.Why();
        EXPECT_EQ(dlg->FileName(), dir.File("TestFile.dat")); // a cancel keeps the name chosen before
    }
}

// A right click on the header opens the popup from inside the list's notification; its item
// opens the chooser modally; Cancel closes it, and everything unwinds in order before the
// list's own procedure sees the notification.
TEST(QtNesting, RightClickPopupModalUnwindInsideTheHeaderEvent) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto host = std::make_shared<Form>("frmHost");
    host->SetClientWidth(6000);
    host->SetClientHeight(3000);
    auto lv = host->AddControl<ListView>("ListView1");
    lv->SetWidth(6000);
    lv->SetHeight(3000);
    lv->SetView(kx::listview::lvwReport);
    for (int i = 1; i <= 3; ++i) {
        lv->ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f);
    }
    auto popup = std::make_shared<Form>("frmPopup");
    auto menu = popup->AddMenu("mnListPopUp", "mnListPopUp");
    auto item = menu->AddItem("miFieldChooser", "Field Chooser...");
    std::vector<std::string> log;
    // Declared out here so that the chooser made in OnClick lives past the handler and the closing
    // step can reach its Cancel button. It is null until the item is chosen.
    std::unique_ptr<Chooser> chooser;
    item->OnClick = [&] {
        log.push_back("chosen");
        chooser = std::make_unique<Chooser>(false);
        chooser->form->OnLoad = [&] { log.push_back("chooser loaded"); };
        // Runs inside the popup's loop, which itself runs inside the header's event. The line
        // after it is logged only when the chooser has closed; the chooser's first entry,
        // "cancel", comes from the button's handler, which runs before the unload.
        chooser->form->Show(kx::forms::vbModal);
        log.push_back("modal returned: " + chooser->log.front());
    };
    host->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ui.WindowOf(*host)));
    kxqttest::HeaderRecorder rec(*lv);
    rec.OnNotification = [&](const kx::listview::HeaderNotification& p_n) {
        if (p_n.eAction == kx::listview::EHeaderAction::haRightClick) {
            log.push_back("right click " + std::to_string(p_n.nColumn));
            popup->PopupMenu(*menu);
            // Still inside the notification, so the list's own count must be 0 here; it reaches 1
            // only after this handler returns, as checked at the end.
            log.push_back("popup returned, list handled " +
                          std::to_string(kx::listview::ListViewProbe::NotificationsHandled(*lv)));
        }
    };
    auto* tree = qobject_cast<QTreeWidget*>(ui.WidgetOf(*lv));
    ASSERT_NE(tree, nullptr);
    // Section 2 counted from 0 is column 3 in the notification. The global point is worked out
    // before the click, to compare with where the menu opens.
    QPoint press = kxqttest::SectionMiddle(*tree->header(), 2);
    QPoint pointer = tree->header()->viewport()->mapToGlobal(press);
    Later later;
    later.When("the menu is open", [] { return OpenMenu() != nullptr && OpenMenu()->isVisible(); },
               [pointer] {
                   EXPECT_EQ(OpenMenu()->pos(), pointer); // at the pointer
                   // The menu opened on the press; the user lets the right button go, then clicks.
                   QTest::mouseRelease(OpenMenu(), Qt::RightButton, {}, QPoint(-5, -5));
                   QTest::mouseClick(OpenMenu(), Qt::LeftButton, {}, ItemPoint(*OpenMenu(), "Field Chooser..."));
               });
    // By the time this condition holds, the item's handler has set chooser, so the step may use
    // it.
    later.When("the chooser is shown", [] { return ModalForm("frmChooser") != nullptr; },
               [&] { QTest::mouseClick(ui.WidgetOf(*chooser->btCancel), Qt::LeftButton); });
    // The press opens the popup, so this call returns only after the modal form, the popup and the
    // notification have ended, in that order.
    QTest::mouseClick(tree->header()->viewport(), Qt::RightButton, {}, press);
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_EQ(log, (std::vector<std::string>{"right click 3", "chosen", "chooser loaded", "modal returned: cancel",
                                             "popup returned, list handled 0"}));
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*lv), 1);
    EXPECT_TRUE(ui.Errors().empty());
    host->Unload();
    popup->Unload();
}

} // namespace
