#pragma once

#include "values/currency.h"

#include <QString>
#include <QtGlobal>

// A number typed or scanned into a quantity or price field of the stock
// cards, kept together with the text as it was entered.
//
// A barcode scanned into such a field arrives as a long number. Its value may
// not even fit the field's type (a 16-digit code is beyond the fixed-point
// range, a 13-digit one beyond a 32-bit label count), yet it is still a
// number: one that is certainly above any maximum quantity, and whose text is
// the next product code (NextProductCode: the whole part exactly as entered).
// So such an entry is not refused as "not a number"; it is a number beyond
// range, and Value() stands for it with the largest (or smallest) value of
// its sign, which every upper bound rejects.
//
//   TEnteredNumber entry = TEnteredNumber::Decimal(edit->text());
//   if (!entry.IsNumber()) ... "Invalid Quantity"
//   if (!Config().IsValidQty(entry.Value())) next = entry.NextProductCode();
//
// Numbers are read with the regional format (TRegional::Locale()).
class TEnteredNumber
{
public:
  // A decimal number in the regional format (TRegional::ParseNumber); beyond
  // range when it is a plain number ([sign] digits [separator digits]) too
  // large for the fixed-point value.
  static TEnteredNumber Decimal(const QString &text);
  // A whole number: optional sign and digits only (TRegional::ParseInteger);
  // beyond range when it does not fit a 32-bit integer.
  static TEnteredNumber Whole(const QString &text);

  QString Text() const { return fText; }
  // A number at all, within range or not.
  bool IsNumber() const { return fKind != TKind::NotANumber; }
  // A number that fits the field's type.
  bool InRange() const { return fKind == TKind::Number; }
  bool IsZero() const { return InRange() && fValue.IsZero(); }
  // The value. Beyond range: the exact value when the fixed-point value holds
  // it (a whole number too large for 32 bits), else the extreme value of its
  // sign.
  TCurrency Value() const { return fValue; }
  // Whole() only: the value as a 32-bit integer, clamped to that range.
  qint32 WholeValue() const;
  // The whole part exactly as entered, or empty (see NextProductCode).
  QString NextProductCode() const;

private:
  enum class TKind { NotANumber, Number, BeyondRange };

  TEnteredNumber(QString text, TKind kind, TCurrency value) : fText(std::move(text)), fKind(kind), fValue(value) {}

  QString fText;
  TKind fKind;
  TCurrency fValue;
};
