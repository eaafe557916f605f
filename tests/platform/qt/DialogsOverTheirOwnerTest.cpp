// Dialogs under a real window manager (the tests run under twm and under openbox on Xvfb):
// the field chooser, a form of a fixed dialog's border (the property sheet's), a message box
// and the file dialog are transient for the form they open over (WM_TRANSIENT_FOR names its
// window, not Qt's hidden leader), ask for no minimize (nor maximize unless sizable), come
// back when the window manager is asked to minimize them, and come up over their owner when
// the user clicks the owner they block. Read from the X server.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QWindow>

#include "addon/frmFieldChooser.h"
#include "tests/addon/ModelFixture.h"
#include "tests/platform/qt/QtUser.h"
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/FileDialog.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/MsgBox.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/EventHook.h>

#if KX_HAVE_XCB
#include <xcb/xcb.h>

namespace {

using kx::forms::Form;

int g_nArgc = 0;

// The window manager's hints that Qt writes (_MOTIF_WM_HINTS): flags, functions, decorations.
constexpr uint32_t kMwmFunctions = 1, kMwmDecorations = 2;
constexpr uint32_t kMwmFuncAll = 1, kMwmFuncMinimize = 8, kMwmFuncMaximize = 16;
constexpr uint32_t kMwmDecorAll = 1, kMwmDecorMinimize = 32, kMwmDecorMaximize = 64;

xcb_connection_t* Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t Atom(const char* p_sName) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        Connection(), xcb_intern_atom(Connection(), 0, std::strlen(p_sName), p_sName), nullptr);
    const xcb_atom_t a = r != nullptr ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(r);
    return a;
}

std::vector<uint32_t> Property(xcb_window_t p_nWindow, const char* p_sName) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        Connection(), xcb_get_property(Connection(), 0, p_nWindow, Atom(p_sName), XCB_ATOM_ANY, 0, 64),
        nullptr);
    std::vector<uint32_t> values;
    if (r != nullptr && r->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        values.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return values;
}

xcb_window_t Root() {
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

// The window's frame: its ancestor that is a child of the root window.
xcb_window_t FrameOf(xcb_window_t p_nWindow) {
    xcb_window_t w = p_nWindow;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* r =
            xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), w), nullptr);
        if (r == nullptr) {
            return w;
        }
        const xcb_window_t parent = r->parent;
        const xcb_window_t root = r->root;
        free(r);
        if (parent == root || parent == XCB_WINDOW_NONE) {
            return w;
        }
        w = parent;
    }
    return w;
}

// Whether the first window's frame lies over the second's (the root's children go from the
// bottom up).
bool Over(xcb_window_t p_nUpper, xcb_window_t p_nLower) {
    xcb_query_tree_reply_t* r =
        xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), Root()), nullptr);
    if (r == nullptr) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(r);
    const std::vector<xcb_window_t> order(children, children + xcb_query_tree_children_length(r));
    free(r);
    const auto upper = std::find(order.begin(), order.end(), FrameOf(p_nUpper));
    const auto lower = std::find(order.begin(), order.end(), FrameOf(p_nLower));
    return upper != order.end() && lower != order.end() && upper > lower;
}

bool Viewable(xcb_window_t p_nWindow) {
    xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(
        Connection(), xcb_get_window_attributes(Connection(), p_nWindow), nullptr);
    const bool viewable = r != nullptr && r->map_state == XCB_MAP_STATE_VIEWABLE;
    free(r);
    return viewable;
}

// What a window manager's minimize button or a task bar asks for (ICCCM's WM_CHANGE_STATE).
void AskToMinimize(xcb_window_t p_nWindow) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = p_nWindow;
    ev.type = Atom("WM_CHANGE_STATE");
    ev.data.data32[0] = 3; // IconicState
    xcb_send_event(Connection(), 0, Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(Connection());
}

// Real X input and requests from another client, as a user's and a window manager's.
bool Xdotool(const QStringList& p_aArgs) {
    return QProcess::execute("xdotool", p_aArgs) == 0;
}

