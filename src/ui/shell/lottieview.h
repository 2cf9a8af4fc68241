#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace rlottie {
class Animation;
}

// Plays one Lottie (JSON) animation, scaled to fit the widget while keeping its
// aspect ratio. Frames are rendered by rlottie into an ARGB32 premultiplied
// image at the size they are shown, driven by a timer at the animation's frame
// rate. The timer runs only while the view is visible. Parsed documents are
// cached by resource path, so a second view of the same animation loads at
// once.
class TLottieView : public QWidget
{
  Q_OBJECT

public:
  explicit TLottieView(QWidget *parent = nullptr);
  ~TLottieView() override;

  // Load an animation from a Qt resource (":/lottie/BusyLottie.json") and
  // start it from its first frame. Throws std::runtime_error when the
  // resource is missing or is not a Lottie document; the view is then left
  // as it was.
  void Load(const QString &resourcePath);

  // Loop, or play once and stay on the last frame. Default: once.
  void SetLoop(bool loop) { fLoop = loop; }
  bool Loop() const { return fLoop; }

  QString Source() const { return fSource; }
  bool IsLoaded() const { return fAnimation != nullptr; }
  // Playing: loaded, and (looping or not yet at the last frame).
  bool IsPlaying() const;
  int FirstFrame() const { return fFirst; }
  int LastFrame() const { return fLast; }
  int CurrentFrame() const { return fFrame; }
  double FrameRate() const { return fFrameRate; }
  // The document's own size.
  QSize DocumentSize() const { return fDocSize; }

  // Render one frame at the given size (for checks and screenshots).
  QImage RenderFrame(int frame, const QSize &size) const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  void NextFrame();
  QRect TargetRect() const;

  std::unique_ptr<rlottie::Animation> fAnimation;
  QString fSource;
  QTimer fTimer;
  QImage fImage;
  int fImageFrame = -1;
  bool fLoop = false;
  int fFirst = 0;
  int fLast = 0;
  int fFrame = 0;
  double fFrameRate = 30.0;
  QSize fDocSize;
};
