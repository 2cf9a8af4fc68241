#include "delayed.h"

#include "events/uiqueue.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

// Focus requests made so far; a request is the newest while this still
// equals its number. UI thread only.
quint64 gFocusRequests = 0;

// The newest focus request whose field could not take the focus when it ran
// (disabled, or hidden under an overlay). The field gets it as soon as it is
// enabled and shown again, unless the user has put the focus into another
// field meanwhile or a newer request was made. Without this a result handled
// before the end of the busy state would leave the scan field enabled but
// unfocused, and the next scan would go nowhere. UI thread only.
class TPendingFocus final : public QObject
{
public:
  static TPendingFocus &Instance()
  {
    // Lives as long as the application object (its child).
    static QPointer<TPendingFocus> instance;
    if (!instance)
      instance = new TPendingFocus(qApp);
    return *instance;
  }

  void Set(QWidget *target, quint64 request = 0)
  {
    fRequest = request;
    if (target == fTarget)
      return;
    if (fTarget)
      qApp->removeEventFilter(this);
    fTarget = target;
    if (fTarget)
      qApp->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (!fTarget) {
      Set(nullptr);
      return false;
    }
    switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::Show:
      if (watched == fTarget && fTarget->isEnabled() && fTarget->isVisible()) {
        QWidget *target = fTarget;
        const bool newest = fRequest == gFocusRequests;
        Set(nullptr);
        if (newest)
          DelayedSetFocus(target);
      }
      break;
    case QEvent::FocusIn: {
      // The user chose another field: the old request is void.
      const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
      if (watched != fTarget && qobject_cast<QLineEdit *>(watched) &&
          (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
        Set(nullptr);
      break;
    }
    default: break;
    }
    return false;
  }

private:
  explicit TPendingFocus(QObject *parent) : QObject(parent) {}

  QPointer<QWidget> fTarget;
  quint64 fRequest = 0;
};

}  // namespace

void DelayedSetFocus(QWidget *control)
{
  const quint64 request = ++gFocusRequests;
  TUiQueue::Post([target = QPointer<QWidget>(control), request] {
    if (!target)
      return;
    if (!target->isEnabled() || !target->isVisible()) {
      TPendingFocus::Instance().Set(target, request);
      return;
    }
    TPendingFocus::Instance().Set(nullptr);
    if (QWidget *window = target->window(); window && window->isVisible() && !window->isActiveWindow())
      window->activateWindow();
    // A field that already has the focus gets no focus-entry event, so its
    // select-all would not run: a warning shown over a quantity field would
    // leave the wrong entry unselected and the next scan appended to it.
    // Select it here, as focus entry would, ready for the next scan.
    if (target->hasFocus()) {
      if (auto *edit = qobject_cast<QLineEdit *>(target.data()))
        edit->selectAll();
      return;
    }
    target->setFocus(Qt::OtherFocusReason);
  });
}

void DelayedReleaseComponent(QObject *component)
{
  TUiQueue::Post([target = QPointer<QObject>(component)] { delete target.data(); });
}
