#include "ink.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace GuiTest {

namespace {

double Luminance(QRgb rgb)
{
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

}  // namespace

double Contrast(QRgb a, QRgb b)
{
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TInk ReadInk(const QImage &image, const QRect &area)
{
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      ++counts[image.pixel(x, y)];
  TInk ink;
  int most = 0;
  for (const auto &[rgb, count] : counts)
    if (count > most)
      most = count, ink.Background = rgb;
  double best = 1;
  for (const auto &[rgb, count] : counts)
    if (const double contrast = Contrast(rgb, ink.Background); contrast > best)
      best = contrast, ink.Text = rgb;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Contrast(image.pixel(x, y), ink.Background) > 2)
        ink.Box |= QRect(x, y, 1, 1);
  return ink;
}

}  // namespace GuiTest
