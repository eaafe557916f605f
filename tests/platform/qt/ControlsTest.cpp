// The widgets of the run time's controls: one of the right kind for each, where and as large
// as the control says; check boxes ticked by a click and by Space; a picture of a shown form;
// a clear error, not an abort, when there is no display.

#include <memory>
#include <set>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/platform/qt/QtUser.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestSupport.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/PropertyPage.h>
#include <kolvex/container/PropertySheet.h>
#include <kolvex/forms/ComboBox.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/Frame.h>
#include <kolvex/forms/Image.h>
#include <kolvex/forms/Label.h>
#include <kolvex/forms/OptionButton.h>
#include <kolvex/forms/Picture.h>
#include <kolvex/forms/TabStrip.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/DisplayCheck.h>
#include <kolvex/qt/QtBackend.h>

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWindow>

namespace {

using namespace kx::forms;
using kx::listview::ListView;

// Qt needs the argument count it is given to stay alive as long as its application object, so the
// count is a global rather than a local of each test. Zero goes with the null argument vector
// passed beside it.
int g_nArgc = 0;

// Adds a control of type T to anything that holds controls (a form, a frame or a property page),
// then places it. The numbers are in the control's own units, 15 to a pixel: a width of 1215 and a
// height of 375 give a widget of 81 by 25 pixels. The control is returned so that a caller can go
// on setting it up.
template <class T> std::shared_ptr<T> Put(ControlHolder& p_h, const char* p_sName, int p_nLeft, int p_nTop, int p_nWidth,
                                          int p_nHeight) {
    auto c = p_h.AddControl<T>(p_sName);
    c->SetLeft(p_nLeft);
    c->SetTop(p_nTop);
    c->SetWidth(p_nWidth);
    c->SetHeight(p_nHeight);
    return c;
}

// A form with one of each control the system uses.
struct EveryControl {
    std::shared_ptr<Form> form = std::make_shared<Form>("frmAll");
    std::shared_ptr<Frame> fra;
    EveryControl() {
        form->SetCaption("Every control");
        // At 15 units to a pixel this is 6000 / 15 = 400 by 4500 / 15 = 300, the window size the
        // first test expects.
        form->SetClientWidth(6000);
        form->SetClientHeight(4500);
        auto bt = Put<CommandButton>(*form, "btOk", 150, 150, 1215, 375);
        bt->SetCaption("Ok");
        auto up = Put<CommandButton>(*form, "btUp", 1500, 150, 375, 495);
        up->SetStyle(vbButtonGraphical);
        // The picture has six rows of eleven characters. The first test expects an icon of 11 by 6
        // pixels, so one character stands for one pixel; a changed row count or width must be
        // changed there too.
        up->SetPicture(Picture::FromRows({"     #     ", "    ###    ", "   #####   ", "  #######  ", " ######### ",
                                          "###########"}));
        Put<TextBox>(*form, "txtFile", 150, 750, 3000, 315)->SetText("TestFile.dat");
        auto cmb = Put<ComboBox>(*form, "cmbList", 150, 1200, 3000, 315);
        cmb->SetStyle(vbComboDropdownList);
        cmb->AddItem("ListView1");
        cmb->AddItem("ListView2");
        // The index counts from 0, so this picks ListView2. The typing test relies on it: one
        // press of the Up key must have an entry above to move to.
        cmb->SetListIndex(1);
        // The frame is kept as a member because the first test compares its widget with the parent
        // of an option button's widget.
        fra = Put<Frame>(*form, "frmVisible", 3300, 150, 2550, 1500);
        fra->SetCaption("Path");
        Put<OptionButton>(*fra, "optFile", 150, 300, 2000, 300)->SetCaption("File");
        // One button of the pair starts chosen, so that a later click on optFile has something to
        // deselect.
        Put<OptionButton>(*fra, "optReg", 150, 750, 2000, 300)->SetValue(kx::vbTrue);
        Put<Label>(*form, "lblName", 150, 1650, 3000, 255)->SetCaption("List name:");
        auto img = Put<Image>(*form, "imgIcon", 150, 2100, 480, 480);
        img->SetPicture(Picture::FromRows({"####", "#  #", "#  #", "####"}));
        auto lv = Put<ListView>(*form, "lvColumns", 1500, 2100, 4350, 2250);
        lv->SetView(kx::listview::lvwReport);
        lv->ColumnHeaders()->Add(0, "", "ItemName", 2340.0f);
        lv->ListItems()->Add("~1", "Column1");
    }
};

// Shows a form with every kind of control and compares each widget with its control by class,
// name, place and text. It then changes controls from the program to see the widgets follow, and
// at the end unloads the form to see the backend forget both window and widgets.
TEST(QtControls, EachControlHasAWidgetOfItsKindWhereItSays) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    EveryControl all;
    all.form->Show();
    QWidget* window = ui.WindowOf(*all.form);
    // Position and visibility are only worth reading once the window is really on the screen. The
    // assertion ends the test on a null window, which the lines below would otherwise dereference.
    ASSERT_TRUE(window != nullptr && QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), "Every control");
    EXPECT_EQ(window->size(), QSize(400, 300));
    struct Expect {
        const char* sName;
        const char* sClass;
        QString sText;
    };
    // One row for each control, found by name. The last column is what the widget displays, so the
    // combo box is listed with its chosen entry and the list with its first column's header.
    const std::vector<Expect> expected{
        {"btOk", "QPushButton", "Ok"},       {"btUp", "QPushButton", ""},
        {"txtFile", "QLineEdit", "TestFile.dat"}, {"cmbList", "QComboBox", "ListView2"},
        {"frmVisible", "QGroupBox", "Path"}, {"optFile", "QRadioButton", "File"},
        {"optReg", "QRadioButton", ""},      {"lblName", "QLabel", "List name:"},
        {"imgIcon", "QLabel", ""},           {"lvColumns", "QTreeWidget", "ItemName"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.sName);
        auto ctl = all.form->FindControl(e.sName);
        QWidget* w = ui.WidgetOf(*ctl);
        ASSERT_NE(w, nullptr);
        // The name comes from Qt's meta object and is compared exactly. A subclass that declares
        // its own Q_OBJECT would report its own name and fail here, even though the casts below
        // would still accept it.
        EXPECT_STREQ(w->metaObject()->className(), e.sClass);
        EXPECT_EQ(w->objectName(), e.sName);
        // Both sides are relative to the parent, so controls inside the frame need no offset:
        // optFile at 150, 300 must be at pixel 10, 20 of the group box. Fractions are dropped, so
        // its width of 2000 becomes 133.
        EXPECT_EQ(w->geometry(), QRect(ctl->Left() / 15, ctl->Top() / 15, ctl->Width() / 15, ctl->Height() / 15));
        EXPECT_TRUE(w->isVisible());
        QString text;
        // Each widget class keeps its text under a different getter. None of the classes tried
        // here derives from another, so at most one branch matches and their order does not
        // matter.
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            text = b->text();
        } else if (auto* t = qobject_cast<QLineEdit*>(w)) {
            text = t->text();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            text = c->currentText();
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            text = g->title();
        } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
            text = r->text();
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
        } else if (auto* tr = qobject_cast<QTreeWidget*>(w)) {
            text = tr->headerItem()->text(0);
        }
        EXPECT_EQ(text, e.sText);
    }
    // The frame holds its option buttons; the graphical button shows its arrow.
    EXPECT_EQ(ui.WidgetOf(*all.form->FindControl("optReg"))->parentWidget(), ui.WidgetOf(*all.fra));
    // The value was set before the form was shown, so this checks that the state a control already
    // has is carried into its widget. The lookup starts at the form and still finds a button that
    // sits in the frame.
    EXPECT_TRUE(qobject_cast<QRadioButton*>(ui.WidgetOf(*all.form->FindControl("optReg")))->isChecked());
    EXPECT_EQ(qobject_cast<QPushButton*>(ui.WidgetOf(*all.form->FindControl("btUp")))->iconSize(), QSize(11, 6));
    // Program changes reach the widgets.
    all.form->ControlOf<TextBox>("txtFile")->SetText("Other.dat");
    all.form->ControlOf<CommandButton>("btOk")->SetEnabled(kx::vbFalse);
    all.form->SetCaption("Changed");
    EXPECT_EQ(qobject_cast<QLineEdit*>(ui.WidgetOf(*all.form->FindControl("txtFile")))->text(), "Other.dat");
    EXPECT_FALSE(ui.WidgetOf(*all.form->FindControl("btOk"))->isEnabled());
    EXPECT_EQ(window->windowTitle(), "Changed");
    // Outside report view the list shows no header.
    auto lv = all.form->ControlOf<ListView>("lvColumns");
    auto* tree = qobject_cast<QTreeWidget*>(ui.WidgetOf(*lv));
    EXPECT_FALSE(tree->isHeaderHidden());
    lv->SetView(kx::listview::lvwList);
    // The same widget is asked before and after the change of view, so the header has to go while
    // the window is open, not just when the widget is made.
    EXPECT_TRUE(tree->isHeaderHidden());
    all.form->Unload();
    // The form and its controls outlive the unloading, but the backend no longer has widgets for
    // them. Widget pointers fetched earlier, such as window and tree, must not be used from here
    // on.
    EXPECT_EQ(ui.WindowOf(*all.form), nullptr);
    EXPECT_EQ(ui.WidgetOf(*all.form->FindControl("btOk")), nullptr);
}

