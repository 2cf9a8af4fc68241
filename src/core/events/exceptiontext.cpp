#include "exceptiontext.h"

#include "web/ejsonerror.h"
#include "web/eloginfailed.h"
#include "web/httpexception.h"
#include "web/webclienterror.h"

namespace {

QString Detail(const std::exception &e)
{
  return QStringLiteral(" (") + QString::fromUtf8(e.what()) + QLatin1Char(')');
}

// The advice after an answer the program could not use.
QString UnreadableAnswer(const QString &detail)
{
  return QStringLiteral("The server's answer could not be read") + detail +
    QStringLiteral(". Try again; if it keeps happening, tell the server's administrator.");
}

QString EngineText(const EWebClientError &e)
{
  switch (e.Kind()) {
  case TWebClientErrorKind::Unreachable:
    return QStringLiteral("Cannot reach the server. Check the network connection and the server address under "
                          "Configuration.") +
      Detail(e);
  case TWebClientErrorKind::TimedOut:
    return QStringLiteral("The server did not answer in time. Check the network connection and try again.") + Detail(e);
  case TWebClientErrorKind::BrokeOff:
    return QStringLiteral("The connection to the server broke off before its answer came.") + Detail(e);
  case TWebClientErrorKind::TooLarge:
    // The server did answer, with more than the program takes in.
  case TWebClientErrorKind::BadAnswer:
    // Something answered, but not with HTTP that can be read.
    return UnreadableAnswer(Detail(e));
  case TWebClientErrorKind::Other: break;
  }
  if (e.RequestMayHaveLeft())
    return QStringLiteral("The exchange with the server failed after the request went out.") + Detail(e);
  return QStringLiteral("The server could not be reached.") + Detail(e);
}

}  // namespace

QString ExceptionText(const std::exception_ptr &failure)
{
  try {
    try {
      if (failure)
        std::rethrow_exception(failure);
    } catch (const ILoginFailure &login) {
      const auto *e = dynamic_cast<const std::exception *>(&login);
      return QStringLiteral("Login to the server failed (%1). Check the user name and password under Configuration.")
        .arg(e ? QString::fromUtf8(e->what()) : QString());
    } catch (const EHTTPException &e) {
      // "HTTP Error <code> <reason>", with the server's own reason after it
      // when it gave one.
      if (e.StatusCode() == 401) {
        const QString said = e.ServerMessage().isEmpty() ? QString() : QStringLiteral(" (") + e.ServerMessage() + u')';
        return e.StatusText() + QStringLiteral(": the server refused the user name or password") + said +
          QStringLiteral(". Check them under Configuration.");
      }
      return QString::fromUtf8(e.what());
    } catch (const EWebClientError &e) {
      return EngineText(e);
    } catch (const EJsonError &e) {
      // The parser's own wording ("[json.exception.parse_error.101] parse
      // error at line 1, column 70: ...") means nothing on the shop floor.
      const QString detail = QString::fromUtf8(e.what());
      return UnreadableAnswer(detail.startsWith(QStringLiteral("[json.exception")) ? QString() : Detail(e));
    } catch (const std::exception &e) {
      return QString::fromUtf8(e.what());
    } catch (...) {
    }
  } catch (...) {
    // Building the text failed (out of memory): fall through to the fixed one.
  }
  return QStringLiteral("Unknown error");
}
