#pragma once

#include <QString>

// The warning under the server address: with http:// to another machine the
// password crosses the network unencrypted. This machine is "localhost",
// 127.0.0.0/8 and ::1. Changes nothing about how the client connects.
class TPlainHttpWarning final
{
public:
  TPlainHttpWarning() = delete;

  static const QString kText;

  // True for an http:// address (scheme in any case, or none: it is read as
  // http://) whose host is not this machine.
  static bool Applies(const QString &address);
};
