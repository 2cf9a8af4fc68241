#include "connectiontest.h"

#include "events/client.h"
#include "events/exceptiontext.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "web/systeminfo.h"
#include "web/webmobileclient.h"

#include <QPointer>

void TConnectionTest::Start(const QObject *receiver, const QString &address, const QString &username,
                            const QString &password, TDone done)
{
  QPointer<const QObject> alive(receiver);
  TTask::Run([alive, address, username, password, done = std::move(done)] {
    bool connected = false;
    QString text;
    try {
      TWebMobileClient client(address, username, password);
      TClient::ExecuteOn(client, [&](IWebMobileClient &server) {
        const TSystemInfo *info = server.GetSystemInfo();
        if (!info)
          throw std::runtime_error("The server sent no description");
        text = QStringLiteral("Connected: ") + info->Name + u' ' + info->Version + QStringLiteral(", login ") +
          info->Authentication;
      });
      connected = true;
    } catch (...) {
      text = ExceptionText(std::current_exception());
    }
    TUiQueue::Post([alive, done, connected, text] {
      if (alive)
        done(connected, text);
    });
  });
}
