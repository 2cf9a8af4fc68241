#pragma once

#include <QString>

#include <stdexcept>
#include <string>

// The location mask is not a valid regular expression. The message carries
// the regular-expression engine's own error text.
class ELocationMaskError : public std::runtime_error
{
public:
  ELocationMaskError(const std::string &message, const QString &engineMessage);

  // The engine's error text alone (QRegularExpression::errorString()).
  QString EngineMessage() const { return fEngineMessage; }

private:
  QString fEngineMessage;
};
