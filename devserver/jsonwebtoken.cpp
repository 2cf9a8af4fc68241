#include "jsonwebtoken.h"

#include "constanttime.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <array>

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray Encode(const QByteArray &data)
{
  return data.toBase64(kBase64Url);
}

bool Decode(const QByteArray &text, QByteArray &data)
{
  auto result = QByteArray::fromBase64Encoding(text, kBase64Url | QByteArray::AbortOnBase64DecodingErrors);
  if (!result)
    return false;
  data = *result;
  return true;
}

QByteArray ToBytes(const std::string &text)
{
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TJsonWebToken::TJsonWebToken(QByteArray key) : fKey(std::move(key)) {}

QByteArray TJsonWebToken::RandomKey()
{
  std::array<quint32, 8> words{};
  QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
  return QByteArray(reinterpret_cast<const char *>(words.data()), static_cast<qsizetype>(sizeof(words)));
}

QByteArray TJsonWebToken::Sign(const QByteArray &signingInput) const
{
  return QMessageAuthenticationCode::hash(signingInput, fKey, QCryptographicHash::Sha256);
}

std::string TJsonWebToken::Issue(const std::string &subject, std::int64_t issuedAt, std::int64_t expiresAt) const
{
  const nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
  const nlohmann::ordered_json claims = {
    {"iss", "tarnwick-devserver"}, {"sub", subject}, {"iat", issuedAt}, {"exp", expiresAt}};
  const QByteArray signingInput = Encode(ToBytes(header.dump())) + '.' + Encode(ToBytes(claims.dump()));
  return (signingInput + '.' + Encode(Sign(signingInput))).toStdString();
}

TJsonWebToken::TVerdict TJsonWebToken::Verify(const std::string &token, std::int64_t now, std::string *subject) const
{
  const QByteArray text = ToBytes(token);
  const qsizetype firstDot = text.indexOf('.');
  const qsizetype lastDot = text.lastIndexOf('.');
  if (firstDot <= 0 || lastDot == firstDot || text.indexOf('.', firstDot + 1) != lastDot)
    return TVerdict::Malformed;

  // The signature is checked before anything in the token is believed. It is
  // compared in its encoded form: Base64 text can carry the same bytes in
  // several spellings (unused low bits of the last character), and only the
  // one this server wrote is accepted.
  const QByteArray signingInput = text.left(lastDot);
  if (!ConstantTimeEquals(text.mid(lastDot + 1), Encode(Sign(signingInput))))
    return TVerdict::BadSignature;

  QByteArray header, claims;
  if (!Decode(text.left(firstDot), header) || !Decode(text.mid(firstDot + 1, lastDot - firstDot - 1), claims))
    return TVerdict::Malformed;

  const auto h = nlohmann::json::parse(header.begin(), header.end(), nullptr, false);
  const auto c = nlohmann::json::parse(claims.begin(), claims.end(), nullptr, false);
  if (!h.is_object() || !c.is_object())
    return TVerdict::Malformed;
  const auto alg = h.find("alg");
  if (alg == h.end() || !alg->is_string() || alg->get<std::string>() != "HS256")
    return TVerdict::Malformed;
  const auto exp = c.find("exp");
  if (exp == c.end() || !exp->is_number_integer())
    return TVerdict::Malformed;
  if (exp->get<std::int64_t>() <= now)
    return TVerdict::Expired;
  if (subject) {
    const auto sub = c.find("sub");
    *subject = (sub != c.end() && sub->is_string()) ? sub->get<std::string>() : std::string();
  }
  return TVerdict::Valid;
}
