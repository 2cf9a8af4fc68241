#include "web/jsonserializer.h"

#include "web/econverterror.h"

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

// ---------------------------------------------------------------- reading --

enum class EJsonKind { Null, Boolean, Integer, Fraction, String, Object, Array, Binary };

const char *KindName(EJsonKind kind)
{
  switch (kind) {
  case EJsonKind::Null: return "null";
  case EJsonKind::Boolean: return "boolean";
  case EJsonKind::Integer: return "integer";
  case EJsonKind::Fraction: return "number";
  case EJsonKind::String: return "string";
  case EJsonKind::Object: return "object";
  case EJsonKind::Array: return "array";
  case EJsonKind::Binary: return "binary";
  }
  return "value";
}

const char *PropertyKindName(EFieldKind kind)
{
  switch (kind) {
  case EFieldKind::Integer: return "Integer";
  case EFieldKind::Text: return "Text";
  case EFieldKind::Currency: return "Currency";
  case EFieldKind::DateTime: return "DateTime";
  case EFieldKind::List: return "array";
  }
  return "value";
}

// SAX consumer that fills a record while nlohmann's parser runs, so numbers
// arrive with their raw text and no tree is built. It never throws from a
// callback: the first conversion failure is remembered and the parse goes on
// to the end, so malformed JSON is reported before any conversion failure.
class TRecordFiller
{
public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // Fill `record` from a top-level object.
  TRecordFiller(void *record, const TRecordType &type)
    : fRootRecord(record), fRootType(&type)
  {
  }
  // Fill `record` from the object in the top-level member `member`.
  TRecordFiller(void *record, const TRecordType &type, std::string_view member)
    : fRootRecord(record), fRootType(&type), fMember(member), fMemberMode(true)
  {
  }

  bool null() { return Scalar(EJsonKind::Null, [](const TFieldSlot &) {}); }
  bool boolean(bool) { return Scalar(EJsonKind::Boolean, [this](const TFieldSlot &slot) { Mismatch(slot, EJsonKind::Boolean); }); }

  bool number_integer(number_integer_t value)
  {
    return Scalar(EJsonKind::Integer, [&](const TFieldSlot &slot) { SetInteger(slot, value, value < 0); });
  }
  bool number_unsigned(number_unsigned_t value)
  {
    return Scalar(EJsonKind::Integer, [&](const TFieldSlot &slot) {
      if (value > number_unsigned_t(std::numeric_limits<std::int64_t>::max()))
        OutOfRange(slot, std::to_string(value));
      else
        SetInteger(slot, std::int64_t(value), false);
    });
  }
  bool number_float(number_float_t, const string_t &raw)
  {
    return Scalar(EJsonKind::Fraction, [&](const TFieldSlot &slot) { SetFraction(slot, raw); });
  }
  bool string(string_t &value)
  {
    return Scalar(EJsonKind::String, [&](const TFieldSlot &slot) { SetString(slot, value); });
  }
  bool binary(binary_t &)
  {
    return Scalar(EJsonKind::Binary, [this](const TFieldSlot &slot) { Mismatch(slot, EJsonKind::Binary); });
  }

  bool start_object(std::size_t) { return Start(EJsonKind::Object); }
  bool start_array(std::size_t) { return Start(EJsonKind::Array); }
  bool end_object() { return End(); }
  bool end_array() { return End(); }

