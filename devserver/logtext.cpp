#include "logtext.h"

#include <QChar>

namespace {

bool IsPrintable(char32_t c)
{
  // Controls (C0, DEL, C1), line and paragraph separators, and the invisible
  // format characters: zero-width spaces and joiners, the byte-order mark,
  // bidirectional marks, embeddings, overrides and isolates, tag characters.
  // Unassigned code points too: they may be given such a meaning later.
  switch (QChar::category(c)) {
  case QChar::Other_Control:
  case QChar::Other_Format:
  case QChar::Other_NotAssigned:
  case QChar::Other_Surrogate:
  case QChar::Separator_Line:
  case QChar::Separator_Paragraph: return false;
  default: return true;
  }
}

// Decodes the UTF-8 sequence at text[pos]; returns its length, or 0 when the
// bytes there are not valid UTF-8 (overlong forms, surrogates and values past
// U+10FFFF included).
std::size_t Decode(std::string_view text, std::size_t pos, char32_t &c)
{
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (pos + length > text.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return 0;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

std::string TLogText::Printable(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    const std::size_t length = Decode(text, pos, c);
    if (length == 0) {
      out += '?';
      ++pos;
      continue;
    }
    if (IsPrintable(c))
      out.append(text.substr(pos, length));
    else
      out += '?';
    pos += length;
  }
  return out;
}
