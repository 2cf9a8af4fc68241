#include "scanlabel.h"

#include "scanform.h"

#include "scan/gs1result.h"
#include "shell/regional.h"
#include "values/currency.h"
#include "values/econverterror.h"

#include <QLineEdit>

TScanLabel::TScanLabel(const TScanForm *form) : fForm(form)
{
  fCodeEventSubscription =
    Bus().Subscribe<ICodeEvent>(TDeliveryMode::MainAsync,
                                std::function<void(const TEventPtr<ICodeEvent> &)>(
                                  [this](const TEventPtr<ICodeEvent> &event) { CodeEvent(event); }));
}

TScanLabel::~TScanLabel()
{
  fCodeEventSubscription->WaitFor();
  Bus().Unsubscribe(fCodeEventSubscription);
}

void TScanLabel::Scanned(std::shared_ptr<const TGs1Result> scan)
{
  fScanned = true;
  fLabel = scan && scan->IsGs1 ? std::move(scan) : nullptr;
}

void TScanLabel::Adopt(std::shared_ptr<const TGs1Result> scan)
{
  fLabel = scan && scan->IsGs1 ? std::move(scan) : nullptr;
  fAdopted = fLabel != nullptr;
}

void TScanLabel::CodeEvent(const TEventPtr<ICodeEvent> &event)
{
  // Its own scan, or a booking of this form looking the same product up
  // again (a barcode just added), keeps the label; so does the lookup of a
  // scan a card handed on (once). Anything else is another scan.
  const bool same = fLabel && event->Value() == fLabel->ProductCode();
  if (fLabel && !(same && (event->Sender() == fForm || fAdopted)))
    fLabel.reset();
  fAdopted = false;
}

std::shared_ptr<const TGs1Result> TScanLabel::Current() const
{
  for (const QObject *object = fForm; object; object = object->parent()) {
    if (const auto *form = qobject_cast<const TScanForm *>(object); form && form->ScanLabel().fScanned)
      return form->ScanLabel().fLabel;
  }
  return nullptr;
}

namespace {

void FillSelected(QLineEdit *edit, const QString &decimal)
{
  if (decimal.isEmpty())
    return;
  try {
    edit->setText(TRegional::Number(TCurrency::FromJsonNumber(decimal.toStdString())));
    edit->selectAll();
  } catch (const EConvertError &) {
    // Beyond what a quantity or price can hold: the field stays as it is.
  }
}

}  // namespace

void TScanLabel::FillCount(QLineEdit *edit) const
{
  if (const std::shared_ptr<const TGs1Result> label = Current())
    FillSelected(edit, label->Count());
}

void TScanLabel::FillPrice(QLineEdit *edit) const
{
  if (const std::shared_ptr<const TGs1Result> label = Current())
    FillSelected(edit, label->Price());
}
