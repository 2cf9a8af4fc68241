#pragma once

// The reader behind TJsonSerializer: fills a wire record from JSON text while
// nlohmann's SAX parser runs, or from an already parsed tree. Internal to the
// serializer (jsonserializer.cpp); nothing else includes it.

#include "web/jsonserializer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace JsonRecord {

enum class EJsonKind { Null, Boolean, Integer, Fraction, String, Object, Array, Binary };

// "null", "integer", "object", ... as error texts name a JSON value.
const char *KindName(EJsonKind kind);
// "Integer", "Text", ... as error texts name a record field's kind.
const char *PropertyKindName(EFieldKind kind);

// SAX consumer that fills a record while nlohmann's parser runs, so numbers
// arrive with their raw text and no tree is built. It never throws from a
// callback: the first conversion failure is remembered and the parse goes on
// to the end, so malformed JSON is reported before any conversion failure.
// The exceptions are a list item over TJsonSerializer::kMaxListItems and an
// object or array nested deeper than TJsonSerializer::kMaxDepth: they fail
// and stop the parse at once, before the item is made.
class TRecordFiller
{
public:
  using number_integer_t = nlohmann::ordered_json::number_integer_t;
  using number_unsigned_t = nlohmann::ordered_json::number_unsigned_t;
  using number_float_t = nlohmann::ordered_json::number_float_t;
  using string_t = nlohmann::ordered_json::string_t;
  using binary_t = nlohmann::ordered_json::binary_t;

  // Fill `record` from a top-level object.
  TRecordFiller(void *record, const TRecordType &type) : fRootRecord(record), fRootType(&type) {}
  // Fill `record` from the object in the top-level member `member`.
  TRecordFiller(void *record, const TRecordType &type, std::string_view member)
    : fRootRecord(record)
    , fRootType(&type)
    , fMember(member)
    , fMemberMode(true)
  {}

  bool null()
  {
    return Scalar(EJsonKind::Null, [](const TFieldSlot &) {});
  }
  bool boolean(bool)
  {
    return Scalar(EJsonKind::Boolean, [this](const TFieldSlot &slot) { Mismatch(slot, EJsonKind::Boolean); });
  }

  bool number_integer(number_integer_t value);
  bool number_unsigned(number_unsigned_t value);
  bool number_float(number_float_t, const string_t &raw);
  bool string(string_t &value);
  bool binary(binary_t &);

  bool start_object(std::size_t) { return Start(EJsonKind::Object); }
  bool start_array(std::size_t) { return Start(EJsonKind::Array); }
  bool end_object() { return End(); }
  bool end_array() { return End(); }

  bool key(string_t &name);

  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error);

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
    void *Target = nullptr;             // record or list
    const TRecordType *Type = nullptr;  // record type (Record frames)
    TFieldSlot Slot;                    // Record: the pending field; List: the list's field
    std::string_view Owner;             // List: the record type owning the list
    EPending Pending = EPending::None;  // Record and Member frames
    std::size_t Depth = 0;              // Skip frames: open containers
  };

  // What the next value belongs to.
  enum class ETarget { RootRecord, RootMemberSearch, Field, ListItem, Ignore, MemberRecord };

  ETarget NextTarget();

  template <class Apply> bool Scalar(EJsonKind kind, Apply apply)
  {
    if (fFailed || fDone)
      return true;
    switch (NextTarget()) {
    case ETarget::RootRecord: Fail(std::string("Expected object, found ") + KindName(kind)); break;
    case ETarget::RootMemberSearch:
      fDone = true;  // not an object: no member to find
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
    case ETarget::Ignore: break;
    }
    return true;
  }

  bool Start(EJsonKind kind);

  bool End();

  void PushRecord(void *record, const TRecordType *type);

  std::string Where(const TFieldSlot &slot) const;

  std::string ItemError(const TFrame &list, EJsonKind kind) const;

  void Mismatch(const TFieldSlot &slot, EJsonKind kind);

  void OutOfRange(const TFieldSlot &slot, const std::string &number);

  void SetInteger(const TFieldSlot &slot, std::int64_t value, bool);

  void SetFraction(const TFieldSlot &slot, const std::string &raw);

  void SetString(const TFieldSlot &slot, const std::string &value);

  void Fail(std::string message);

  void *fRootRecord;
  const TRecordType *fRootType;
  std::string_view fMember;
  bool fMemberMode = false;
  bool fMemberFound = false;
  bool fDone = false;
  bool fFailed = false;
  bool fHasParseError = false;
  std::size_t fListItems = 0;  // records appended to lists so far
  std::size_t fDepth = 0;      // open objects and arrays
  std::string fError;
  std::string fParseError;
  std::vector<TFrame> fStack;
};

// Feeds an already parsed tree to the filler, without recursion (the tree
// may be nested arbitrarily deep inside ignored members).
void Replay(const nlohmann::ordered_json &root, TRecordFiller &filler);

}  // namespace JsonRecord