// Sends real Qt mouse and key events to the widgets and checks what arrives at the controls: the
// text and the order of its events, the choice within an option group, and the index of a
// drop-down list.
TEST(QtControls, TypingAndChoosingReachTheControls) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    EveryControl all;
    std::vector<std::string> log;
    auto txt = all.form->ControlOf<TextBox>("txtFile");
    // The handlers capture by reference, so txt does not own itself through its own handler. The
    // log and the control variables must therefore stay in scope while the form can still raise
    // events.
    txt->OnChange = [&] { log.push_back("change " + txt->Text()); };
    txt->OnKeyPress = [&](int16_t& p_nKey) {
        log.push_back("key " + std::to_string(p_nKey));
        if (p_nKey == 'x') {
            p_nKey = 0; // a handler may swallow a key
        }
    };
    auto opt = all.form->ControlOf<OptionButton>("optFile");
    opt->OnClick = [&] { log.push_back("option"); };
    all.form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ui.WindowOf(*all.form)));
    txt->SetText("");
    // Drops whatever replacing the text has logged, so that the comparison below sees the typed
    // keys alone.
    log.clear();
    QWidget* edit = ui.WidgetOf(*txt);
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_TRUE(txt->HasFocus());
    for (char c : {'a', 'x', 'b'}) {
        // The key goes to the window, not to the edit box, and Qt passes it on to the widget with
        // the focus, as with a real keyboard. The click above is therefore needed first.
        QTest::keyClick(edit->window()->windowHandle(), c);
    }
    EXPECT_EQ(txt->Text(), "ab");
    EXPECT_EQ(qobject_cast<QLineEdit*>(edit)->text(), "ab");
    // Each key press is reported before the change it causes. Key 97 (a) gives "change a"; key 120
    // (x) is set to 0 by the handler and so has no change after it; key 98 (b) then gives "change
    // ab".
    EXPECT_EQ(log, (std::vector<std::string>{"key 97", "change a", "key 120", "key 98", "change ab"}));
    // A click on an option button chooses it and deselects its group's other.
    QWidget* radio = ui.WidgetOf(*opt);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2)); // on its circle
    EXPECT_EQ(opt->Value(), kx::vbTrue);
    EXPECT_EQ(all.form->ControlOf<OptionButton>("optReg")->Value(), kx::vbFalse);
    EXPECT_FALSE(qobject_cast<QRadioButton*>(ui.WidgetOf(*all.form->FindControl("optReg")))->isChecked());
    EXPECT_EQ(log.back(), "option");
    // Picking an entry of the drop-down list.
    auto cmb = all.form->ControlOf<ComboBox>("cmbList");
    auto* combo = qobject_cast<QComboBox*>(ui.WidgetOf(*cmb));
    // Keys sent to the window reach only the focused widget, and the focus was last moved by the
    // click on the option button. Without this line the Up key would not go to the combo box.
    combo->setFocus();
    QTest::keyClick(combo->window()->windowHandle(), Qt::Key_Up);
    EXPECT_EQ(cmb->ListIndex(), 0);
    // Errors thrown in handlers are collected by the backend instead of reaching the test, so a
    // test has to look for them itself.
    EXPECT_TRUE(ui.Errors().empty());
    all.form->Unload();
}

