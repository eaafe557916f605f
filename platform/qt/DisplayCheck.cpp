/*
 * Predicts whether Qt could start by walking the platforms named in QT_QPA_PLATFORM, or xcb when
 * none is named. Each needs a plugin file on disk, and xcb and wayland also need a display. The
 * first platform that passes ends the search with an empty string; otherwise the reasons are
 * joined.
 */
#include "platform/qt/DisplayCheck.h"

#include <cstdlib>
#include <filesystem>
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
    // This variable names the plugin directory itself, while the entries of QT_PLUGIN_PATH are
    // roots with a platforms folder inside.
    if (std::string p = Env("QT_QPA_PLATFORM_PLUGIN_PATH"); !p.empty()) {
        dirs.emplace_back(p);
    }
    for (const std::string& part : Split(Env("QT_PLUGIN_PATH"), ':')) {
        dirs.emplace_back(std::filesystem::path(part) / "platforms");
    }
    dirs.emplace_back(std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "platforms");
    std::error_code ec;
    for (const auto& d : dirs) {
        // Takes an error code so that an unreadable directory counts as a miss instead of
        // throwing; xcb gives libqxcb.so.
        if (std::filesystem::exists(d / ("libq" + p_sName + ".so"), ec)) {
            return true;
        }
    }
    return false;
}

// Why the X server of DISPLAY cannot be reached, or empty.
std::string WhyNoX() {
    std::string display = Env("DISPLAY");
    if (display.empty()) {
        return "no display: DISPLAY is not set (run under a desktop session or Xvfb, or set "
               "QT_QPA_PLATFORM=offscreen)";
    }
#if KX_HAVE_XCB
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool failed = c == nullptr || xcb_connection_has_error(c) != 0;
    // A failed connection still comes back as an object that has to be released.
    if (c != nullptr) {
        xcb_disconnect(c);
    }
    if (failed) {
        return "the display \"" + display + "\" cannot be opened";
    }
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

} // namespace kx::qt
