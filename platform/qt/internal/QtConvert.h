#pragma once
// Conversions between the run time's values and Qt's: twips and pixels (15 twips a pixel at
// 96 dpi, rounded to the nearest pixel, a half away from zero, the same way in every peer),
// UTF-8 texts, pictures, colours and fonts.

#include <cstdint>
#include <string>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

namespace kx::forms {
class Control;
class Picture;
} // namespace kx::forms

namespace kx::qt {

inline constexpr int kTwipsPerPixel = 15;

int PixelsFromTwips(double p_fTwips);
float TwipsFromPixels(int p_nPixels);
// The same at a widget's logical dots per inch (1440 twips an inch), for a program's own
// widgets, whose scale the program's screen sets: 96 dpi gives 15 twips a pixel as above.
int PixelsFromTwips(double p_fTwips, int p_nDpi);
float TwipsFromPixels(int p_nPixels, int p_nDpi);

QString ToQString(const std::string& p_s);
std::string FromQString(const QString& p_s);

// The picture's ARGB pixels as an image; a null image for none.
QImage ImageOf(const forms::Picture* p_pPicture);
// A colour value of the run time: an RGB value (red in the low byte) or a system colour
// (0x80000000 | index); invalid for a system colour without a fixed equivalent.
QColor ColorOf(int32_t p_nColor);
// The control's font on top of the given base font.
QFont FontOf(const forms::Control& p_ctl, const QFont& p_oBase);
QFont FontOf(const std::string& p_sName, float p_fSize, bool p_bBold, const QFont& p_oBase);
// The font of a control whose font was never changed, on the application's.
QFont DefaultControlFont();

// A window's rectangle moved the least so that it lies inside the area; one larger than the
// area keeps its top left corner in it.
QRect WholeOn(QRect p_rWindow, const QRect& p_rArea);

} // namespace kx::qt