// Ticks three rows in three ways: the first by a click on its box, the second by the Space key,
// the third from the program. The list's items count from 1 and the tree's rows from 0, so Item(2)
// and topLevelItem(1) are the same row.
TEST(QtControls, CheckBoxesTickByAClickAndBySpace) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto form = std::make_shared<Form>("frmChooser");
    auto lv = Put<ListView>(*form, "lvColumns", 0, 0, 2415, 4335);
    lv->SetView(kx::listview::lvwReport);
    lv->SetCheckboxes(kx::vbTrue);
    lv->ColumnHeaders()->Add(0, "", "ItemName", 2340.0f);
    for (int i = 1; i <= 3; ++i) {
        lv->ListItems()->Add("~" + std::to_string(i), "Column" + std::to_string(i));
    }
    std::vector<std::string> log;
    lv->OnItemClick = [&](const auto& p_item) { log.push_back("click " + p_item->Text()); };
    lv->OnKeyPress = [&](int16_t& p_nKey) { log.push_back("key " + std::to_string(p_nKey)); };
    form->Show();
    auto* tree = qobject_cast<QTreeWidget*>(ui.WidgetOf(*lv));
    ASSERT_TRUE(tree != nullptr && QTest::qWaitForWindowExposed(tree->window()));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, kxqttest::CheckPoint(*tree, 0));
    EXPECT_EQ(lv->ListItems()->Item(1)->Checked(), kx::vbTrue);
    // A click on the check box only ticks: no row is selected or clicked.
    EXPECT_EQ(lv->SelectedItem(), nullptr);
    EXPECT_TRUE(tree->selectedItems().isEmpty());
    // The second row by a click on its text, then Space: ticked once, by the run time.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(1)).center());
    EXPECT_EQ(lv->SelectedItem()->Index(), 2);
    QTest::keyClick(tree->window()->windowHandle(), Qt::Key_Space);
    // If Qt and the run time both acted on the key, the two changes would cancel out and the row
    // would end up unticked. The control and the widget are both read, so that they cannot drift
    // apart unnoticed.
    EXPECT_EQ(lv->ListItems()->Item(2)->Checked(), kx::vbTrue);
    EXPECT_EQ(tree->topLevelItem(1)->checkState(0), Qt::Checked);
    QTest::keyClick(tree->window()->windowHandle(), Qt::Key_Space);
    EXPECT_EQ(lv->ListItems()->Item(2)->Checked(), kx::vbFalse);
    EXPECT_EQ(tree->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(lv->ListItems()->Item(3)->Checked(), kx::vbFalse);
    // The click on the first row's box left no entry. The second row's click and the two presses
    // of Space (code 32) left one each, so no event was reported twice.
    EXPECT_EQ(log, (std::vector<std::string>{"click Column2", "key 32", "key 32"}));
    // The program's tick reaches the box and is not taken for the user's.
    lv->ListItems()->Item(3)->SetChecked(kx::vbTrue);
    EXPECT_EQ(tree->topLevelItem(2)->checkState(0), Qt::Checked);
    EXPECT_TRUE(ui.Errors().empty());
    form->Unload();
}

