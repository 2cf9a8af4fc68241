#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The Configuration screen's "Test Connection": asks the server for its
// description (/api/system) with an address and credentials as typed, not
// yet saved, and words the answer for the user.
//
// The request runs on the thread pool, through a client of its own under the
// request runner's lock (TClient::ExecuteOn), never on the UI thread. The
// answer comes back as a UI-queue step, and only while `receiver` lives.
class TConnectionTest final
{
public:
  TConnectionTest() = delete;

  using TDone = std::function<void(bool connected, const QString &text)>;

  // "Connected: <Name> <Version>, login <Authentication>", or the failure in
  // the words every screen uses for it (ExceptionText).
  static void Start(const QObject *receiver, const QString &address, const QString &username, const QString &password,
                    TDone done);
};
