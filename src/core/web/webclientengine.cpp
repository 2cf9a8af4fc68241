#include "webclientengine.h"

#include "webclienterror.h"

#include <curl/curl.h>

#include <QList>
#include <QPair>

#include <algorithm>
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

// The kind of a failed exchange, from the engine's code.
TWebClientErrorKind KindOf(CURLcode rc)
{
  switch (rc) {
  case CURLE_COULDNT_RESOLVE_PROXY:
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_CONNECT: return TWebClientErrorKind::Unreachable;
  case CURLE_OPERATION_TIMEDOUT: return TWebClientErrorKind::TimedOut;
  case CURLE_PARTIAL_FILE:
  case CURLE_GOT_NOTHING:
  case CURLE_SEND_ERROR:
  case CURLE_RECV_ERROR:
  case CURLE_SEND_FAIL_REWIND: return TWebClientErrorKind::BrokeOff;
  default: return TWebClientErrorKind::Other;
  }
}

}  // namespace

struct TWebClientEngine::TState
{
  CURL *Handle = nullptr;
  QList<QPair<QByteArray, QByteArray>> Headers;
  TWebClientTimeouts Timeouts;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};

  // Per exchange.
  THTTPResponse Response;
  bool TooLarge = false;
  const QByteArray *Upload = nullptr;
  qsizetype UploadSent = 0;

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
};

TWebClientEngine::TWebClientEngine() : fState(std::make_unique<TState>())
{
  GlobalInit();
  fState->Handle = curl_easy_init();
  if (!fState->Handle)
    throw EWebClientError(TWebClientErrorKind::Other, CURLE_FAILED_INIT, "The HTTP engine could not be initialised");
  CURL *h = fState->Handle;
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, fState->ErrorBuffer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TState::Write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, fState.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &TState::HeaderLine);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, fState.get());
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
  fState->Timeouts = timeouts;
  CURL *h = fState->Handle;
  const long connect = std::max(1, timeouts.ConnectMs);
  const long idle = std::max({1, timeouts.SendMs, timeouts.ResponseMs});
  // Connection set-up has its own limit. After that, an exchange in which no
  // byte moves for the send/response time-out is a stalled server (the
  // engine counts this in whole seconds), and the whole exchange may not take
  // longer than the three time-outs together.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connect);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (idle + 999) / 1000));
  const std::int64_t total = std::int64_t(connect) + std::max(1, timeouts.SendMs) + std::max(1, timeouts.ResponseMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min<std::int64_t>(total, 0x7fffffff)));
}

THTTPResponse TWebClientEngine::Execute(const QByteArray &method, const QString &url, const QByteArray *body)
{
  CURL *h = fState->Handle;
  fState->Response = THTTPResponse{};
  fState->TooLarge = false;
  fState->ErrorBuffer[0] = '\0';

  TSList headers;
  for (const auto &header : fState->Headers) {
    // "Name;" is the engine's way to send a header with an empty value.
    headers.Append(header.second.isEmpty() ? header.first + ';' : header.first + ": " + header.second);
  }
  // No "Expect: 100-continue" round trip before larger bodies.
  headers.Append("Expect:");

  const QByteArray urlBytes = url.toUtf8();
  curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.List);

  if (body) {
    fState->Upload = body;
    fState->UploadSent = 0;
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

  const CURLcode rc = curl_easy_perform(h);

  // Drop the pointers into this call's buffers.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  fState->Upload = nullptr;

  if (rc != CURLE_OK) {
    fState->Response = THTTPResponse{};
    if (fState->TooLarge)
      throw EWebClientError(TWebClientErrorKind::TooLarge, rc,
                            "The server's reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes");
    if (rc == CURLE_SEND_FAIL_REWIND)
      throw EWebClientError(KindOf(rc), rc, "The server closed the connection without answering");
    std::string message = curl_easy_strerror(rc);
    if (fState->ErrorBuffer[0] != '\0')
      message += std::string(": ") + fState->ErrorBuffer;
    throw EWebClientError(KindOf(rc), rc, message);
  }

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  THTTPResponse response = std::move(fState->Response);
  fState->Response = THTTPResponse{};
  response.StatusCode = static_cast<int>(status);
  return response;
}
