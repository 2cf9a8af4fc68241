#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

// A rectangular magnifying glass over a window: shows the window's picture
// around a point, enlarged (scale 1.6 by default), centred on that point.
// A child of the window it magnifies; hidden until shown at a point.
class TMagnifier : public QWidget
{
  Q_OBJECT

public:
  explicit TMagnifier(QWidget *window);

  void SetScale(qreal scale) { fScale = scale; }
  qreal Scale() const { return fScale; }

  // Show the glass centred on the point (window coordinates) and take a fresh
  // picture of what lies under it.
  void CenterAt(const QPoint &point);
  QPoint Center() const { return fCenter; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QPointer<QWidget> fWindow;
  QPixmap fPicture;
  QPoint fCenter;
  qreal fScale = 1.6;
};
