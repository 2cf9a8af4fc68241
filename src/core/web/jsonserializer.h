#pragma once

#include "values/currency.h"
#include "web/ejsonerror.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Machinery behind TJsonSerializer. A record class R declares its wire form
// once, in `template <class Self, class V> static void Fields(Self &, V &&)`,
// calling V with (JSON key, property name, member) in wire order, plus
// `static constexpr std::string_view kTypeName`. Members are qint32, QString,
// TCurrency, QDateTime or std::vector<record>.
namespace JsonRecord {

enum class EFieldKind { Integer, Text, Currency, DateTime, List };

struct TRecordType;

// Where a member's value goes, found by its key.
struct TFieldSlot
{
  EFieldKind Kind = EFieldKind::Integer;
  std::string_view Key;
  std::string_view Property;
  void *Target = nullptr;
  const TRecordType *ItemType = nullptr;      // lists only
  void *(*AppendItem)(void *list) = nullptr;  // lists only: new item, returns it
};

// Type-erased description of a record class, made from its Fields().
struct TRecordType
{
  std::string_view Name;
  bool (*FindField)(void *record, std::string_view key, TFieldSlot &slot);
};

template <class R> const TRecordType &RecordTypeOf();

inline void Bind(TFieldSlot &slot, qint32 &member)
{
  slot.Kind = EFieldKind::Integer;
  slot.Target = &member;
}
inline void Bind(TFieldSlot &slot, QString &member)
{
  slot.Kind = EFieldKind::Text;
  slot.Target = &member;
}
inline void Bind(TFieldSlot &slot, TCurrency &member)
{
  slot.Kind = EFieldKind::Currency;
  slot.Target = &member;
}
inline void Bind(TFieldSlot &slot, QDateTime &member)
{
  slot.Kind = EFieldKind::DateTime;
  slot.Target = &member;
}

template <class T> void *AppendTo(void *list)
{
  auto &items = *static_cast<std::vector<T> *>(list);
  return &items.emplace_back();
}

template <class T> void Bind(TFieldSlot &slot, std::vector<T> &member)
{
  slot.Kind = EFieldKind::List;
  slot.Target = &member;
  slot.ItemType = &RecordTypeOf<T>();
  slot.AppendItem = &AppendTo<T>;
}

template <class R> bool FindField(void *record, std::string_view key, TFieldSlot &slot)
{
  bool found = false;
  R::Fields(*static_cast<R *>(record), [&](std::string_view k, std::string_view property, auto &member) {
    if (!found && key == k) {
      found = true;
      slot.Key = k;
      slot.Property = property;
      Bind(slot, member);
    }
  });
  return found;
}

template <class R> const TRecordType &RecordTypeOf()
{
  static const TRecordType type{R::kTypeName, &FindField<R>};
  return type;
}

// Text writers (compact JSON appended to `out`).
void AppendKey(std::string &out, std::string_view key, bool first);
void AppendValue(std::string &out, qint32 value);
void AppendValue(std::string &out, const QString &value);
void AppendValue(std::string &out, TCurrency value);
void AppendValue(std::string &out, const QDateTime &value);
template <class T> void AppendValue(std::string &out, const std::vector<T> &items);

template <class R> void AppendRecord(std::string &out, const R &record)
{
  out += '{';
  bool first = true;
  R::Fields(record, [&](std::string_view key, std::string_view, const auto &member) {
    AppendKey(out, key, first);
    first = false;
    AppendValue(out, member);
  });
  out += '}';
}

template <class T> void AppendValue(std::string &out, const std::vector<T> &items)
{
  out += '[';
  bool first = true;
  for (const T &item : items) {
    if (!first)
      out += ',';
    first = false;
    AppendRecord(out, item);
  }
  out += ']';
}

// Tree writers.
nlohmann::ordered_json ToValue(qint32 value);
nlohmann::ordered_json ToValue(const QString &value);
nlohmann::ordered_json ToValue(TCurrency value);
nlohmann::ordered_json ToValue(const QDateTime &value);
template <class T> nlohmann::ordered_json ToValue(const std::vector<T> &items);

template <class R> nlohmann::ordered_json RecordToValue(const R &record)
{
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  R::Fields(record, [&](std::string_view key, std::string_view, const auto &member) {
    object[std::string(key)] = ToValue(member);
  });
  return object;
}

template <class T> nlohmann::ordered_json ToValue(const std::vector<T> &items)
{
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const T &item : items)
    array.push_back(RecordToValue(item));
  return array;
}

