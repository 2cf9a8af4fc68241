#pragma once

#include <QString>

// Reading the server address as the user typed it into the settings.
class TServerAddress final
{
public:
  TServerAddress() = delete;

  // The host of an address with a scheme, as the URL has it ("[::1]" gives
  // "::1"), or empty.
  static QString Host(const QString &address);
};
