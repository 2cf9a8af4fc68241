#include "web/recordfiller.h"

#include "values/econverterror.h"

#include <limits>

namespace JsonRecord {

using Json = nlohmann::ordered_json;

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

bool TRecordFiller::number_integer(number_integer_t value)
{
  return Scalar(EJsonKind::Integer, [&](const TFieldSlot &slot) { SetInteger(slot, value, value < 0); });
}

bool TRecordFiller::number_unsigned(number_unsigned_t value)
{
  return Scalar(EJsonKind::Integer, [&](const TFieldSlot &slot) {
    if (value > number_unsigned_t(std::numeric_limits<std::int64_t>::max()))
      OutOfRange(slot, std::to_string(value));
    else
      SetInteger(slot, std::int64_t(value), false);
  });
}

bool TRecordFiller::number_float(number_float_t, const string_t &raw)
{
  return Scalar(EJsonKind::Fraction, [&](const TFieldSlot &slot) { SetFraction(slot, raw); });
}

bool TRecordFiller::string(string_t &value)
{
  return Scalar(EJsonKind::String, [&](const TFieldSlot &slot) { SetString(slot, value); });
}

bool TRecordFiller::binary(binary_t &)
{
  return Scalar(EJsonKind::Binary, [this](const TFieldSlot &slot) { Mismatch(slot, EJsonKind::Binary); });
}

bool TRecordFiller::key(string_t &name)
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

bool TRecordFiller::parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
{
  fParseError = error.what();
  fHasParseError = true;
  return false;
}

TRecordFiller::ETarget TRecordFiller::NextTarget()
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
  case EFrame::List: return ETarget::ListItem;
  case EFrame::Skip: return ETarget::Ignore;
  }
  return ETarget::Ignore;
}

bool TRecordFiller::Start(EJsonKind kind)
{
  // Counted before anything else, so the bound holds after a failure too.
  if (++fDepth > TJsonSerializer::kMaxDepth) {
    Fail(EJsonError::TooDeep(TJsonSerializer::kMaxDepth).what());
    return false;  // stop reading: the rest of the text is not looked at
  }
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
      if (++fListItems > TJsonSerializer::kMaxListItems) {
        Fail(EJsonError::TooManyItems(TJsonSerializer::kMaxListItems).what());
        return false;  // stop reading: the rest of the text is not looked at
      }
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

bool TRecordFiller::End()
{
  if (fDepth > 0)
    --fDepth;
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

void TRecordFiller::PushRecord(void *record, const TRecordType *type)
{
  TFrame frame;
  frame.Kind = EFrame::Record;
  frame.Target = record;
  frame.Type = type;
  fStack.push_back(frame);
}

std::string TRecordFiller::Where(const TFieldSlot &slot) const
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

std::string TRecordFiller::ItemError(const TFrame &list, EJsonKind kind) const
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

void TRecordFiller::Mismatch(const TFieldSlot &slot, EJsonKind kind)
{
  Fail(Where(slot) + "expected " + PropertyKindName(slot.Kind) + ", found " + KindName(kind));
}

void TRecordFiller::OutOfRange(const TFieldSlot &slot, const std::string &number)
{
  Fail(Where(slot) + "number " + number + " is out of range for " + PropertyKindName(slot.Kind));
}

void TRecordFiller::SetInteger(const TFieldSlot &slot, std::int64_t value, bool)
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
  default: Mismatch(slot, EJsonKind::Integer);
  }
}

void TRecordFiller::SetFraction(const TFieldSlot &slot, const std::string &raw)
{
  switch (slot.Kind) {
  case EFieldKind::Currency: try { *static_cast<TCurrency *>(slot.Target) = TCurrency::FromJsonNumber(raw);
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
  default: Mismatch(slot, EJsonKind::Fraction);
  }
}

void TRecordFiller::SetString(const TFieldSlot &slot, const std::string &value)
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
  default: Mismatch(slot, EJsonKind::String);
  }
}

void TRecordFiller::Fail(std::string message)
{
  if (!fFailed) {
    fFailed = true;
    fError = std::move(message);
  }
}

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
    case Json::value_t::null: filler.null(); break;
    case Json::value_t::boolean: filler.boolean(value.get<bool>()); break;
    case Json::value_t::number_integer: filler.number_integer(value.get<Json::number_integer_t>()); break;
    case Json::value_t::number_unsigned: filler.number_unsigned(value.get<Json::number_unsigned_t>()); break;
    case Json::value_t::number_float: filler.number_float(value.get<double>(), value.dump()); break;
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
    ++top.Next;  // before visit(), which may grow the stack
    visit(child);
  }
}

}  // namespace JsonRecord
