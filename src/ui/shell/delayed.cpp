#include "delayed.h"

#include "events/uiqueue.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

void DelayedSetFocus(QWidget *control)
{
  TUiQueue::Post([target = QPointer<QWidget>(control)] {
    if (!target)
      return;
    if (QWidget *window = target->window(); window && window->isVisible() && !window->isActiveWindow())
      window->activateWindow();
    target->setFocus(Qt::OtherFocusReason);
  });
}

void DelayedReleaseComponent(QObject *component)
{
  TUiQueue::Post([target = QPointer<QObject>(component)] { delete target.data(); });
}
