#include "authenticator.h"

#include "constanttime.h"
#include "web/webclient.h"

#include <cctype>
#include <chrono>

namespace {

constexpr const char *kRealm = "Tarnwick";

std::int64_t NowMilliseconds()
{
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The part after "Scheme " when the header uses that scheme (case-insensitive).
bool TakeScheme(const std::string &header, const std::string &scheme, std::string &rest)
{
  if (header.size() <= scheme.size() || header[scheme.size()] != ' ')
    return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(header[i])) != std::tolower(static_cast<unsigned char>(scheme[i])))
      return false;
  rest = header.substr(scheme.size() + 1);
  while (!rest.empty() && rest.front() == ' ')
    rest.erase(rest.begin());
  return true;
}

QByteArray ToBytes(const std::string &text)
{
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TAuthenticator::TAuthenticator(TAuthMode mode, std::string user, std::string password,
                               std::int64_t tokenLifetimeSeconds)
  : fMode(mode)
  , fUser(std::move(user))
  , fPassword(std::move(password))
  , fTokenLifetimeSeconds(tokenLifetimeSeconds)
  , fTokens(TJsonWebToken::RandomKey())
{}

std::string TAuthenticator::ModeDisplayName() const
{
  // The names the client knows, from the client's own table.
  switch (fMode) {
  case TAuthMode::None: return AuthenticationTypeName(TAuthenticationType::atNone).toStdString();
  case TAuthMode::Basic: return AuthenticationTypeName(TAuthenticationType::atBasic).toStdString();
  case TAuthMode::Jwt: return AuthenticationTypeName(TAuthenticationType::atJWT).toStdString();
  }
  return AuthenticationTypeName(TAuthenticationType::atNone).toStdString();
}

TAuthenticator::TOutcome TAuthenticator::Refuse(std::string message, bool expiredToken) const
{
  TOutcome out;
  out.Message = std::move(message);
  if (fMode == TAuthMode::Jwt)
    out.Challenge = std::string("Bearer realm=\"") + kRealm + "\"" + (expiredToken ? ", error=\"invalid_token\"" : "");
  else
    out.Challenge = std::string("Basic realm=\"") + kRealm + "\", charset=\"UTF-8\"";
  return out;
}

TAuthenticator::TOutcome TAuthenticator::CheckBasic(const std::string &authorization) const
{
  std::string encoded;
  if (!TakeScheme(authorization, "Basic", encoded))
    return Refuse("Basic credentials are required");
  auto decoded = QByteArray::fromBase64Encoding(ToBytes(encoded), QByteArray::AbortOnBase64DecodingErrors);
  const auto wrong = [this](std::string message) {
    TOutcome out = Refuse(std::move(message));
    out.Credentials = TCredentialCheck::Wrong;
    return out;
  };
  if (!decoded)
    return wrong("The Basic credentials are not valid Base64");
  const qsizetype colon = decoded.decoded.indexOf(':');
  if (colon < 0)
    return wrong("The Basic credentials have no ':'");
  // Both halves are always compared, so the time taken does not tell which was wrong.
  const bool userOk = SecretEquals(decoded.decoded.left(colon), ToBytes(fUser));
  const bool passwordOk = SecretEquals(decoded.decoded.mid(colon + 1), ToBytes(fPassword));
  if (!(userOk & passwordOk))
    return wrong("Wrong user name or password");
  return {true, {}, {}, TCredentialCheck::Right};
}

TAuthenticator::TOutcome TAuthenticator::Check(const std::string &authorization) const
{
  switch (fMode) {
  case TAuthMode::None: return {true, {}, {}};
  case TAuthMode::Basic: return CheckBasic(authorization);
  case TAuthMode::Jwt: break;
  }
  std::string token;
  if (!TakeScheme(authorization, "Bearer", token))
    return Refuse("A bearer token from /api/jwt is required");
  switch (fTokens.Verify(token, NowMilliseconds() / 1000)) {
  case TJsonWebToken::TVerdict::Valid: return {true, {}, {}};
  case TJsonWebToken::TVerdict::Expired: return Refuse("The token has expired", true);
  case TJsonWebToken::TVerdict::BadSignature:
  case TJsonWebToken::TVerdict::Malformed: break;
  }
  return Refuse("The token is not valid", true);
}

TAuthenticator::TToken TAuthenticator::IssueToken() const
{
  const std::int64_t nowMs = NowMilliseconds();
  const std::int64_t expiresAt = (nowMs + fTokenLifetimeSeconds * 1000 + 999) / 1000;
  return {fTokens.Issue(fUser, nowMs / 1000, expiresAt), expiresAt};
}
