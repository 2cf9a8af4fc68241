#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

// One query parameter of a server request. A parameter list is sent in the
// order of the list; a parameter whose value is empty is left out of the URL.
struct TURLParam
{
  QString Key;
  QString Value;

  TURLParam() = default;
  TURLParam(const QString &key, const QString &value);
  // The value is the decimal text of the number ("-5", "1234").
  TURLParam(const QString &key, std::int64_t value);
  // The value is written as yyyy-MM-ddTHH:mm:ss.zzzZ from the date and time
  // fields as they are; the time is taken as UTC without any conversion.
  TURLParam(const QString &key, const QDateTime &value);

  friend bool operator==(const TURLParam &a, const TURLParam &b) = default;
};

using TURLParams = QList<TURLParam>;
