#pragma once

#include "events/task.h"
#include "events/uiqueue.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>

// What the tests of the scan screens share: entering text the way the
// barcode scanner does, and waiting until the background work and the UI
// queue have run dry.
namespace ScannerInput {

// Types like a scanner in keyboard mode: the separator GS (0x1D) as Ctrl+],
// every other character as its key. A null widget types into the focus.
inline void TypeScan(QWidget *widget, const QString &text)
{
  for (QChar c : text) {
    if (c.unicode() == 0x1D)
      QTest::keyClick(widget, Qt::Key_BracketRight, Qt::ControlModifier);
    else
      QTest::keyClicks(widget, QString(c));
  }
}

// Waits for the field to have the focus with its text selected (so the new
// text replaces it), types, presses Enter. A null text presses Enter on the
// field as it is.
inline void Enter(QLineEdit *edit, const QString &text)
{
  QVERIFY(edit);
  QTRY_COMPARE(QApplication::focusWidget(), edit);
  if (!edit->text().isEmpty())
    QTRY_COMPARE(edit->selectedText(), edit->text());
  if (!text.isNull()) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  QTest::keyClick(edit, Qt::Key_Return);
}

// Runs until no pool task is running, nothing is left on the UI queue and
// every screen has seen the whole outcome of every task (a step may start
// another task, a task may post more steps). Fails the test when that does
// not happen within two minutes (a guard against a hang, not a time limit:
// a large reply on a busy machine takes its time).
inline void Settle()
{
  QThreadPool *pool = QThreadPool::globalInstance();
  const QDeadlineTimer deadline(120000);
  for (;;) {
    pool->waitForDone(int(qMax<qint64>(deadline.remainingTime(), 0)));
    TUiQueue::Drain();
    const bool poolIdle = pool->activeThreadCount() == 0;
    if (poolIdle && TUiQueue::Pending() == 0 && TTask::Outstanding() == 0)
      return;
    if (deadline.hasExpired())
      break;
    // Pool and queue are dry but an outcome is still on its way through the
    // event loop: let it run.
    if (poolIdle && TUiQueue::Pending() == 0)
      QTest::qWait(1);
  }
  QFAIL(qPrintable(QStringLiteral("not settled: %1 pool task(s), %2 queued step(s), %3 outstanding task(s)")
                     .arg(pool->activeThreadCount())
                     .arg(TUiQueue::Pending())
                     .arg(TTask::Outstanding())));
}

}  // namespace ScannerInput