  bool key(string_t &name)
  {
    if (fFailed || fDone)
      return true;
    TFrame &top = fStack.back();
    if (top.Kind == EFrame::Record) {
      top.Pending = top.Type->FindField(top.Target, name, top.Slot) ? EPending::Field : EPending::Ignore;
    } else if (top.Kind == EFrame::Member) {
      top.Pending = name == fMember ? EPending::Field : EPending::Ignore;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
  {
    fParseError = error.what();
    fHasParseError = true;
    return false;
  }

  bool HasParseError() const { return fHasParseError; }
  const std::string &ParseError() const { return fParseError; }
  bool Failed() const { return fFailed; }
  const std::string &Error() const { return fError; }
  bool MemberFound() const { return fMemberFound; }

private:
  enum class EFrame { Record, List, Skip, Member };
  enum class EPending { None, Field, Ignore };

  struct TFrame
  {
    EFrame Kind = EFrame::Skip;
    void *Target = nullptr;              // record or list
    const TRecordType *Type = nullptr;   // record type (Record frames)
    TFieldSlot Slot;                     // Record: the pending field; List: the list's field
    std::string_view Owner;              // List: the record type owning the list
    EPending Pending = EPending::None;   // Record and Member frames
    std::size_t Depth = 0;               // Skip frames: open containers
  };

  // What the next value belongs to.
  enum class ETarget { RootRecord, RootMemberSearch, Field, ListItem, Ignore, MemberRecord };

  ETarget NextTarget()
  {
    if (fStack.empty())
      return fMemberMode ? ETarget::RootMemberSearch : ETarget::RootRecord;
    TFrame &top = fStack.back();
    switch (top.Kind) {
    case EFrame::Record: {
      const EPending pending = top.Pending;
      top.Pending = EPending::None;
      return pending == EPending::Field ? ETarget::Field : ETarget::Ignore;
    }
    case EFrame::Member: {
      const EPending pending = top.Pending;
      top.Pending = EPending::None;
      return pending == EPending::Field ? ETarget::MemberRecord : ETarget::Ignore;
    }
    case EFrame::List:
      return ETarget::ListItem;
    case EFrame::Skip:
      return ETarget::Ignore;
    }
    return ETarget::Ignore;
  }

  template <class Apply> bool Scalar(EJsonKind kind, Apply apply)
  {
    if (fFailed || fDone)
      return true;
    switch (NextTarget()) {
    case ETarget::RootRecord:
      Fail(std::string("Expected object, found ") + KindName(kind));
      break;
    case ETarget::RootMemberSearch:
      fDone = true; // not an object: no member to find
      break;
    case ETarget::MemberRecord:
      fMemberFound = true;
      Fail(std::string("Expected object, found ") + KindName(kind));
      break;
    case ETarget::Field:
      if (kind != EJsonKind::Null)
        apply(fStack.back().Slot);
      break;
    case ETarget::ListItem: {
      const TFrame &list = fStack.back();
      Fail(ItemError(list, kind));
      break;
    }
    case ETarget::Ignore:
      break;
    }
    return true;
  }

  bool Start(EJsonKind kind)
  {
    if (fFailed || fDone)
      return true;
    if (!fStack.empty() && fStack.back().Kind == EFrame::Skip) {
      ++fStack.back().Depth;
      return true;
    }
    switch (NextTarget()) {
    case ETarget::RootRecord:
      if (kind == EJsonKind::Object)
        PushRecord(fRootRecord, fRootType);
      else
        Fail(std::string("Expected object, found ") + KindName(kind));
      break;
    case ETarget::RootMemberSearch:
      if (kind == EJsonKind::Object) {
        TFrame frame;
        frame.Kind = EFrame::Member;
        fStack.push_back(frame);
      } else {
        fDone = true;
      }
      break;
    case ETarget::MemberRecord:
      fMemberFound = true;
      if (kind == EJsonKind::Object)
        PushRecord(fRootRecord, fRootType);
      else
        Fail(std::string("Expected object, found ") + KindName(kind));
      break;
    case ETarget::Field: {
      const TFrame &owner = fStack.back();
      const TFieldSlot slot = owner.Slot;
      if (slot.Kind == EFieldKind::List && kind == EJsonKind::Array) {
        TFrame frame;
        frame.Kind = EFrame::List;
        frame.Target = slot.Target;
        frame.Slot = slot;
        frame.Owner = owner.Type->Name;
        fStack.push_back(frame);
      } else {
        Mismatch(slot, kind);
      }
      break;
    }
    case ETarget::ListItem: {
      const TFrame &list = fStack.back();
      if (kind == EJsonKind::Object) {
        void *item = list.Slot.AppendItem(list.Target);
        PushRecord(item, list.Slot.ItemType);
      } else {
        Fail(ItemError(list, kind));
      }
      break;
    }
    case ETarget::Ignore: {
      TFrame frame;
      frame.Kind = EFrame::Skip;
      frame.Depth = 1;
      fStack.push_back(frame);
      break;
    }
    }
    return true;
  }

  bool End()
  {
    if (fFailed || fDone)
      return true;
    TFrame &top = fStack.back();
    if (top.Kind == EFrame::Skip && --top.Depth > 0)
      return true;
    fStack.pop_back();
    // In member mode nothing after the wanted member matters.
    if (fMemberMode && fMemberFound && !fStack.empty() && fStack.back().Kind == EFrame::Member)
      fDone = true;
    return true;
  }

  void PushRecord(void *record, const TRecordType *type)
  {
    TFrame frame;
    frame.Kind = EFrame::Record;
    frame.Target = record;
    frame.Type = type;
    fStack.push_back(frame);
  }

  std::string Where(const TFieldSlot &slot) const
  {
    std::string s = "Cannot read \"";
    s += slot.Key;
    s += "\" into ";
    s += fStack.back().Kind == EFrame::Record ? fStack.back().Type->Name : fStack.back().Owner;
    s += '.';
    s += slot.Property;
    s += ": ";
    return s;
  }

  std::string ItemError(const TFrame &list, EJsonKind kind) const
  {
    std::string s = "Cannot read \"";
    s += list.Slot.Key;
    s += "\" into ";
    s += list.Owner;
    s += '.';
    s += list.Slot.Property;
    s += ": expected object in array, found ";
    s += KindName(kind);
    return s;
  }

  void Mismatch(const TFieldSlot &slot, EJsonKind kind)
  {
    Fail(Where(slot) + "expected " + PropertyKindName(slot.Kind) + ", found " + KindName(kind));
  }

  void OutOfRange(const TFieldSlot &slot, const std::string &number)
  {
    Fail(Where(slot) + "number " + number + " is out of range for " + PropertyKindName(slot.Kind));
  }

  void SetInteger(const TFieldSlot &slot, std::int64_t value, bool)
  {
    switch (slot.Kind) {
    case EFieldKind::Integer:
      if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        OutOfRange(slot, std::to_string(value));
      else
        *static_cast<qint32 *>(slot.Target) = qint32(value);
      break;
    case EFieldKind::Currency:
      if (value > INT64_MAX / TCurrency::kScale || value < INT64_MIN / TCurrency::kScale)
        OutOfRange(slot, std::to_string(value));
      else
        *static_cast<TCurrency *>(slot.Target) = TCurrency::FromScaled(value * TCurrency::kScale);
      break;
    default:
      Mismatch(slot, EJsonKind::Integer);
    }
  }

  void SetFraction(const TFieldSlot &slot, const std::string &raw)
  {
    switch (slot.Kind) {
    case EFieldKind::Currency:
      try {
        *static_cast<TCurrency *>(slot.Target) = TCurrency::FromJsonNumber(raw);
      } catch (const EConvertError &) {
        OutOfRange(slot, raw);
      }
      break;
    case EFieldKind::Integer:
      // An integer too large for 64 bits also arrives here.
      if (raw.find_first_of(".eE") == std::string::npos)
        OutOfRange(slot, raw);
      else
        Fail(Where(slot) + "expected Integer, found fraction " + raw);
      break;
    default:
      Mismatch(slot, EJsonKind::Fraction);
    }
  }

  void SetString(const TFieldSlot &slot, const std::string &value)
  {
    switch (slot.Kind) {
    case EFieldKind::Text:
      *static_cast<QString *>(slot.Target) = QString::fromUtf8(value.data(), qsizetype(value.size()));
      break;
    case EFieldKind::DateTime: {
      auto &target = *static_cast<QDateTime *>(slot.Target);
      if (value.empty()) {
        target = QDateTime();
        break;
      }
      const QDateTime parsed =
        QDateTime::fromString(QString::fromUtf8(value.data(), qsizetype(value.size())), Qt::ISODateWithMs);
      if (!parsed.isValid())
        Fail(Where(slot) + "'" + value + "' is not an ISO 8601 date and time");
      else
        target = parsed;
      break;
    }
    default:
      Mismatch(slot, EJsonKind::String);
    }
  }

  void Fail(std::string message)
  {
    if (!fFailed) {
      fFailed = true;
      fError = std::move(message);
    }
  }

  void *fRootRecord;
  const TRecordType *fRootType;
  std::string_view fMember;
  bool fMemberMode = false;
  bool fMemberFound = false;
  bool fDone = false;
  bool fFailed = false;
  bool fHasParseError = false;
  std::string fError;
  std::string fParseError;
  std::vector<TFrame> fStack;
};

// Feeds an already parsed tree to the filler, without recursion (the tree
// may be nested arbitrarily deep inside ignored members).
void Replay(const Json &root, TRecordFiller &filler)
{
  struct TLevel
  {
    const Json *Node;
    Json::const_iterator Next;
  };
  std::vector<TLevel> stack;
  auto visit = [&](const Json &value) {
    switch (value.type()) {
    case Json::value_t::object:
      filler.start_object(value.size());
      stack.push_back({&value, value.cbegin()});
      break;
    case Json::value_t::array:
      filler.start_array(value.size());
      stack.push_back({&value, value.cbegin()});
      break;
    case Json::value_t::null:
      filler.null();
      break;
    case Json::value_t::boolean:
      filler.boolean(value.get<bool>());
      break;
    case Json::value_t::number_integer:
      filler.number_integer(value.get<Json::number_integer_t>());
      break;
    case Json::value_t::number_unsigned:
      filler.number_unsigned(value.get<Json::number_unsigned_t>());
      break;
    case Json::value_t::number_float:
      filler.number_float(value.get<double>(), value.dump());
      break;
    case Json::value_t::string: {
      std::string text = value.get_ref<const std::string &>();
      filler.string(text);
      break;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded: {
      Json::binary_t none;
      filler.binary(none);
      break;
    }
    }
  };
  visit(root);
  while (!stack.empty()) {
    TLevel &top = stack.back();
    if (top.Next == top.Node->cend()) {
      if (top.Node->is_object())
        filler.end_object();
      else
        filler.end_array();
      stack.pop_back();
      continue;
    }
    const Json &child = *top.Next;
    if (top.Node->is_object()) {
      std::string name = top.Next.key();
      filler.key(name);
    }
    ++top.Next; // before visit(), which may grow the stack
    visit(child);
  }
}

} // namespace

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

} // namespace JsonRecord