// Selects a row far below the visible part, first from the program and then with a key, and reads
// the scroll bar each time. Only the key may move it.
TEST(QtControls, TheProgramsSelectionDoesNotScrollTheList) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto form = std::make_shared<Form>("frmChooser");
    auto lv = Put<ListView>(*form, "lvColumns", 0, 0, 2415, 4335);
    lv->SetView(kx::listview::lvwReport);
    lv->ColumnHeaders()->Add(0, "", "ItemName", 2340.0f);
    // The list is 4335 / 15 = 289 pixels high, too low for 60 rows, so it has something to scroll.
    for (int i = 1; i <= 60; ++i) {
        lv->ListItems()->Add("~" + std::to_string(i), "Column" + std::to_string(i));
    }
    form->Show();
    auto* tree = qobject_cast<QTreeWidget*>(ui.WidgetOf(*lv));
    ASSERT_TRUE(tree != nullptr && QTest::qWaitForWindowExposed(tree->window()));
    // Without a scroll range the bar would stay at 0 whatever happened, and the check after the
    // selection would prove nothing.
    ASSERT_GT(tree->verticalScrollBar()->maximum(), 0); // more rows than fit
    lv->ListItems()->Item(50)->SetSelected(kx::vbTrue);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(49));
    EXPECT_EQ(tree->verticalScrollBar()->value(), 0);
    // The user's own key still brings the current row into view.
    QTest::keyClick(tree->window()->windowHandle(), Qt::Key_Down);
    // The key moves on from the row the program selected, 50 to 51, which shows that Qt's current
    // row and the control's selection agree.
    EXPECT_EQ(lv->SelectedItem()->Index(), 51);
    EXPECT_GT(tree->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(ui.Errors().empty());
    form->Unload();
}

