#pragma once

#include "events/uiqueue.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>

// What the tests of the scan screens share: entering text the way the
// barcode scanner does, and waiting until the background work and the UI
// queue have run dry. Header-only: only the widget tests use it, and the
// support library links Qt Core alone.
namespace ScannerInput {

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

// Runs until no pool task is running and nothing is left on the UI queue
// (a step may start another task, a task may post more steps).
inline void Settle()
{
  do {
    QThreadPool::globalInstance()->waitForDone(10000);
    TUiQueue::Drain();
  } while (QThreadPool::globalInstance()->activeThreadCount() > 0 || TUiQueue::Pending() > 0);
}

}  // namespace ScannerInput
