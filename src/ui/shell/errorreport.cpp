#include "errorreport.h"
#include "base/errorreport.h"

#include "base/threadhandover.h"
#include "events/uiqueue.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

void ShowErrorReport(const QString &message)
{
  auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Tarnwick Scanner"), message, QMessageBox::Ok,
                              QApplication::activeWindow());
  box->setObjectName(QStringLiteral("ErrorReport"));
  // The text may carry a server's or a file's words: shown as they are, never
  // read as markup (a "<b>" or "<img src=...>" stays text).
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void InstallErrorReport()
{
  TErrorReport::Set([](const QString &message) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
      return;
    if (QThread::currentThread() == app->thread()) {
      ShowErrorReport(message);
    } else {
      // Crosses to the UI thread through Qt's event queue (threadhandover.h).
      static const char handOverMark = 0;
      HandOver(&handOverMark);
      QMetaObject::invokeMethod(
        app,
        [message] {
          TakeOver(&handOverMark);
          ShowErrorReport(message);
        },
        Qt::QueuedConnection);
    }
  });
}
