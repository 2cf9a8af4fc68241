#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

namespace GuiTest {

// The contrast ratio of two colours as the readability guidelines define it
// (relative luminance, 1:1 to 21:1).
double Contrast(QRgb a, QRgb b);

// What a rendering of text shows inside an area: its background (the
// commonest colour), the colour of strongest contrast against it, and the
// box of the pixels that differ clearly (contrast above 2) from the
// background.
struct TInk
{
  QRgb Background = 0;
  QRgb Text = 0;
  QRect Box;
};

TInk ReadInk(const QImage &image, const QRect &area);

}  // namespace GuiTest
