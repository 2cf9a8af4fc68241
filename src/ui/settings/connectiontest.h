#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

// The Configuration screen's "Test Connection", with an address and
// credentials as typed, not yet saved: asks the server for its description
// (/api/system, which names the login it wants), then makes one request that
// needs the login (a product lookup of a code no product has, which changes
// nothing: in bearer-token mode it fetches the token first; a server that
// knows the login answers 404, one that does not 401), and words the answer
// for whoever sets the terminal up.
//
// The requests run on the thread pool, through a client of their own under
// the request runner's lock (TClient::ExecuteOn), never on the UI thread. The
// answer comes back as a UI-queue step, and only while `receiver` lives.
class TConnectionTest final
{
public:
  TConnectionTest() = delete;

  // What the test found: a short sentence in the user's terms, and the
  // technical detail behind it (short; empty when the sentence says it all).
  struct TResult
  {
    bool Connected = false;
    QString Text;
    QString Detail;
  };
  using TDone = std::function<void(const TResult &result)>;

  // The product code of the login check: blanks at both ends and inside, so
  // it is no barcode, stock code or PLU number.
  static const QString kLoginCheckCode;

  static void Start(const QObject *receiver, const QString &address, const QString &username, const QString &password,
                    TDone done);

  // The sentences, for the test's outcomes:
  //   "Connected: <Name> <Version>, login OK (<Authentication>)", or
  //   "..., no login needed" when the server wants none;
  //   "Wrong user name or password";
  //   "Cannot reach 127.0.0.1:41447: nothing answers on that port",
  //   "Cannot find the server <host>: check the name",
  //   "Cannot reach <place>: no answer (check the address and the network)",
  //   "Cannot connect securely to <place>: its certificate is not trusted",
  //   "Cannot connect securely to <place>: is it an http:// server?",
  //   "Something answers on <place>, but not as a web server",
  //   "<place> answers, but not as a Tarnwick server",
  //   "Not a server address: use http:// or https://",
  //   "Enter the server's address first";
  // anything else in the words every screen uses (ExceptionText).
  static TResult Failure(const std::exception_ptr &failure, const QString &address, const QString &mode);
};
