#include "web/jsonserializer.h"

#include "values/econverterror.h"
#include "web/recordfiller.h"

#include <charconv>
#include <limits>

namespace JsonRecord {

namespace {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------- writing --

void AppendEscaped(std::string &out, std::string_view utf8)
{
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\')
      continue;
    out.append(utf8.data() + start, i - start);
    start = i + 1;
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  out.append(utf8.data() + start, utf8.size() - start);
  out += '"';
}

QString IsoText(const QDateTime &value)
{
  // Always with the offset, so the reader gets the same instant.
  return value.toOffsetFromUtc(value.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

}  // namespace

// ------------------------------------------------------------ text writers --

void AppendKey(std::string &out, std::string_view key, bool first)
{
  if (!first)
    out += ',';
  AppendEscaped(out, key);
  out += ':';
}

void AppendValue(std::string &out, qint32 value)
{
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendValue(std::string &out, const QString &value)
{
  const QByteArray utf8 = value.toUtf8();
  AppendEscaped(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void AppendValue(std::string &out, TCurrency value)
{
  out += value.ToJsonText();
}

void AppendValue(std::string &out, const QDateTime &value)
{
  if (!value.isValid()) {
    out += "null";
    return;
  }
  AppendValue(out, IsoText(value));
}

// ------------------------------------------------------------ tree writers --

nlohmann::ordered_json ToValue(qint32 value)
{
  return nlohmann::ordered_json(value);
}

nlohmann::ordered_json ToValue(const QString &value)
{
  return nlohmann::ordered_json(value.toStdString());
}

nlohmann::ordered_json ToValue(TCurrency value)
{
  if (value.Scaled() % TCurrency::kScale == 0)
    return nlohmann::ordered_json(std::int64_t(value.Trunc()));
  return nlohmann::ordered_json(value.ToDouble());
}

nlohmann::ordered_json ToValue(const QDateTime &value)
{
  if (!value.isValid())
    return nlohmann::ordered_json(nullptr);
  return ToValue(IsoText(value));
}

// ----------------------------------------------------------------- readers --

void ReadText(std::string_view text, void *record, const TRecordType &type)
{
  if (text.empty())
    throw EJsonError("Invalid body");
  TRecordFiller filler(record, type);
  Json::sax_parse(text.begin(), text.end(), &filler);
  if (filler.HasParseError())
    throw EJsonError(filler.ParseError());
  if (filler.Failed())
    throw EJsonError(filler.Error());
}

bool ReadMemberText(std::string_view text, std::string_view member, void *record, const TRecordType &type)
{
  TRecordFiller filler(record, type, member);
  Json::sax_parse(text.begin(), text.end(), &filler);
  if (filler.HasParseError())
    return false;
  if (filler.Failed())
    throw EJsonError(filler.Error());
  return filler.MemberFound();
}

void ReadTree(const nlohmann::ordered_json &value, void *record, const TRecordType &type)
{
  TRecordFiller filler(record, type);
  Replay(value, filler);
  if (filler.Failed())
    throw EJsonError(filler.Error());
}

}  // namespace JsonRecord
