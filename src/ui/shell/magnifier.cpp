#include "magnifier.h"

#include <QPainter>
#include <QPainterPath>

TMagnifier::TMagnifier(QWidget *window) : QWidget(window), fWindow(window)
{
  setObjectName(QStringLiteral("Magnifier"));
  setFixedSize(248, 169);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void TMagnifier::CenterAt(const QPoint &point)
{
  fCenter = point;
  move(point.x() - width() / 2, point.y() - height() / 2);
  if (fWindow) {
    // The area that, enlarged, fills the glass. The glass itself must not be
    // in the picture, so it is hidden while the window is grabbed; nothing is
    // painted in between.
    const QSize area(qRound(width() / fScale), qRound(height() / fScale));
    const QRect source(point - QPoint(area.width() / 2, area.height() / 2), area);
    const bool wasVisible = isVisible();
    setVisible(false);
    fPicture = fWindow->grab(source);
    setVisible(true);
    raise();
    Q_UNUSED(wasVisible);
  }
  update();
}

void TMagnifier::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  QPainterPath clip;
  clip.addRoundedRect(frame, 8, 8);
  painter.fillPath(clip, QColor(20, 20, 20));
  painter.setClipPath(clip);
  if (!fPicture.isNull())
    painter.drawPixmap(rect(), fPicture);
  painter.setClipping(false);
  painter.setPen(QPen(QColor(230, 230, 230, 220), 3));
  painter.drawPath(clip);
}
