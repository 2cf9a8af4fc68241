#pragma once

#include "events/events.h"
#include "orderledger.h"
#include "screens/scanform.h"

#include <memory>

namespace Ui {
class TPickingListItemLocationForm;
}
class QLabel;
class QLineEdit;
class TWebProduct;

// The location step of a pick: shows the matched product with its line's
// total and picked quantities and the branch's stock level, and asks for the
// location the goods are taken from. Enter with a location the settings'
// mask accepts opens the quantity card (TPickingListItemQtyForm) on this
// card's stack.
//
// `line` is the line's position on the list that `ledger` holds (shared, so
// a recording still running when the screens go writes to a live ledger).
// The product only fills the labels and is not kept.
//
// The field starts with `previousLocation`, the location of the list's last
// recorded pick, selected: a scanned location replaces it, a typed Enter
// accepts it. A scanner may end a code with an extra Enter, which then
// reaches this field right after the product's scan: an entry that a scan
// brought without any text of its own is ignored while the field still
// holds that preset location, so only a typed Enter (or a scanned location)
// accepts it.
//
// Events: location events from any sender; error events only from this card.
class TPickingListItemLocationForm : public TScanForm
{
  Q_OBJECT

public:
  TPickingListItemLocationForm(QWidget *owner, std::shared_ptr<TOrderLedger> ledger, int line,
                               const TWebProduct &product, const QString &previousLocation = {});
  ~TPickingListItemLocationForm() override;

  QLineEdit *LocationEdit() const;
  QLabel *TotalQuantityLabel() const;
  QLabel *PickedLabel() const;
  QLabel *StockLevelLabel() const;
  QLabel *StockCodeLabel() const;
  QLabel *Descr1Label() const;
  QLabel *Descr2Label() const;

  // Form handlers (EditSelectAll comes with TScanForm).
  void LocationEditKeyUp(QObject *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift);
  // What the location field's Enter hands on: a location the settings' mask
  // accepts opens the quantity card (a location event), another warns
  // "Invalid Location". A scanned entry's own text is the location (and is
  // shown in the field); a typed entry confirms the field's text. An empty
  // scanned entry on the preset location is ignored (see above).
  void EnterLocation(const TEntry &entry);

  // Event handlers (MainAsync).
  void LocationEvent(const TEventPtr<ILocationEvent> &event);

private:
  void FormCreate();
  // The line's figures as the ledger has them now.
  void ShowFigures();

  std::unique_ptr<Ui::TPickingListItemLocationForm> ui;
  std::shared_ptr<TOrderLedger> fLedger;
  int fLine;
  QString fPreset;  // the previous pick's location the field started with
  TEventSubscription fLocationEventSubscription;
};
