#include "webclientengine.h"

#include "webclienterror.h"

#include <curl/curl.h>

#include <QList>
#include <QPair>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

void GlobalInit()
{
  // curl_global_init is not thread-safe itself; run it exactly once.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TSList
{
  curl_slist *List = nullptr;
  ~TSList() { curl_slist_free_all(List); }
  void Append(const QByteArray &line)
  {
    curl_slist *next = curl_slist_append(List, line.constData());
    if (!next)
      throw EWebClientError(TWebClientErrorKind::Other, CURLE_OUT_OF_MEMORY, "Out of memory");
    List = next;
  }
};

using TClock = std::chrono::steady_clock;

int MsUntil(TClock::time_point now, TClock::time_point deadline)
{
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
  return static_cast<int>(std::clamp<long long>(ms, 1, 1000));
}

// "10 s", "0.3 s".
std::string Seconds(int ms)
{
  return QString::number(ms / 1000.0).toStdString() + " s";
}

bool ConnectFailure(CURLcode rc)
{
  switch (rc) {
  case CURLE_COULDNT_RESOLVE_PROXY:
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_CONNECT:
  case CURLE_OPERATION_TIMEDOUT: return true;
  default: return false;
  }
}

// The kind of an exchange that failed after the request started to go out.
TWebClientErrorKind KindAfterSending(CURLcode rc)
{
  switch (rc) {
  case CURLE_OPERATION_TIMEDOUT: return TWebClientErrorKind::TimedOut;
  case CURLE_PARTIAL_FILE:
  case CURLE_GOT_NOTHING:
  case CURLE_SEND_ERROR:
  case CURLE_RECV_ERROR:
  case CURLE_SEND_FAIL_REWIND: return TWebClientErrorKind::BrokeOff;
  case CURLE_WEIRD_SERVER_REPLY:
  case CURLE_UNSUPPORTED_PROTOCOL:
  case CURLE_BAD_CONTENT_ENCODING:
  case CURLE_HTTP2:
  case CURLE_HTTP2_STREAM:
  case CURLE_HTTP3:
  case CURLE_OUT_OF_MEMORY:  // also an over-long header line
  case CURLE_FILESIZE_EXCEEDED:
  case CURLE_RANGE_ERROR: return TWebClientErrorKind::BadAnswer;
  default: return TWebClientErrorKind::Other;
  }
}

// Why the exchange was ended by the engine itself rather than by libcurl.
enum class TAbort { None, TooLarge, NoAnswer, Stalled };

}  // namespace

struct TWebClientEngine::TState
{
  CURL *Handle = nullptr;
  // The connection cache lives in the multi handle (one connection at a
  // time is all this engine uses); ForgetConnection replaces it.
  CURLM *Multi = nullptr;
  QList<QPair<QByteArray, QByteArray>> Headers;
  TWebClientTimeouts Timeouts;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};

  // Per exchange.
  THTTPResponse Response;
  bool TooLarge = false;
  const QByteArray *Upload = nullptr;
  qsizetype UploadSent = 0;
  // The request started to go out on a connection (libcurl's pre-request
  // callback ran): from here on it may have reached the server.
  bool RequestStarted = false;
  TClock::time_point RequestStartedAt;
  // Bytes of the answer taken in so far (header lines and body).
  qint64 AnswerBytes = 0;

  void NewMulti()
  {
    if (Multi)
      curl_multi_cleanup(Multi);
    Multi = curl_multi_init();
    if (!Multi)
      throw EWebClientError(TWebClientErrorKind::Other, CURLE_FAILED_INIT, "The HTTP engine could not be initialised");
    curl_multi_setopt(Multi, CURLMOPT_MAXCONNECTS, 1L);
  }

  static int Prereq(void *user, char *, char *, int, int)
  {
    auto *self = static_cast<TState *>(user);
    self->RequestStarted = true;
    self->RequestStartedAt = TClock::now();
    return CURL_PREREQFUNC_OK;
  }

  // The request body is handed out through this callback rather than as a
  // fixed buffer, and no way to rewind it is given. libcurl silently sends a
  // request again on a fresh connection when a reused one dies before any
  // byte of the reply came; for a booking the server may already have acted
  // on the first copy, so that resend could book twice. Without a rewind the
  // resend fails (CURLE_SEND_FAIL_REWIND) and the failure is reported.
  static size_t Read(char *buffer, size_t size, size_t count, void *user)
  {
    auto *self = static_cast<TState *>(user);
    if (!self->Upload)
      return 0;
    const size_t left = static_cast<size_t>(self->Upload->size() - self->UploadSent);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, self->Upload->constData() + self->UploadSent, n);
    self->UploadSent += static_cast<qsizetype>(n);
    return n;
  }

  static size_t Write(char *data, size_t size, size_t count, void *user)
  {
    auto *self = static_cast<TState *>(user);
    const size_t n = size * count;
    self->AnswerBytes += static_cast<qint64>(n);
    if (static_cast<size_t>(self->Response.Body.size()) + n > kMaxReplyBytes) {
      self->TooLarge = true;
      return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    self->Response.Body.append(data, static_cast<qsizetype>(n));
    return n;
  }

  static size_t HeaderLine(char *data, size_t size, size_t count, void *user)
  {
    auto *self = static_cast<TState *>(user);
    const size_t n = size * count;
    self->AnswerBytes += static_cast<qint64>(n);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    // A status line starts every header block ("HTTP/1.1 200 OK"); with an
    // interim 100 reply there is more than one, and the last one counts.
    if (line.startsWith("HTTP/")) {
      self->Response.Body.clear();
      const qsizetype first = line.indexOf(' ');
      const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
      self->Response.ReasonPhrase = second < 0 ? QString() : QString::fromUtf8(line.mid(second + 1)).trimmed();
    }
    return n;
  }

  // Run the transfer on the multi handle, ending it early when no answer
  // comes in time or the answer stalls. Returns libcurl's result, or the
  // engine's own reason to stop in `abort`.
  CURLcode Perform(int answerMs, TAbort &abort);
};

