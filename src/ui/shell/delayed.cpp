#include "delayed.h"

#include "events/uiqueue.h"

#include <QLineEdit>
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
