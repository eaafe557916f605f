#include <kolvex/qt/DisplayCheck.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <QLibraryInfo>
#include <QString>

#if KX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace kx::qt {

namespace {

// An unset variable and an empty one look the same to callers.
std::string Env(const char* p_sName) {
    const char* v = std::getenv(p_sName);
    return v != nullptr ? std::string(v) : std::string();
}

// The parts of a list of paths separated by p_cSep, empty ones left out.
std::vector<std::string> Split(const std::string& p_s, char p_cSep) {
    std::vector<std::string> parts;
    size_t start = 0;
    // With "a;" start reaches 2, the size; substr still accepts that and the empty part is
    // dropped.
    while (start <= p_s.size()) {
        size_t end = p_s.find(p_cSep, start);
        std::string part = p_s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) {
            parts.push_back(part);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

bool PluginExists(const std::string& p_sName) {
    std::vector<std::filesystem::path> dirs;
    if (std::string p = Env("QT_QPA_PLATFORM_PLUGIN_PATH"); !p.empty()) {
        dirs.emplace_back(p);
    }
    for (const std::string& part : Split(Env("QT_PLUGIN_PATH"), ':')) {
        dirs.emplace_back(std::filesystem::path(part) / "platforms");
    }
    dirs.emplace_back(std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "platforms");
    std::error_code ec;
    for (const auto& d : dirs) {
        if (std::filesystem::exists(d / ("libq" + p_sName + ".so"), ec)) {
            return true;
        }
    }
    return false;
}

#if KX_HAVE_XCB
// Whether a server listens on the local socket of X display p_nDisplay, by the kernel's
// table of this network's sockets (/proc/net/unix): no connection is made. A listening
// socket's flags hold __SO_ACCEPTCON (0x10000); the name is the path, '@' first for an
// abstract one.
bool LocalServerListens(int p_nDisplay) {
    std::ifstream table("/proc/net/unix");
    if (!table) {
        return false;
    }
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(p_nDisplay);
    std::string line;
    std::getline(table, line); // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, refs, protocol, flags, type, state, inode, name;
        if (!(fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> name)) {
            continue;
        }
        if ((name == path || name == "@" + path) && (std::strtoul(flags.c_str(), nullptr, 16) & 0x10000) != 0) {
            return true;
        }
    }
    return false;
}

// A connection made by the check, kept until Qt has its own: an X server resets when its
// last client leaves, and a connection made during the reset waits for it or is refused.
struct HeldConnection {
    std::string sDisplay;
    xcb_connection_t* pConnection = nullptr;
    ~HeldConnection() { Release(); }
    void Release() {
        if (pConnection != nullptr) {
            xcb_disconnect(pConnection);
            pConnection = nullptr;
        }
        sDisplay.clear();
    }
};

HeldConnection& Held() {
    static HeldConnection held;
    return held;
}
#endif

// Why the X server of DISPLAY cannot be reached, or empty. A local server seen listening
// costs no connection, so Qt's is the process's one; only a display that cannot be told so
// (a remote one, a socket of another network namespace) is connected to here.
std::string WhyNoX() {
    std::string display = Env("DISPLAY");
    if (display.empty()) {
        return "no display: DISPLAY is not set (run under a desktop session or Xvfb, or set "
               "QT_QPA_PLATFORM=offscreen)";
    }
#if KX_HAVE_XCB
    char* host = nullptr;
    int number = 0;
    if (xcb_parse_display(display.c_str(), &host, &number, nullptr) == 0) {
        return "the display \"" + display + "\" cannot be opened: not a display name";
    }
    const bool local = host[0] == '\0' || std::strcmp(host, "unix") == 0;
    std::free(host);
    if (local && LocalServerListens(number)) {
        return {};
    }
    HeldConnection& held = Held();
    if (held.pConnection != nullptr && held.sDisplay == display) {
        return {};
    }
    held.Release();
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (c == nullptr || xcb_connection_has_error(c) != 0) {
        if (c != nullptr) {
            xcb_disconnect(c);
        }
        return "the display \"" + display + "\" cannot be opened";
    }
    held.sDisplay = display;
    held.pConnection = c;
#endif
    return {};
}

std::string WhyNot(const std::string& p_sPlatform) {
    if (!PluginExists(p_sPlatform)) {
        return "Qt has no platform plugin \"" + p_sPlatform + "\"";
    }
    if (p_sPlatform == "xcb") {
        return WhyNoX();
    }
    // Matches by prefix, so wayland-egl needs the variable too.
    if (p_sPlatform.rfind("wayland", 0) == 0 && Env("WAYLAND_DISPLAY").empty()) {
        return "no display: WAYLAND_DISPLAY is not set";
    }
    return {};
}

} // namespace

std::string WhyNoDisplay() {
    // QT_QPA_PLATFORM names one platform or several to try in turn, each with options after ':'.
    std::vector<std::string> names;
    for (std::string part : Split(Env("QT_QPA_PLATFORM"), ';')) {
        // Cuts the options: "xcb:a=1" gives xcb, and without a colon npos keeps the whole part.
        part = part.substr(0, part.find(':'));
        if (!part.empty()) {
            names.push_back(part);
        }
    }
    if (names.empty()) {
        names.push_back("xcb"); // the default of the Qt this is built for
    }
    std::string why;
    for (const auto& n : names) {
        std::string w = WhyNot(n);
        if (w.empty()) {
            return {};
        }
        why += (why.empty() ? "" : "; ") + w;
    }
    return why;
}

void ReleaseDisplayCheck() {
#if KX_HAVE_XCB
    Held().Release();
#endif
}

} // namespace kx::qt
