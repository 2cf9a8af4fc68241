#pragma once

#include <string>

struct THttpResponse;

// Writes JSON replies: a record's text, or the error body
// {"status": N, "error": "Reason Phrase", "message": "..."}.
class TJsonReply
{
public:
  static void Send(THttpResponse &res, const std::string &json);
  static void Error(THttpResponse &res, int status, const std::string &message);
  // The standard reason phrase of an HTTP status ("Not Found").
  static std::string Reason(int status);
};
