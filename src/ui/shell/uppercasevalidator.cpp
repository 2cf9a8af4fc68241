#include "uppercasevalidator.h"

TUpperCaseValidator::TUpperCaseValidator(QObject *parent) : QValidator(parent) {}

QValidator::State TUpperCaseValidator::validate(QString &input, int &pos) const
{
  if (input.isEmpty())
    return Acceptable;
  // The part before the cursor is upper-cased on its own, so the cursor stays
  // behind the same character even when a letter grows ("ß" -> "SS").
  const QString before = input.left(pos).toUpper();
  const QString after = input.mid(pos).toUpper();
  const QString upper = before + after;
  if (upper != input) {
    input = upper;
    pos = static_cast<int>(before.size());
  }
  return Acceptable;
}

void TUpperCaseValidator::fixup(QString &input) const
{
  input = input.toUpper();
}
