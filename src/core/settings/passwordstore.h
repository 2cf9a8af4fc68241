#pragma once

#include <QString>

// One password entry in the user's Secret Service (org.freedesktop.secrets,
// e.g. gnome-keyring or KWallet), reached through QtKeychain. Never falls back
// to clear-text storage.
//
// Every call blocks until the store has answered (or a time-out passed) and may
// be made from any thread, also one without a running event loop. The store's
// jobs all run on one private worker thread with its own event loop: QtKeychain
// queues its jobs in a single executor object that is not thread-safe and
// stays on the thread that first used it, and running the jobs elsewhere also
// keeps the UI thread from re-entering its event loop inside a settings call.
class TPasswordStore
{
public:
  enum class TStatus {
    Ok,           // done; for Read, Password holds the stored text
    NotFound,     // Read: there is no such entry
    Unavailable,  // no Secret Service could be reached (no session bus, no service)
    Denied,       // the service refused (for example a locked keyring)
    Failed,       // any other failure, or no answer in time
  };

  struct TResult
  {
    TStatus Status = TStatus::Failed;
    QString Password;  // Read only
    QString Message;   // the store's own error text when Status is not Ok
  };

  TPasswordStore(QString service, QString key);

  TResult Read() const;
  TResult Write(const QString &password) const;
  TResult Remove() const;  // removing an entry that does not exist is Ok

  QString Service() const { return fService; }
  QString Key() const { return fKey; }

  // How long a call waits for the store before giving up with Failed.
  static constexpr int kTimeoutMs = 30000;

private:
  enum class TOperation { Read, Write, Remove };
  TResult Run(TOperation operation, const QString &password) const;

  QString fService;
  QString fKey;
};
