#include "urlparam.h"

TURLParam::TURLParam(const QString &key, const QString &value) : Key(key), Value(value) {}

TURLParam::TURLParam(const QString &key, std::int64_t value)
  : Key(key)
  , Value(QString::number(static_cast<qlonglong>(value)))
{}

TURLParam::TURLParam(const QString &key, const QDateTime &value) : Key(key)
{
  // The fields are read as stored: no time-zone conversion takes place.
  const QDate d = value.date();
  const QTime t = value.time();
  this->Value = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(), t.hour(),
                                  t.minute(), t.second(), t.msec());
}
