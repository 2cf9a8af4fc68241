#include "reflectionlabel.h"

#include <QLinearGradient>
#include <QPainter>

TReflectionLabel::TReflectionLabel(QWidget *parent) : QLabel(parent) {}

QSize TReflectionLabel::sizeHint() const
{
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text()) + 4, metrics.height() + metrics.height() / 2};
}

QSize TReflectionLabel::minimumSizeHint() const
{
  return sizeHint();
}

void TReflectionLabel::paintEvent(QPaintEvent *)
{
  const QFontMetrics metrics(font());
  const int textHeight = metrics.height();
  const qreal ratio = devicePixelRatioF();

  // The text, once, into an image we can mirror.
  QImage text((QSizeF(width(), textHeight) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  text.setDevicePixelRatio(ratio);
  text.fill(Qt::transparent);
  {
    QPainter p(&text);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(0, 0, width(), textHeight), Qt::AlignLeft | Qt::AlignVCenter, this->text());
  }

  // The mirror image fades from half opacity to nothing over half its height.
  QImage mirror = text.mirrored(false, true);
  {
    QPainter p(&mirror);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient fade(0, 0, 0, textHeight / 2.0);
    fade.setColorAt(0, QColor(0, 0, 0, 128));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(0, 0, width(), textHeight), fade);
  }

  QPainter painter(this);
  const int reflectionTop = textHeight - metrics.descent() - 1;
  painter.drawImage(QPoint(0, reflectionTop), mirror);
  painter.drawImage(QPoint(0, 0), text);
}
