#include "requestbody.h"

#include "values/econverterror.h"
#include "web/ejsonerror.h"

namespace {

// Walks a body once with the SAX parser, building nothing, and stops at the
// first value nested deeper than the serializer reads or past the number of
// values a body may have: a megabyte of "[" or of "0," never becomes a tree.
class TShapeCheck
{
public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  bool null() { return Value(); }
  bool boolean(bool) { return Value(); }
  bool number_integer(number_integer_t) { return Value(); }
  bool number_unsigned(number_unsigned_t) { return Value(); }
  bool number_float(number_float_t, const string_t &) { return Value(); }
  bool string(string_t &) { return Value(); }
  bool binary(binary_t &) { return Value(); }
  bool key(string_t &) { return true; }
  bool start_object(std::size_t) { return Open(); }
  bool start_array(std::size_t) { return Open(); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
  {
    fError = std::string("The body is not valid JSON: ") + error.what();
    return false;
  }

  const std::string &Error() const { return fError; }

private:
  bool Value()
  {
    if (++fValues <= TRequestBody::kMaxValues)
      return true;
    fError = "The body has more than " + std::to_string(TRequestBody::kMaxValues) + " values";
    return false;
  }
  bool Open()
  {
    if (++fDepth > TJsonSerializer::kMaxDepth) {
      fError = "The body is nested more than " + std::to_string(TJsonSerializer::kMaxDepth) + " levels deep";
      return false;
    }
    return Value();
  }
  bool Close()
  {
    --fDepth;
    return true;
  }

  std::size_t fValues = 0;
  std::size_t fDepth = 0;
  std::string fError;
};

}  // namespace

nlohmann::json TRequestBody::Parse(const THttpRequest &req)
{
  if (req.Body.empty())
    throw EApiError::BadRequest("The request has no body");
  TShapeCheck check;
  if (!nlohmann::json::sax_parse(req.Body, &check))
    throw EApiError::BadRequest(check.Error());
  try {
    return nlohmann::json::parse(req.Body);
  } catch (const nlohmann::json::exception &e) {
    throw EApiError::BadRequest(std::string("The body is not valid JSON: ") + e.what());
  }
}

void TRequestBody::ReadChecked(const std::function<void()> &read)
{
  try {
    read();
  } catch (const EJsonError &e) {
    throw EApiError::BadRequest(e.what());
  } catch (const EConvertError &e) {
    throw EApiError::BadRequest(e.what());
  }
}