TEST(QtControls, AShownFormsPictureHasItsSizeAndIsNotBlank) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    EveryControl all;
    kxtest::TempDir dir;
    std::string path = dir.File("frmAll.png");
    // A picture needs the window of a shown form. Before Show the call must raise an error that
    // the program can catch.
    EXPECT_THROW(ui.SaveScreenshot(*all.form, path), kx::AutomationError); // not shown yet
    all.form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ui.WindowOf(*all.form)));
    ui.SaveScreenshot(*all.form, path);
    // Naming the format makes the load fail if the file holds some other kind of image.
    QImage img(QString::fromStdString(path), "PNG");
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(all.form->ClientWidth() / 15, all.form->ClientHeight() / 15));
    std::set<QRgb> colours;
    // Every second pixel in both directions is enough: 200 by 150 samples of the 400 by 300
    // picture. A blank window would give a single colour.
    for (int y = 0; y < img.height(); y += 2) {
        for (int x = 0; x < img.width(); x += 2) {
            colours.insert(img.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 4u); // the controls are drawn: text, frames, the arrow
    all.form->Unload();
}

// Qt does not support exceptions passing through its event loop, so an error thrown in a click
// handler has to be caught before it gets there. The test expects it in the backend's list of
// errors, with its number and text, and the form still working.
TEST(QtControls, AnErrorOfAHandlerStopsAtTheEdgeAndTheFormGoesOn) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    auto form = std::make_shared<Form>("frmHost");
    auto bt = Put<CommandButton>(*form, "btFail", 150, 150, 1215, 375);
    int clicks = 0;
    bt->OnClick = [&] {
        // Only the first click fails. The second must still reach the handler, giving two clicks,
        // and must add no error to the one already listed.
        if (++clicks == 1) {
            kx::RaiseRunTime(kx::rteSubscript);
        }
    };
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ui.WindowOf(*form)));
    QTest::mouseClick(ui.WidgetOf(*bt), Qt::LeftButton);
    ASSERT_EQ(ui.Errors().size(), 1u);
    EXPECT_NE(ui.Errors().front().find("error 9"), std::string::npos) << ui.Errors().front();
    EXPECT_NE(ui.Errors().front().find("Subscript out of range"), std::string::npos);
    QTest::mouseClick(ui.WidgetOf(*bt), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(ui.Errors().size(), 1u);
    form->Unload();
}

// A property sheet: its pages are tabs, only the selected one can be reached, OK closes it.
TEST(QtControls, APropertySheetShowsItsPagesAsTabs) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    std::vector<std::shared_ptr<kx::container::PropertyPage>> pages;
    // Both pages get a text box called txtName. That is no clash, because each page looks up its
    // own controls.
    for (const char* caption : {"General", "Columns"}) {
        auto p = std::make_shared<kx::container::PropertyPage>(std::string("pp") + caption);
        p->SetCaption(caption);
        p->SetClientWidth(4500);
        p->SetClientHeight(3000);
        Put<TextBox>(*p, "txtName", 150, 150, 2000, 315);
        pages.push_back(p);
    }
    auto sheet = std::make_shared<kx::container::PropertySheet>("Properties", pages,
                                                                std::vector<std::shared_ptr<Control>>{});
    // The steps have to be set up before the sheet is shown: the modal Show returns only when the
    // sheet has closed, so they run from inside its loop.
    kxqttest::Later later;
    later.When("the sheet is shown",
               [] { return QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget()->isVisible(); },
               [&] {
                   auto* tabs = qobject_cast<QTabWidget*>(ui.WidgetOf(*sheet->Tabs()));
                   ASSERT_NE(tabs, nullptr);
                   EXPECT_EQ(tabs->count(), 2);
                   EXPECT_EQ(tabs->tabText(1), "Columns");
                   QWidget* second = ui.WidgetOf(*pages[1]->FindControl("txtName"));
                   EXPECT_FALSE(second->isVisible());
                   tabs->tabBar()->setCurrentIndex(1); // as a click on the tab does
                   // The control counts its tabs from 1 and Qt from 0, so Qt's index 1 is tab 2
                   // here.
                   EXPECT_EQ(sheet->Tabs()->SelectedTab(), 2);
                   EXPECT_TRUE(second->isVisible());
                   // Pressing OK closes the sheet, which ends the modal loop and lets the Show
                   // call below return.
                   QTest::mouseClick(ui.WidgetOf(*sheet->OkButton()), Qt::LeftButton);
               });
    sheet->Show(vbModal);
    // Checked after the loop has ended, since a step that never ran would otherwise leave its
    // expectations silently untested.
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_FALSE(sheet->IsLoaded());
    EXPECT_TRUE(ui.Errors().empty());
}

