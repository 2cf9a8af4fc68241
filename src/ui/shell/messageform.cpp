#include "messageform.h"

#include "typeahead.h"

#include "beeper.h"
#include "events/uiqueue.h"
#include "lottieview.h"
#include "ui_messageform.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStyle>

namespace {

// While a question is on screen the field that has the focus behind it
// shows none (the style sheet's "behindQuestion" look): keys wait for the
// answer, so no field may look as if it took them. Lives with the
// question's content.
class TFocusMask : public QObject
{
public:
  explicit TFocusMask(QWidget *body) : QObject(body), fBody(body)
  {
    body->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
      if (fBody && fBody->isVisible())
        Mark(now);
    });
  }
  ~TFocusMask() override { Mark(nullptr); }

  bool eventFilter(QObject *, QEvent *event) override
  {
    if (event->type() == QEvent::Show)
      Mark(QApplication::focusWidget());
    else if (event->type() == QEvent::Hide)
      Mark(nullptr);
    return false;
  }

private:
  static void Set(QWidget *widget, bool behind)
  {
    widget->setProperty("behindQuestion", behind);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
  }
  void Mark(QWidget *widget)
  {
    if (fMarked == widget)
      return;
    if (fMarked)
      Set(fMarked, false);
    fMarked = widget;
    if (widget)
      Set(widget, true);
  }

  QPointer<QWidget> fBody;
  QPointer<QWidget> fMarked;
};

}  // namespace

TMessageForm::TMessageForm(QWidget *owner) : TScreen(owner), ui(std::make_unique<Ui::TMessageForm>())
{
  ui->setupUi(this);
  setWindowTitle(QString());  // overlays have no caption
  ui->ButtonLayout->hide();
  connect(ui->YesButton, &QPushButton::clicked, this, &TMessageForm::YesButtonClick);
  connect(ui->NoButton, &QPushButton::clicked, this, &TMessageForm::NoButtonClick);
}

TMessageForm::~TMessageForm() = default;

void TMessageForm::LoadAnimation(const QString &name, bool loop)
{
  ui->Image->SetLoop(loop);
  ui->Image->Load(QStringLiteral(":/lottie/%1.json").arg(name));
}

TMessageForm *TMessageForm::Create(QWidget *owner)
{
  return new TMessageForm(owner);
}

TMessageForm *TMessageForm::Obi(QWidget *owner)
{
  std::unique_ptr<TMessageForm> form(new TMessageForm(owner));
  form->ui->MessageLabel->hide();
  // The greeting fills the whole area rather than the top strip.
  form->ui->Image->setMinimumHeight(0);
  form->ui->Image->setMaximumHeight(QWIDGETSIZE_MAX);
  form->ui->Image->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  form->LoadAnimation(QStringLiteral("ObiLottie"), false);
  // The sound starts once the greeting is on screen: when its animation is
  // first painted, which only happens after the caller has pushed it. This
  // also keeps the media back end's loading out of the window's first frame.
  form->fSoundOnFirstPaint = true;
  form->ui->Image->installEventFilter(form.get());
  return form.release();
}

TMessageForm *TMessageForm::Busy(QWidget *owner)
{
  std::unique_ptr<TMessageForm> form(new TMessageForm(owner));
  form->LoadAnimation(QStringLiteral("BusyLottie"), true);
  form->ui->MessageLabel->setText(QStringLiteral("Please Wait..."));
  return form.release();
}

TMessageForm *TMessageForm::Error(QWidget *owner, const QString &value)
{
  std::unique_ptr<TMessageForm> form(new TMessageForm(owner));
  form->LoadAnimation(QStringLiteral("ErrorLottie"), false);
  form->ui->MessageLabel->setText(value);
  TBeeper::Play(TBeepType::Bad);
  return form.release();
}

TMessageForm *TMessageForm::Info(QWidget *owner, const QString &value)
{
  std::unique_ptr<TMessageForm> form(new TMessageForm(owner));
  form->LoadAnimation(QStringLiteral("InfoLottie"), false);
  form->ui->MessageLabel->setText(value);
  TBeeper::Play(TBeepType::Good);
  return form.release();
}

TMessageForm *TMessageForm::NotFound(QWidget *owner)
{
  std::unique_ptr<TMessageForm> form(new TMessageForm(owner));
  form->LoadAnimation(QStringLiteral("NotFoundLottie"), true);
  form->ui->MessageLabel->setText(QStringLiteral("Not Found"));
  TBeeper::Play(TBeepType::Bad);
  return form.release();
}

TMessageForm *TMessageForm::Warning(QWidget *owner, const QString &value)
{
  std::unique_ptr<TMessageForm> form(new TMessageForm(owner));
  form->LoadAnimation(QStringLiteral("WarningLottie"), false);
  form->ui->MessageLabel->setText(value);
  TBeeper::Play(TBeepType::Bad);
  return form.release();
}

TMessageForm *TMessageForm::YesNo(QWidget *owner, const QString &value, TCallback proc)
{
  std::unique_ptr<TMessageForm> form(new TMessageForm(owner));
  form->LoadAnimation(QStringLiteral("QuestionLottie"), false);
  form->ui->MessageLabel->setText(value);
  form->ui->ButtonLayout->show();
  form->fCallback = std::move(proc);
  // A scan that comes while the question is up waits for the answer: keys
  // never answer a question.
  TTypeAhead::HoldWhileVisible(form->Body());
  new TFocusMask(form->Body());
  TBeeper::Play(TBeepType::Notify);
  return form.release();
}

bool TMessageForm::eventFilter(QObject *watched, QEvent *event)
{
  if (fSoundOnFirstPaint && watched == ui->Image && event->type() == QEvent::Paint) {
    fSoundOnFirstPaint = false;
    ui->Image->removeEventFilter(this);
    TBeeper::Play(TBeepType::LightSaber);
  }
  return TScreen::eventFilter(watched, event);
}

TLottieView *TMessageForm::Image() const
{
  return ui->Image;
}

QLabel *TMessageForm::MessageLabel() const
{
  return ui->MessageLabel;
}

QString TMessageForm::Message() const
{
  return ui->MessageLabel->text();
}

bool TMessageForm::ButtonsVisible() const
{
  return !ui->ButtonLayout->isHidden();
}

void TMessageForm::YesButtonClick()
{
  TUiQueue::Guard([this] {
    if (fCallback) {
      TCallback callback = fCallback;  // the callback may release this overlay (queued)
      callback(true);
    }
  });
}

void TMessageForm::NoButtonClick()
{
  TUiQueue::Guard([this] {
    if (fCallback) {
      TCallback callback = fCallback;
      callback(false);
    }
  });
}