CURLcode TWebClientEngine::TState::Perform(int answerMs, TAbort &abort)
{
  abort = TAbort::None;
  if (curl_multi_add_handle(Multi, Handle) != CURLM_OK)
    return CURLE_FAILED_INIT;
  CURLcode rc = CURLE_OK;
  bool answering = false;
  TClock::time_point windowStart;
  qint64 windowBytes = 0;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(Multi, &running) != CURLM_OK) {
      rc = CURLE_OUT_OF_MEMORY;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (const CURLMsg *message = curl_multi_info_read(Multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == Handle)
          rc = message->data.result;
      }
      break;
    }
    if (TooLarge) {
      rc = CURLE_WRITE_ERROR;
      break;
    }
    const TClock::time_point now = TClock::now();
    int waitMs = 1000;
    if (RequestStarted && AnswerBytes == 0) {
      // Waiting for the first byte of the answer.
      const TClock::time_point deadline = RequestStartedAt + std::chrono::milliseconds(answerMs);
      if (now >= deadline) {
        abort = TAbort::NoAnswer;
        break;
      }
      waitMs = MsUntil(now, deadline);
    } else if (AnswerBytes > 0) {
      // The answer is coming: every window must bring enough bytes.
      if (!answering) {
        answering = true;
        windowStart = now;
        windowBytes = AnswerBytes;
      }
      const TClock::time_point windowEnd = windowStart + std::chrono::milliseconds(Timeouts.LowSpeedWindowMs);
      if (now >= windowEnd) {
        if (AnswerBytes - windowBytes < Timeouts.LowSpeedBytes) {
          abort = TAbort::Stalled;
          break;
        }
        windowStart = now;
        windowBytes = AnswerBytes;
      }
      waitMs = MsUntil(now, windowStart + std::chrono::milliseconds(Timeouts.LowSpeedWindowMs));
    }
    curl_multi_poll(Multi, nullptr, 0, waitMs, nullptr);
  }
  curl_multi_remove_handle(Multi, Handle);
  if (abort == TAbort::NoAnswer || abort == TAbort::Stalled)
    rc = CURLE_OPERATION_TIMEDOUT;
  return rc;
}

TWebClientEngine::TWebClientEngine() : fState(std::make_unique<TState>())
{
  GlobalInit();
  fState->Handle = curl_easy_init();
  if (!fState->Handle)
    throw EWebClientError(TWebClientErrorKind::Other, CURLE_FAILED_INIT, "The HTTP engine could not be initialised");
  fState->NewMulti();
  CURL *h = fState->Handle;
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, fState->ErrorBuffer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TState::Write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, fState.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &TState::HeaderLine);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, fState.get());
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &TState::Prereq);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, fState.get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Standard certificate checks, always on.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Tarnscan");
  SetTimeouts(TWebClientTimeouts{});
}

TWebClientEngine::~TWebClientEngine()
{
  if (fState->Handle)
    curl_easy_cleanup(fState->Handle);
  if (fState->Multi)
    curl_multi_cleanup(fState->Multi);
}

void TWebClientEngine::SetHeader(const QByteArray &name, const QByteArray &value)
{
  for (auto &header : fState->Headers) {
    if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
      header.second = value;
      return;
    }
  }
  fState->Headers.append({name, value});
}

