// Fuzz target: the wire-record reader (TJsonSerializer) on server replies.
//
// Input: one selector byte, then the reply text. The selector's low five bits
// pick the record type and the path (see kReaders): bytes '@' and 'A'..'O'
// read the text with Read (or, for 'N'/'O', the "Response" member the way the
// picking-list fetch does), 'P'..'_' read an already parsed tree with
// FromJson.
//
// Checks besides the sanitizers: reading raises nothing but EJsonError; a
// record read successfully writes JSON that reads back without error and
// writes the very same text again.
#include "web/ejsonerror.h"
#include "web/webclientjson.h"
#include "web/webrecords.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char *what, const std::string &a, const std::string &b = std::string())
{
  std::fprintf(stderr, "fuzz_records: %s\n  first:  %s\n  second: %s\n", what, a.c_str(), b.c_str());
  std::abort();
}

// Written text must read back and write the same text again.
template <class R> void CheckRoundTrip(const R &record)
{
  const std::string written = TJsonSerializer::Write(record);
  R again;
  try {
    TJsonSerializer::Read(written, again);
  } catch (const EJsonError &e) {
    Fail("written record does not read back", written, e.what());
  }
  const std::string rewritten = TJsonSerializer::Write(again);
  if (rewritten != written)
    Fail("record changed in a write/read round trip", written, rewritten);

  // The tree form must be readable too. Its fractions are doubles, exact to
  // 15 significant digits only, so values at the very ends of the range may
  // round past them: only those range errors are allowed.
  R fromTree;
  try {
    TJsonSerializer::FromJson(TJsonSerializer::ToJson(record), fromTree);
  } catch (const EJsonError &e) {
    if (!std::strstr(e.what(), "is out of range for Currency"))
      Fail("tree of a record does not read back", written, e.what());
  }
}

template <class R> void ReadText(std::string_view text)
{
  R record;
  try {
    TJsonSerializer::Read(text, record);
  } catch (const EJsonError &) {
    return;
  }
  CheckRoundTrip(record);
}

template <class R> void ReadTree(std::string_view text)
{
  const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (tree.is_discarded())
    return;
  R record;
  try {
    TJsonSerializer::FromJson(tree, record);
  } catch (const EJsonError &) {
    return;
  }
  CheckRoundTrip(record);
}

// The object wrapped in "Response", read as the picking-list fetch does: a
// reply that is not an object with that member means nothing; the member
// itself is read from the text so decimals stay exact.
template <class R> void ReadResponse(std::string_view text)
{
  const QByteArray body(text.data(), qsizetype(text.size()));
  const nlohmann::json document = WebClientJson::ParseOrNull(body);
  const bool wrapped = document.is_object() && document.contains("Response");

  R record;
  bool found = false;
  try {
    found = TJsonSerializer::ReadMember(text, "Response", record);
  } catch (const EJsonError &) {
    return;
  }
  // The text reader finds the member exactly when the tree has it (with
  // duplicate keys the tree keeps one of them, so only one direction holds).
  if (found && !wrapped)
    Fail("ReadMember found \"Response\" that the parsed document lacks", std::string(text));
  if (found)
    CheckRoundTrip(record);
}

using TReader = void (*)(std::string_view);

constexpr TReader kReaders[32] = {
  // Text readers: '@', 'A'..'O'.
  &ReadText<TSystemInfo>,
  &ReadText<TWebBarcode>,
  &ReadText<TWebLabelPrint>,
  &ReadText<TWebPickingList>,
  &ReadText<TWebPickingListLine>,
  &ReadText<TWebPickingListLineDelivery>,
  &ReadText<TWebPODelivery>,
  &ReadText<TWebProduct>,
  &ReadText<TWebPurchaseOrder>,
  &ReadText<TWebPurchaseOrderLine>,
  &ReadText<TWebReorderCode>,
  &ReadText<TWebScanItem>,
  &ReadText<TWebStock>,
  &ReadText<TWebStockLocation>,
  &ReadResponse<TWebPickingList>,
  &ReadResponse<TWebProduct>,
  // Tree readers: 'P'..'_'.
  &ReadTree<TSystemInfo>,
  &ReadTree<TWebBarcode>,
  &ReadTree<TWebLabelPrint>,
  &ReadTree<TWebPickingList>,
  &ReadTree<TWebPickingListLine>,
  &ReadTree<TWebPickingListLineDelivery>,
  &ReadTree<TWebPODelivery>,
  &ReadTree<TWebProduct>,
  &ReadTree<TWebPurchaseOrder>,
  &ReadTree<TWebPurchaseOrderLine>,
  &ReadTree<TWebReorderCode>,
  &ReadTree<TWebScanItem>,
  &ReadTree<TWebStock>,
  &ReadTree<TWebStockLocation>,
  &ReadTree<TWebPickingList>,
  &ReadTree<TWebProduct>,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  // Local times in replies without an offset meet a zone with daylight
  // saving changes (gaps and repeated hours).
  setenv("TZ", "Europe/Berlin", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  if (size < 1)
    return 0;
  const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
  kReaders[data[0] % 32u](text);
  return 0;
}