// Starts this same test program again as a child, with a switch that makes it probe the start of
// the backend. A failed start, or an abort, then ends the child and not the test run.
TEST(QtBackendStart, NoDisplayIsAClearErrorNotAnAbort) {
    struct Case {
        const char* sDisplay;
        const char* sPlatform;
        const char* sError;
    };
    // A null display stands for an unset variable. The last case has no display either, yet must
    // complain of the unknown plugin, so the message names the cause that really applies.
    const Case cases[] = {
        {nullptr, "xcb", "the Qt backend cannot start: no display: DISPLAY is not set"},
        {":97", "xcb", "the Qt backend cannot start: the display \":97\" cannot be opened"},
        {nullptr, "nosuchplatform", "the Qt backend cannot start: Qt has no platform plugin \"nosuchplatform\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sError);
        kxtest::TempDir dir;
        // Both variables have to be set before the child is started, because it takes over the
        // environment as it is at that moment.
        kxtest::ScopedEnv display("DISPLAY", c.sDisplay);
        kxtest::ScopedEnv platform("QT_QPA_PLATFORM", c.sPlatform);
        kxtest::ToolResult r = kxtest::RunTool("/proc/self/exe", {"--kx-probe-no-display"}, dir.Path());
        EXPECT_EQ(r.nStatus, 3) << r.sErr;
        EXPECT_NE(r.sErr.find(c.sError), std::string::npos) << r.sErr;
    }
}

// A local X server seen listening is not connected to by the check: the server would reset
// when that connection closed, just as Qt connects. A stand-in server listens on the
// abstract socket of a display number no real server uses here.
TEST(QtBackendStart, TheDisplayCheckDoesNotConnectToALocalServerThatListens) {
    int number = 0;
    int server = -1;
    // Tries the display numbers from 4000 to 4099 and stops at the first whose socket can be bound
    // and listened on. A number with a socket file is passed over, since a server may be using it.
    for (int n = 4000; n < 4100 && server < 0; ++n) {
        if (::access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0) {
            continue;
        }
        // Non-blocking, because the test later accepts on this socket and expects nobody there; a
        // blocking accept would wait for ever.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
        std::memcpy(addr.sun_path + 1, name.data(), name.size()); // abstract: a zero byte first
        // All bytes within the given length belong to an abstract name, so the length must end
        // with its last character. For X4000 the name has 20 characters, plus the zero byte and
        // the offset of the path. The size of the whole structure would bind a different name,
        // padded with zeros.
        socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), size) == 0 && ::listen(fd, 4) == 0) {
            server = fd;
            number = n;
        } else {
            ::close(fd);
        }
    }
    ASSERT_GE(server, 0) << "no free display number";
    const std::string display = ":" + std::to_string(number);
    kxtest::ScopedEnv env("DISPLAY", display.c_str());
    kxtest::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    EXPECT_EQ(kx::qt::WhyNoDisplay(), "");
    // A client that had connected would still be waiting in the queue, even if it had closed
    // again, and accept would return it. Failure with EAGAIN means that the queue is empty, not
    // that the socket is broken.
    EXPECT_EQ(::accept(server, nullptr, nullptr), -1) << "the check connected";
    EXPECT_EQ(errno, EAGAIN);
    ::close(server);
    // With the server gone the check does connect, finds nothing, and says so.
    EXPECT_EQ(kx::qt::WhyNoDisplay(), "the display \"" + display + "\" cannot be opened");
    kx::qt::ReleaseDisplayCheck();
}

} // namespace
