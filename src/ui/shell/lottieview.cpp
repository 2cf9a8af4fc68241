#include "lottieview.h"

#include <QFile>
#include <QPainter>
#include <QShowEvent>

#include <rlottie.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

TLottieView::TLottieView(QWidget *parent) : QWidget(parent)
{
  fTimer.setTimerType(Qt::PreciseTimer);
  connect(&fTimer, &QTimer::timeout, this, &TLottieView::NextFrame);
}

TLottieView::~TLottieView() = default;

void TLottieView::Load(const QString &resourcePath)
{
  QFile file(resourcePath);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(
      QStringLiteral("Unable to load animation %1: %2").arg(resourcePath, file.errorString()).toStdString());
  const QByteArray json = file.readAll();
  // The resource path is the cache key: every view of one animation shares
  // one parsed document.
  auto animation = rlottie::Animation::loadFromData(json.toStdString(), resourcePath.toStdString());
  if (!animation || animation->totalFrame() == 0)
    throw std::runtime_error(
      QStringLiteral("Unable to load animation %1: not a Lottie document").arg(resourcePath).toStdString());

  fAnimation = std::move(animation);
  fSource = resourcePath;
  size_t width = 0;
  size_t height = 0;
  fAnimation->size(width, height);
  fDocSize = QSize(static_cast<int>(width), static_cast<int>(height));
  fFrameRate = fAnimation->frameRate() > 0 ? fAnimation->frameRate() : 30.0;
  // Frame numbers are the document's own (its in and out points), so a
  // document that plays only part of its timeline says so itself.
  fFirst = static_cast<int>(fAnimation->frameAtPos(0.0));
  fLast = std::max(fFirst, static_cast<int>(fAnimation->frameAtPos(1.0)));
  fFrame = fFirst;
  fImageFrame = -1;
  fTimer.setInterval(std::max(1, static_cast<int>(std::lround(1000.0 / fFrameRate))));
  if (isVisible())
    fTimer.start();
  updateGeometry();
  update();
}

bool TLottieView::IsPlaying() const
{
  return fAnimation && (fLoop || fFrame < fLast);
}

QImage TLottieView::RenderFrame(int frame, const QSize &size) const
{
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (!fAnimation || size.isEmpty())
    return image;
  rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), static_cast<size_t>(image.width()),
                           static_cast<size_t>(image.height()), static_cast<size_t>(image.bytesPerLine()));
  fAnimation->renderSync(static_cast<size_t>(std::clamp(frame, fFirst, fLast)), surface);
  return image;
}

QSize TLottieView::sizeHint() const
{
  return fDocSize.isValid() && !fDocSize.isEmpty() ? fDocSize.scaled(185, 185, Qt::KeepAspectRatio) : QSize(185, 185);
}

QRect TLottieView::TargetRect() const
{
  if (fDocSize.isEmpty())
    return rect();
  const QSize fitted = fDocSize.scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void TLottieView::paintEvent(QPaintEvent *)
{
  if (!fAnimation)
    return;
  const QRect target = TargetRect();
  if (target.isEmpty())
    return;
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
  if (fImageFrame != fFrame || fImage.size() != pixels) {
    fImage = RenderFrame(fFrame, pixels);
    fImage.setDevicePixelRatio(ratio);
    fImageFrame = fFrame;
  }
  QPainter painter(this);
  painter.drawImage(target.topLeft(), fImage);
}

void TLottieView::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  if (IsPlaying())
    fTimer.start();
}

void TLottieView::hideEvent(QHideEvent *event)
{
  QWidget::hideEvent(event);
  fTimer.stop();
}

void TLottieView::NextFrame()
{
  if (!fAnimation)
    return;
  if (fFrame >= fLast) {
    if (!fLoop) {
      fTimer.stop();
      return;
    }
    fFrame = fFirst;
  } else {
    ++fFrame;
  }
  update();
}
