#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>

// Issues and checks JSON Web Tokens signed with HMAC-SHA256 ("HS256") under
// one secret key. Only HS256 is accepted: a token naming any other algorithm
// (including "none") is refused.
class TJsonWebToken
{
public:
  enum class TVerdict { Valid, Malformed, BadSignature, Expired };

  explicit TJsonWebToken(QByteArray key);

  // 32 bytes from the system's cryptographic random source.
  static QByteArray RandomKey();

  // A token for the subject, valid from issuedAt until expiresAt (seconds
  // since the epoch, UTC).
  std::string Issue(const std::string &subject, std::int64_t issuedAt, std::int64_t expiresAt) const;

  // Checks the form, the signature and the expiry ("exp" must lie after now).
  // On Valid, *subject (when given) receives the "sub" claim.
  TVerdict Verify(const std::string &token, std::int64_t now, std::string *subject = nullptr) const;

private:
  QByteArray Sign(const QByteArray &signingInput) const;

  QByteArray fKey;
};