// Readers (jsonserializer.cpp).
void ReadText(std::string_view text, void *record, const TRecordType &type);
bool ReadMemberText(std::string_view text, std::string_view member, void *record, const TRecordType &type);
void ReadTree(const nlohmann::ordered_json &value, void *record, const TRecordType &type);

}  // namespace JsonRecord

// The one JSON serializer of the wire records (see webrecords.h).
//
// Writing: compact JSON, one member per property in declaration order, every
// property written (0 and empty included); Currency as its exact shortest
// decimal ("12.5", "0", "-3.25"); a null QDateTime as null, others as ISO 8601
// with milliseconds and UTC offset; lists as arrays of objects.
//
// Reading fills an existing record: a missing key or a null value leaves the
// property unchanged; list items are appended; members that match no key
// (keys are case-sensitive) are ignored. Currency is read exactly from the
// number's text (never through a double); more than four decimals are
// rounded ties-to-even. Integer accepts only integer numbers within 32 bits,
// Text only strings, DateTime only ISO 8601 strings ("" is the zero value),
// lists only arrays of objects.
//
// Failures raise EJsonError: empty text -> "Invalid body"; malformed JSON ->
// the parser's message; a document that is not an object -> "Expected
// object, found <kind>"; a value that does not fit its property -> a message
// naming the record, the property and its key. Malformed JSON is reported in
// preference to a conversion error anywhere in the same text. More than
// kMaxListItems list items in one text (all lists counted together) stops the
// reading at the first item over the limit with EJsonError::TooManyItems, so
// a reply of millions of empty items never becomes millions of records.
// Objects and arrays nested more than kMaxDepth levels deep (ignored members
// included) stop the reading at once with EJsonError::TooDeep.
// After a failure the record is partly filled and should be discarded.
class TJsonSerializer
{
public:
  // Far above the largest real list (a picking list of a few thousand lines),
  // far below what would exhaust a handheld's memory.
  static constexpr std::size_t kMaxListItems = 100'000;
  // Far above the deepest real document (a picking list's lines inside
  // "Response" are four levels deep).
  static constexpr std::size_t kMaxDepth = 64;

  template <class R> static std::string Write(const R &record)
  {
    std::string out;
    JsonRecord::AppendRecord(out, record);
    return out;
  }

  // A list of records as a JSON array of objects.
  template <class R> static std::string WriteList(const std::vector<R> &records)
  {
    std::string out;
    JsonRecord::AppendValue(out, records);
    return out;
  }

  template <class R> static QByteArray WriteBytes(const R &record) { return QByteArray::fromStdString(Write(record)); }

  // The same content as a JSON tree (for embedding in a larger document).
  // Whole Currency values become integers, others doubles (the nearest double
  // to the exact decimal; dump() prints it back exactly up to 15 significant
  // digits).
  template <class R> static nlohmann::ordered_json ToJson(const R &record) { return JsonRecord::RecordToValue(record); }
  template <class R> static nlohmann::ordered_json ListToJson(const std::vector<R> &records)
  {
    return JsonRecord::ToValue(records);
  }

  template <class R> static void Read(std::string_view text, R &record)
  {
    JsonRecord::ReadText(text, &record, JsonRecord::RecordTypeOf<R>());
  }
  template <class R> static void Read(const char *text, R &record) { Read(std::string_view(text), record); }
  template <class R> static void Read(const std::string &text, R &record) { Read(std::string_view(text), record); }
  template <class R> static void Read(const QByteArray &text, R &record)
  {
    Read(std::string_view(text.constData(), std::size_t(text.size())), record);
  }

  // Reads the object held by the top-level member `member` of the document in
  // `text` (e.g. the picking list inside "Response"), exactly as Read would.
  // Returns false, leaving the record to be discarded, when the text is not
  // valid JSON, is not an object, or has no such member. A member that is
  // present but not an object, or a value that does not fit, raises
  // EJsonError.
  template <class R> static bool ReadMember(std::string_view text, std::string_view member, R &record)
  {
    return JsonRecord::ReadMemberText(text, member, &record, JsonRecord::RecordTypeOf<R>());
  }

  // Fills a record from an already parsed JSON value, with the same rules and
  // errors as Read (the value must be an object). Fractional numbers in a
  // tree are doubles already: they are taken by their shortest round-trip
  // text, which is exact for up to 15 significant digits. Use Read or
  // ReadMember on the original text where exactness beyond that matters.
  template <class R> static void FromJson(const nlohmann::ordered_json &value, R &record)
  {
    JsonRecord::ReadTree(value, &record, JsonRecord::RecordTypeOf<R>());
  }
};
