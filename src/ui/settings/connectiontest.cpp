#include "connectiontest.h"

#include "events/client.h"
#include "events/exceptiontext.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "web/ejsonerror.h"
#include "web/eloginfailed.h"
#include "web/httpexception.h"
#include "web/reachfailure.h"
#include "web/serveraddress.h"
#include "web/servermessage.h"
#include "web/systeminfo.h"
#include "web/webclient.h"
#include "web/webclienterror.h"
#include "web/webmobileclient.h"
#include "web/webproduct.h"

#include <QPointer>

#include <stdexcept>

const QString TConnectionTest::kLoginCheckCode = QStringLiteral(" TARNSCAN LOGIN CHECK ");

namespace {

// The server answered, but not with a description of a Tarnwick server.
class ENoDescription : public std::runtime_error
{
public:
  ENoDescription() : std::runtime_error("no /api/system") {}
};

// The engine's own words, up to the first detail ("Couldn't connect to
// server: Failed to connect to ... after 0 ms: ..." gives "Couldn't connect
// to server").
QString EngineDetail(const std::exception &e)
{
  const QString text = QString::fromUtf8(e.what());
  const qsizetype colon = text.indexOf(QStringLiteral(": "));
  return TServerMessage::Clean(colon < 0 ? text : text.left(colon));
}

}  // namespace

TConnectionTest::TResult TConnectionTest::Failure(const std::exception_ptr &failure, const QString &address,
                                                  const QString &mode)
{
  const QString place = TServerAddress::Place(address);
  try {
    std::rethrow_exception(failure);
  } catch (const ILoginFailure &login) {
    // In Basic mode the token request only comes after the server refused
    // the Basic login: whatever the token request answered, the user name or
    // password is wrong. In token mode the token request is the login.
    const auto *e = dynamic_cast<const std::exception *>(&login);
    const auto *http = dynamic_cast<const EHTTPException *>(&login);
    if (mode == AuthenticationTypeName(TAuthenticationType::atBasic) || (http && http->StatusCode() == 401))
      return {false, QStringLiteral("Wrong user name or password"),
              http ? http->StatusText() : (e ? TServerMessage::Clean(QString::fromUtf8(e->what())) : QString())};
  } catch (const EHTTPException &e) {
    if (e.StatusCode() == 401)
      return {false, QStringLiteral("Wrong user name or password"), e.StatusText()};
  } catch (const ENoDescription &) {
    return {false, place + QStringLiteral(" answers, but not as a Tarnwick server"), QStringLiteral("no /api/system")};
  } catch (const EJsonError &e) {
    return {false, place + QStringLiteral(" answers, but not as a Tarnwick server"),
            TServerMessage::Clean(QString::fromUtf8(e.what()))};
  } catch (const EWebClientError &e) {
    const QString detail = EngineDetail(e);
    switch (ReachFailureOf(e)) {
    case TReachFailure::NoSuchHost:
      return {false,
              QStringLiteral("Cannot find the server ") + TServerAddress::Host(address) +
                QStringLiteral(": check the name"),
              detail};
    case TReachFailure::NothingListens:
      return {false, QStringLiteral("Cannot reach ") + place + QStringLiteral(": nothing answers on that port"),
              detail};
    case TReachFailure::NoAnswer:
      return {false,
              QStringLiteral("Cannot reach ") + place +
                QStringLiteral(": no answer (check the address and the network)"),
              detail};
    case TReachFailure::NotTrusted:
      return {false,
              QStringLiteral("Cannot connect securely to ") + place +
                QStringLiteral(": its certificate is not trusted"),
              detail};
    case TReachFailure::NotSecure:
      return {false,
              QStringLiteral("Cannot connect securely to ") + place + QStringLiteral(": is it an http:// server?"),
              detail};
    case TReachFailure::NotHttp:
      return {false, QStringLiteral("Something answers on ") + place + QStringLiteral(", but not as a web server"),
              detail};
    case TReachFailure::BadAddress:
      return {false, QStringLiteral("Not a server address: use http:// or https://"), detail};
    case TReachFailure::Other: break;
    }
  } catch (...) {
  }
  return {false, ExceptionText(failure), {}};
}

void TConnectionTest::Start(const QObject *receiver, const QString &address, const QString &username,
                            const QString &password, TDone done)
{
  QPointer<const QObject> alive(receiver);
  TTask::Run([alive, address, username, password, done = std::move(done)] {
    TResult result;
    QString mode;
    if (TServerAddress::WithScheme(address).isEmpty()) {
      result.Text = QStringLiteral("Enter the server's address first");
    } else {
      try {
        TWebMobileClient client(address, username, password);
        TClient::ExecuteOn(client, [&](IWebMobileClient &server) {
          const TSystemInfo *info = server.GetSystemInfo();
          if (!info)
            throw ENoDescription();
          mode = info->Authentication;
          // A request that needs the login the server named, and changes
          // nothing: found or not, the login was taken.
          (void)server.GetProduct(kLoginCheckCode);
          const QString name =
            TServerMessage::Clean(TServerMessage::Clean(info->Name) + u' ' + TServerMessage::Clean(info->Version));
          result.Connected = true;
          result.Text = mode == AuthenticationTypeName(TAuthenticationType::atNone)
            ? QStringLiteral("Connected: ") + name + QStringLiteral(", no login needed")
            : QStringLiteral("Connected: ") + name + QStringLiteral(", login OK (") + TServerMessage::Clean(mode) +
              u')';
        });
      } catch (...) {
        result = Failure(std::current_exception(), address, mode);
      }
    }
    TUiQueue::Post([alive, done, result] {
      if (alive)
        done(result);
    });
  });
}
