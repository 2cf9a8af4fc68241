#include "urlparam.h"

TURLParam::TURLParam(const QString &Key, const QString &Value) : Key(Key), Value(Value) {}

TURLParam::TURLParam(const QString &Key, std::int64_t Value)
  : Key(Key)
  , Value(QString::number(static_cast<qlonglong>(Value)))
{}

TURLParam::TURLParam(const QString &Key, const QDateTime &Value) : Key(Key)
{
  // The fields are read as stored: no time-zone conversion takes place.
  const QDate d = Value.date();
  const QTime t = Value.time();
  this->Value = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(), t.hour(),
                                  t.minute(), t.second(), t.msec());
}
