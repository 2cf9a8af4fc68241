#pragma once

#include <string>
#include <string_view>

// Client-supplied text on its way into the server's log (a method, a path, a
// message quoting a client's bytes). Only printable text passes: the UTF-8 is
// decoded, and C0 and C1 controls, DEL, line and paragraph separators, the
// invisible format characters (Unicode category Cf: zero-width space, the
// byte-order mark, the bidirectional controls, ...) and unassigned code points
// become '?', as does every byte that is not part of valid UTF-8. So a request
// can neither move the terminal's cursor nor fake, hide or reorder a log line.
class TLogText
{
public:
  static std::string Printable(std::string_view text);
};