class QtDialogsOverTheirOwner : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            !qEnvironmentVariableIsSet("KX_WINDOW_MANAGER")) {
            GTEST_SKIP() << "runs on X under a window manager";
        }
        owner->SetBorderStyle(kx::forms::vbSizable);
        owner->SetClientWidth(6000);
        owner->SetClientHeight(4500);
        owner->Show();
        QWidget* w = ui.WindowOf(*owner);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->frameGeometry() != w->geometry(); }, 5000))
            << "no window manager framed the owner";
    }
    void TearDown() override { owner->Unload(); }

    xcb_window_t OwnerId() const { return static_cast<xcb_window_t>(ui.WindowOf(*owner)->winId()); }

    // What the dialog on top must be and do, checked from inside its loop.
    void CheckShown(const std::string& p_sWhat, bool p_bSizable) {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr) << p_sWhat;
        const auto id = static_cast<xcb_window_t>(dlg->winId());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Viewable(id) && Over(id, OwnerId()); }, 5000))
            << p_sWhat << ": not shown over its owner";

        const std::vector<uint32_t> transient = Property(id, "WM_TRANSIENT_FOR");
        ASSERT_EQ(transient.size(), 1u) << p_sWhat;
        EXPECT_EQ(transient[0], OwnerId()) << p_sWhat << ": transient for another window";

        // No minimize asked of the window manager, and no maximize unless sizable (the file
        // dialog); where the window manager says what it allows (openbox), no maximize of a
        // fixed one. Openbox keeps minimize on dialogs whatever the hints say: that one is
        // the next step's.
        const std::vector<uint32_t> mwm = Property(id, "_MOTIF_WM_HINTS");
        ASSERT_GE(mwm.size(), 3u) << p_sWhat;
        ASSERT_EQ(mwm[0] & (kMwmFunctions | kMwmDecorations), kMwmFunctions | kMwmDecorations) << p_sWhat;
        const uint32_t maximize = p_bSizable ? 0u : kMwmFuncMaximize;
        EXPECT_EQ(mwm[1] & (kMwmFuncAll | kMwmFuncMinimize | maximize), 0u) << p_sWhat;
        EXPECT_EQ(mwm[2] & (kMwmDecorAll | kMwmDecorMinimize | (p_bSizable ? 0u : kMwmDecorMaximize)), 0u)
            << p_sWhat;
        const std::vector<uint32_t> allowed = Property(id, "_NET_WM_ALLOWED_ACTIONS");
        if (!p_bSizable) {
            for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
                EXPECT_EQ(std::count(allowed.begin(), allowed.end(), Atom(action)), 0)
                    << p_sWhat << ": " << action;
            }
        }

        // Asked to minimize, which both window managers do, it comes back over its owner.
        bool minimized = false;
        kx::qt::EventHook watch([&](QObject*, QEvent* p_pEvent) {
            minimized = minimized || (p_pEvent->type() == QEvent::WindowStateChange && dlg->isMinimized());
            return false;
        });
        dlg->installEventFilter(&watch);
        // Asked again until it does: a window manager that has just taken the window may not
        // act on the first request yet.
        for (int i = 0; i < 10 && !minimized; ++i) {
            AskToMinimize(id);
            (void)QTest::qWaitFor([&] { return minimized; }, 500);
        }
        EXPECT_TRUE(minimized) << p_sWhat << ": the window manager kept it";
        dlg->removeEventFilter(&watch);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return Viewable(id) && !dlg->isMinimized() && Over(id, OwnerId()); }, 5000))
            << p_sWhat << ": minimized away";

        // The owner raised over it, then clicked: the dialog comes up again.
        ASSERT_TRUE(Xdotool({"windowraise", QString::number(OwnerId())})) << "xdotool";
        const bool lowered = QTest::qWaitFor([&] { return Over(OwnerId(), id); }, 2000);
        // Openbox keeps a transient window over its owner itself; twm does what it is asked.
        EXPECT_EQ(lowered, qgetenv("KX_WINDOW_MANAGER") != "openbox") << p_sWhat;
        const QRect inside = ui.WindowOf(*owner)->geometry();
        const QRect shown = dlg->frameGeometry();
        // A point of the owner outside the dialog.
        QPoint at = inside.topLeft() + QPoint(8, 8);
        if (shown.contains(at)) {
            at = inside.bottomRight() - QPoint(8, 8);
        }
        ASSERT_TRUE(Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}))
            << "xdotool";
        EXPECT_TRUE(QTest::qWaitFor([&] { return Over(id, OwnerId()); }, 5000))
            << p_sWhat << ": stays under the owner that was clicked";
    }

    kx::qt::QtBackend ui{g_nArgc, nullptr};
    std::shared_ptr<Form> owner = std::make_shared<Form>("frmOwner");
};

TEST_F(QtDialogsOverTheirOwner, EachDialogIsTransientForItsOwnerAndCannotBeLost) {
    // The add-on's field chooser, and a form of the property sheet's border: a fixed dialog
    // without the buttons.
    auto chooser = std::make_shared<kolvex::frmFieldChooser>();
    chooser->SetColumns(kxtest::ModelOf({{"A", 1, -1, 1}, {"B", 2, -1, 2}}));
    auto sheet = std::make_shared<Form>("PropertySheet");
    sheet->SetBorderStyle(kx::forms::vbFixedDialog);
    sheet->SetMinButton(kx::vbFalse);
    sheet->SetMaxButton(kx::vbFalse);
    sheet->SetClientWidth(5600);
    sheet->SetClientHeight(3000);
    sheet->SetStartUpPosition(kx::forms::vbStartUpOwner);
    sheet->AddControl<kx::forms::CommandButton>("btOk");
    auto file = owner->AddControl<kx::forms::FileDialog>("dlgFile");
    struct Case {
        const char* sWhat;
        bool bSizable;
        std::function<void()> fnOpen;
        std::function<void()> fnClose;
    };
    const Case cases[] = {
        {"the field chooser", false, [&] { chooser->Show(kx::forms::vbModal); }, [&] { chooser->Unload(); }},
        {"a fixed dialog form", false, [&] { sheet->Show(kx::forms::vbModal); }, [&] { sheet->Unload(); }},
        {"a message box", false,
         [] { kx::forms::MsgBox("The column layout could not be used.", kx::forms::vbOKCancel); },
         [] { QApplication::activeModalWidget()->close(); }},
        {"the file dialog", true, [&] { file->ShowOpen(); },
         [] { QApplication::activeModalWidget()->close(); }},
    };
    for (const Case& c : cases) {
        kxqttest::Later later;
        later.When(
            c.sWhat, [] { return QApplication::activeModalWidget() != nullptr; },
            [&] {
                CheckShown(c.sWhat, c.bSizable);
                c.fnClose();
            });
        c.fnOpen();
        EXPECT_TRUE(later.Done()) << later.Why();
    }
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

} // namespace

#endif
