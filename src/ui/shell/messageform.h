#pragma once

#include "screen.h"

#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TMessageForm;
}
class TLottieView;
class QLabel;

// The one overlay screen for every message: the start-up greeting, the busy
// indicator, errors, information, "Not Found", warnings and yes/no questions.
//
// Each factory builds the overlay with the given owner as QObject parent
// (the screen that will show it), loads the kind's animation, sets the text,
// and asks TBeeper for the kind's sound (queued, so it plays after the
// caller's handler has pushed the overlay). The caller pushes the overlay on
// its own TLayers stack and removes it again: the overlay never removes
// itself. The owner owns it; the stack releases it on Remove.
//
// A missing animation resource makes the factory throw std::runtime_error;
// no overlay is left behind.
class TMessageForm : public TScreen
{
  Q_OBJECT

public:
  using TCallback = std::function<void(bool answer)>;

  // The common base: no animation, no text, buttons hidden, no sound.
  static TMessageForm *Create(QWidget *owner);
  // Greeting: "ObiLottie" filling the whole area, once; no text; LightSaber,
  // asked for when the greeting is first painted (so after it is pushed).
  static TMessageForm *Obi(QWidget *owner);
  // "Please Wait...", spinner in a loop, no sound.
  static TMessageForm *Busy(QWidget *owner);
  // The given text (line breaks kept), once, Bad sound.
  static TMessageForm *Error(QWidget *owner, const QString &value);
  // The given text, once, Good sound.
  static TMessageForm *Info(QWidget *owner, const QString &value);
  // "Not Found", in a loop, Bad sound.
  static TMessageForm *NotFound(QWidget *owner);
  // The given text, once, Bad sound.
  static TMessageForm *Warning(QWidget *owner, const QString &value);
  // The given question with Yes and No buttons, once, Notify sound. Yes calls
  // proc(true), No calls proc(false); the callback removes the overlay from
  // the caller's stack. Exceptions from the callback reach the error report.
  // Keys typed while the question is shown wait for the answer (TTypeAhead).
  static TMessageForm *YesNo(QWidget *owner, const QString &value, TCallback proc);

  ~TMessageForm() override;

  TLottieView *Image() const;
  QLabel *MessageLabel() const;
  QString Message() const;
  bool ButtonsVisible() const;

  void YesButtonClick();
  void NoButtonClick();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  explicit TMessageForm(QWidget *owner);
  void LoadAnimation(const QString &name, bool loop);

  std::unique_ptr<Ui::TMessageForm> ui;
  TCallback fCallback;
  bool fSoundOnFirstPaint = false;
};