void TWebClientEngine::RemoveHeader(const QByteArray &name)
{
  fState->Headers.removeIf(
    [&](const QPair<QByteArray, QByteArray> &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray TWebClientEngine::Header(const QByteArray &name) const
{
  for (const auto &header : fState->Headers) {
    if (header.first.compare(name, Qt::CaseInsensitive) == 0)
      return header.second.isNull() ? QByteArray("") : header.second;
  }
  return {};
}

TWebClientTimeouts TWebClientEngine::Timeouts() const
{
  return fState->Timeouts;
}

void TWebClientEngine::SetTimeouts(const TWebClientTimeouts &timeouts)
{
  TWebClientTimeouts &t = fState->Timeouts;
  t = timeouts;
  t.ConnectMs = std::max(1, t.ConnectMs);
  t.ReadAnswerMs = std::max(1, t.ReadAnswerMs);
  t.BookingAnswerMs = std::max(1, t.BookingAnswerMs);
  t.LowSpeedBytes = std::max(1, t.LowSpeedBytes);
  t.LowSpeedWindowMs = std::max(1, t.LowSpeedWindowMs);
  t.TotalMs = std::max(1, t.TotalMs);
  // libcurl keeps the connect and whole-exchange limits; the answer and
  // low-speed limits are watched in Perform (libcurl's own low-speed check
  // would also count the wait for the first byte, and only in whole
  // seconds).
  CURL *h = fState->Handle;
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.ConnectMs));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(t.TotalMs));
}

void TWebClientEngine::ForgetConnection()
{
  fState->NewMulti();
}

THTTPResponse TWebClientEngine::Execute(const QByteArray &method, const QString &url, const QByteArray *body)
{
  TState &s = *fState;
  CURL *h = s.Handle;
  s.Response = THTTPResponse{};
  s.TooLarge = false;
  s.ErrorBuffer[0] = '\0';
  s.RequestStarted = false;
  s.AnswerBytes = 0;
  s.UploadSent = 0;

  TSList headers;
  for (const auto &header : s.Headers) {
    // "Name;" is the engine's way to send a header with an empty value.
    headers.Append(header.second.isEmpty() ? header.first + ';' : header.first + ": " + header.second);
  }
  // No "Expect: 100-continue" round trip before larger bodies.
  headers.Append("Expect:");

  const QByteArray urlBytes = url.toUtf8();
  curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.List);

  if (body) {
    s.Upload = body;
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &TState::Read);
    curl_easy_setopt(h, CURLOPT_READDATA, fState.get());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  // GET and POST are the engine's own verbs; PUT and DELETE replace the verb
  // of the request line.
  const bool custom = method != "GET" && method != "POST";
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, custom ? method.constData() : nullptr);

  // Reads wait less for their answer than bookings.
  const bool read = method == "GET";
  const int answerMs = read ? s.Timeouts.ReadAnswerMs : s.Timeouts.BookingAnswerMs;
  TAbort abort = TAbort::None;
  const CURLcode rc = s.Perform(answerMs, abort);

  // Drop the pointers into this call's buffers.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  s.Upload = nullptr;

  if (rc == CURLE_OK && abort == TAbort::None) {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    THTTPResponse response = std::move(s.Response);
    s.Response = THTTPResponse{};
    response.StatusCode = static_cast<int>(status);
    return response;
  }

  s.Response = THTTPResponse{};
  // Whether the request may have left, from what happened to it: a request
  // with a body can only have been acted on once the body went out, one
  // without as soon as it started to go out.
  const bool hasBody = body && !body->isEmpty();
  const bool mayHaveLeft = s.RequestStarted && (!hasBody || s.UploadSent > 0);
  using TKind = TWebClientErrorKind;
  if (s.TooLarge)
    throw EWebClientError(TKind::TooLarge, rc,
                          "The server's reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes",
                          mayHaveLeft);
  if (abort == TAbort::NoAnswer)
    throw EWebClientError(TKind::TimedOut, rc, "No answer from the server within " + Seconds(answerMs), mayHaveLeft);
  if (abort == TAbort::Stalled)
    throw EWebClientError(TKind::TimedOut, rc,
                          "The server's answer stalled: fewer than " + std::to_string(s.Timeouts.LowSpeedBytes) +
                            " bytes in " + Seconds(s.Timeouts.LowSpeedWindowMs),
                          mayHaveLeft);
  if (rc == CURLE_SEND_FAIL_REWIND)
    throw EWebClientError(TKind::BrokeOff, rc, "The server closed the connection without answering", mayHaveLeft);

  std::string message = curl_easy_strerror(rc);
  if (s.ErrorBuffer[0] != '\0')
    message += std::string(": ") + s.ErrorBuffer;
  else if (rc == CURLE_OUT_OF_MEMORY && s.RequestStarted)
    message = "The answer could not be taken in (a header line over 100 KB, or out of memory)";
  if (!s.RequestStarted)
    throw EWebClientError(ConnectFailure(rc) ? TKind::Unreachable : TKind::Other, rc, message, false);
  throw EWebClientError(KindAfterSending(rc), rc, message, mayHaveLeft);
}
