/*
 * Translates values between the run time and Qt: lengths in twips, UTF-8 strings, pictures,
 * colours and fonts, and also shifts a window's rectangle into a given area. The functions keep no
 * state of their own. Both conversions to pixels end in the same rounding and clamping, and the
 * font helpers all build on one function that adapts a base font.
 */
#include <kolvex/qt/internal/QtConvert.h>

#include <cmath>

#include <QApplication>

#include <kolvex/forms/Control.h>
#include <kolvex/forms/Picture.h>

namespace kx::qt {

namespace {
// Casting a double that does not fit an int is undefined, so NaN and infinities become 0 and the
// rest is held within a million either way. Halves round away from zero: 2.5 gives 3, -2.5 gives
// -3.
int RoundedPixels(double p_fPixels) {
    if (!std::isfinite(p_fPixels)) {
        return 0;
    }
    double px = std::round(p_fPixels);
    if (px > 1e6) {
        return 1000000;
    }
    if (px < -1e6) {
        return -1000000;
    }
    return static_cast<int>(px);
}
} // namespace

int PixelsFromTwips(double p_fTwips) {
    return RoundedPixels(p_fTwips / kTwipsPerPixel);
}

float TwipsFromPixels(int p_nPixels) {
    return static_cast<float>(p_nPixels * kTwipsPerPixel);
}

// An inch has 1440 twips, so 720 twips are 48 pixels at 96 dpi and 72 at 144. A dpi of zero or
// less counts as 96.
int PixelsFromTwips(double p_fTwips, int p_nDpi) {
    return RoundedPixels(p_fTwips * (p_nDpi > 0 ? p_nDpi : 96) / 1440.0);
}

float TwipsFromPixels(int p_nPixels, int p_nDpi) {
    return static_cast<float>(p_nPixels * 1440.0 / (p_nDpi > 0 ? p_nDpi : 96));
}

QString ToQString(const std::string& p_s) {
    return QString::fromUtf8(p_s.data(), static_cast<qsizetype>(p_s.size()));
}

std::string FromQString(const QString& p_s) {
    return p_s.toStdString();
}

QImage ImageOf(const forms::Picture* p_pPicture) {
    if (p_pPicture == nullptr || p_pPicture->Width() == 0 || p_pPicture->Height() == 0) {
        return {};
    }
    QImage img(p_pPicture->Width(), p_pPicture->Height(), QImage::Format_ARGB32);
    const auto& px = p_pPicture->Pixels();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The source is one run of rows without padding, whereas the image's rows are reached
            // through scanLine.
            line[x] = px[static_cast<size_t>(y) * static_cast<size_t>(img.width()) + static_cast<size_t>(x)];
        }
    }
    return img;
}

// With the top bit set, the low byte is a system colour's index, and an index not listed gives an
// invalid QColor. Otherwise red is the lowest byte: 0xFF8040 is red 0x40, green 0x80, blue 0xFF.
QColor ColorOf(int32_t p_nColor) {
    auto v = static_cast<uint32_t>(p_nColor);
    if ((v & 0x80000000u) != 0) {
        switch (v & 0xFFu) {
        case 4:  // menu background
        case 15: // button face
            return QColor(0xF0, 0xF0, 0xF0);
        case 5: // window background
            return QColor(Qt::white);
        default:
            return {};
        }
    }
    return QColor(static_cast<int>(v & 0xFFu), static_cast<int>((v >> 8) & 0xFFu), static_cast<int>((v >> 16) & 0xFFu));
}

QFont FontOf(const forms::Control& p_ctl, const QFont& p_oBase) {
    return FontOf(p_ctl.FontName(), p_ctl.FontSize(), p_ctl.FontBold() != 0, p_oBase);
}

// An empty name keeps the base font's family; size and weight are always replaced.
QFont FontOf(const std::string& p_sName, float p_fSize, bool p_bBold, const QFont& p_oBase) {
    QFont f = p_oBase;
    if (!p_sName.empty()) {
        f.setFamily(ToQString(p_sName));
    }
    f.setPointSizeF(p_fSize);
    f.setBold(p_bBold);
    return f;
}

QFont DefaultControlFont() {
    return FontOf(std::string(), forms::Control::kDefaultFontSize, false, QApplication::font());
}

// Only moves, never resizes. With an area from 0 to 99, a window 150 wide at 20 first goes to -50,
// then to 0.
QRect WholeOn(QRect p_rWindow, const QRect& p_rArea) {
    // Right and bottom first: a window larger than the area keeps its title bar in sight.
    if (p_rWindow.right() > p_rArea.right()) {
        p_rWindow.moveRight(p_rArea.right());
    }
    if (p_rWindow.bottom() > p_rArea.bottom()) {
        p_rWindow.moveBottom(p_rArea.bottom());
    }
    if (p_rWindow.left() < p_rArea.left()) {
        p_rWindow.moveLeft(p_rArea.left());
    }
    if (p_rWindow.top() < p_rArea.top()) {
        p_rWindow.moveTop(p_rArea.top());
    }
    return p_rWindow;
}

} // namespace kx::qt
