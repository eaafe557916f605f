// Harnix on a real X server (run by xvfb-run, which sets KX_XVFB through the test command):
// its window closes as a window manager closes one, by a WM_DELETE_WINDOW message, also where
// there is no window manager; the form unloads and the add-on saves.

#include <gtest/gtest.h>

#ifdef KX_HAVE_XCB

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include "tests/support/TempDir.h"
#include "tests/testhost/Harnix.h"

extern char** environ;

namespace {

struct XcbFree {
    void operator()(void* p_p) const { std::free(p_p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

xcb_atom_t Atom(xcb_connection_t* p_c, const char* p_sName) {
    XcbReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(p_c, xcb_intern_atom(p_c, 0, static_cast<uint16_t>(std::strlen(p_sName)), p_sName), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The shown top-level window whose WM_CLASS names the program; 0 while there is none.
xcb_window_t ShownWindowOfClass(xcb_connection_t* p_c, xcb_window_t p_root, const std::string& p_sClass) {
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(p_c, xcb_query_tree(p_c, p_root), nullptr));
    if (!tree) {
        return 0;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(p_c, xcb_get_window_attributes(p_c, children[i]), nullptr));
        XcbReply<xcb_get_property_reply_t> cls(xcb_get_property_reply(
            p_c, xcb_get_property(p_c, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !cls) {
            continue;
        }
        // Two zero-ended texts: the instance name, then the class.
        const std::string value(static_cast<const char*>(xcb_get_property_value(cls.get())),
                                static_cast<size_t>(xcb_get_property_value_length(cls.get())));
        if (value.find(p_sClass) != std::string::npos) {
            return children[i];
        }
    }
    return 0;
}

void SendDelete(xcb_connection_t* p_c, xcb_window_t p_window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = p_window;
    event.type = Atom(p_c, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(p_c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(p_c, 0, p_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(p_c);
}

TEST(HarnixOnX11, AWindowManagersCloseMessageClosesTheFormAndItSaves) {
    if (std::getenv("KX_XVFB") == nullptr || std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "runs under xvfb-run, as the test harnix_close_on_xvfb";
    }
    kxtest::TempDir work, io;
    const std::string program = kxtest::Harnix::Program().string();
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*e, "KOLVEX_REGISTRY=", 16) != 0 &&
            std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("KOLVEX_REGISTRY=" + io.File("registry.db"));
    env.push_back("XDG_DATA_HOME=" + io.File("data")); // never the user's own designed form
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, work.Path().c_str());
    const std::string err = io.File("stderr.txt");
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Until Harnix has gone, its shown window is asked to close; a message that came before
    // the window was ready is sent again. The bound only keeps a fault from hanging the test.
    int status = -1;
    for (int round = 0; round < 300 && status == -1; ++round) {
        if (xcb_window_t w = ShownWindowOfClass(c, root, "Harnix"); w != 0) {
            SendDelete(c, w);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int raw = 0;
        if (::waitpid(pid, &raw, WNOHANG) == pid) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        }
    }
    xcb_disconnect(c);
    if (status == -1) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "Harnix did not close: " << kxtest::ReadText(err);
    }
    EXPECT_EQ(status, 0) << kxtest::ReadText(err);
    // The add-on's save at the form's end: the designed columns under key 1.
    EXPECT_EQ(std::filesystem::file_size(work.Path() / "TestFile.dat"), 10616u);
}

} // namespace

#endif
