#pragma once

#include <QByteArray>
#include <QString>

// Text that a server sends and the terminal shows to the user: the reason in
// a refusal's JSON body, the message of a refused pick. One rule for all of
// it, because every such text is hostile input: it may be huge, hold line
// breaks, control characters or bidirectional overrides that turn the rest of
// a sentence around, or not be text at all.
class TServerMessage final
{
public:
  TServerMessage() = delete;

  // The longest text shown, in characters, "…" included.
  static constexpr qsizetype kMaxChars = 200;
  // A larger error body is not read for a message: a reason is a sentence,
  // and a body this large is a page or a dump, not a reason.
  static constexpr qsizetype kMaxBodyBytes = 64 * 1024;

  // Text fit to show: control characters, Unicode format characters (bidi
  // overrides and isolates, zero-width characters, the byte-order mark) and
  // unpaired surrogates removed; line breaks, tabs and other white space
  // read as one blank; blanks at either end dropped; longer than kMaxChars,
  // cut at the last whole character (a letter with its accents, an emoji
  // with its joiners) that leaves room for "…", which is added.
  static QString Clean(const QString &text);

  // The server's own reason in the body of a refusal, cleaned, or an empty
  // text. The body must be a JSON object (read with the client's bounded
  // reader; at most kMaxBodyBytes); its text member "message", "Message" or
  // "error_description" is taken, the first one present that says something,
  // and only then "error". A member that only repeats the status line's
  // reason phrase (the development server sends "error": "Conflict" for a
  // 409 Conflict) says nothing. Never throws.
  static QString FromErrorBody(const QByteArray &body, const QString &reasonPhrase);
};
