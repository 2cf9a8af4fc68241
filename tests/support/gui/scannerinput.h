#pragma once

#include "events/task.h"
#include "events/uiqueue.h"

#include <QApplication>
#include <QKeyEvent>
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

// Sends a scanner's burst to the focus widget as the window system would:
// key events with a hardware code and time stamps `gapMs` apart, each scan
// of `scans` ended by `end` (Qt::Key_Return, Qt::Key_Tab, or 0 for none),
// the scans right behind each other (a batch flushed at once). A pause of a
// second (in time stamps) goes before the burst. GS is Ctrl+].
inline void Burst(const QStringList &scans, int gapMs = 5, int end = Qt::Key_Return)
{
  static quint64 clock = 1000000;
  clock += 1000;
  const auto send = [](int key, Qt::KeyboardModifiers modifiers, const QString &text, quint32 code) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, modifiers, code, 0, 0, text);
      event.setTimestamp(clock);
      QWidget *target = QApplication::focusWidget();
      QApplication::sendEvent(target ? static_cast<QObject *>(target) : QApplication::activeWindow(), &event);
    }
    clock += 1;
  };
  for (const QString &scan : scans) {
    for (const QChar c : scan) {
      if (c.unicode() == 0x1D)
        send(Qt::Key_BracketRight, Qt::ControlModifier, QString(c), 35);
      else
        send(c.toUpper().unicode(), Qt::NoModifier, QString(c), 8 + c.unicode() % 200);
      clock += gapMs - 1;
    }
    if (end == Qt::Key_Tab)
      send(Qt::Key_Tab, Qt::NoModifier, u"\t"_qs, 23);
    else if (end != 0)
      send(Qt::Key_Return, Qt::NoModifier, u"\r"_qs, 36);
    clock += gapMs - 1;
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
