#pragma once

#include "events/codeevent.h"
#include "events/eventbus.h"

#include <memory>

class QLineEdit;
class TScanForm;
struct TGs1Result;

// The GS1 label of the last scan that led to a form: what a card fills its
// quantity or price field from, and what the product card shows.
//
// Each TScanForm holds one. A form's label is its own scan's
// (Scanned, called when its code field submits a scan); a form that took no
// scan of its own (a card) has the label of the nearest form below it on the
// way to its screen that took one. The label is null when that scan was a
// plain code. A form keeps its label until a code event other than its own
// for the same product arrives (another scan, or a code scanned into a
// card's quantity field): a booking of the form that looks the same product
// up again (a barcode just added) keeps it.
//
// Owned by its form; it ends its own code-event subscription when it goes.
// UI thread only.
class TScanLabel final
{
public:
  explicit TScanLabel(const TScanForm *form);
  ~TScanLabel();
  TScanLabel(const TScanLabel &) = delete;
  TScanLabel &operator=(const TScanLabel &) = delete;

  // The form's own scan: `scan` is its reading, kept when it is a GS1 code.
  void Scanned(std::shared_ptr<const TGs1Result> scan);
  // A scan taken by a card of the form as the next product (a code scanned
  // into a quantity field): it becomes the form's label, kept through the
  // code event that looks that product up, whoever posts it.
  void Adopt(std::shared_ptr<const TGs1Result> scan);
  // Whether the form took scans of its own (its code field's).
  bool IsScanned() const { return fScanned; }

  // The label that applies to the form (see above); null when none does.
  std::shared_ptr<const TGs1Result> Current() const;

  // A card's quantity field takes the label's count (37, else 30) and a
  // price field its price (392n), in the regional format, with the text
  // selected so Enter books it and a typed number replaces it. Nothing
  // happens without a label or without that value.
  void FillCount(QLineEdit *edit) const;
  void FillPrice(QLineEdit *edit) const;

private:
  void CodeEvent(const TEventPtr<ICodeEvent> &event);

  const TScanForm *fForm;
  bool fScanned = false;
  bool fAdopted = false;  // the label was adopted: kept through its product's code event
  std::shared_ptr<const TGs1Result> fLabel;
  TEventSubscription fCodeEventSubscription;
};
