#pragma once

#include <QValidator>

// Forces capitals in a QLineEdit as the text is typed, pasted or scanned
// (a barcode scanner types into the focused field like a keyboard).
//
// Every edit is accepted; the validator only rewrites the text in upper case
// and keeps the cursor where it was (also when upper-casing changes the length,
// as "ß" becoming "SS" does). Text set from code with setText() is not
// validated by QLineEdit, so it is shown as given.
//
//   edit->setValidator(new TUpperCaseValidator(edit));
//
// Normally installed through TEditBehaviour::ForceUpperCase.
class TUpperCaseValidator : public QValidator
{
  Q_OBJECT

public:
  explicit TUpperCaseValidator(QObject *parent = nullptr);

  State validate(QString &input, int &pos) const override;
  void fixup(QString &input) const override;
};
