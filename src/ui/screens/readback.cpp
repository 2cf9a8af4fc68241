#include "readback.h"

#include "orders/orderledger.h"

#include "events/client.h"
#include "events/connectionstate.h"
#include "events/exceptiontext.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "shell/regional.h"
#include "web/iwebmobileclient.h"
#include "web/weblabelprint.h"
#include "web/webpickinglist.h"
#include "web/webproduct.h"
#include "web/webpurchaseorder.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <type_traits>
#include <vector>

namespace {

using TFigures = TBookingRecord::TFigures;

const QString kBooked = QStringLiteral("Booked (checked with the server)");
const QString kNotBooked = QStringLiteral("Not booked (checked with the server)");
const QString kCheckAgain = QStringLiteral(": check before booking again");
const QString kChecking = QStringLiteral("Checking with the server\u2026");
const QString kWaiting = QStringLiteral("Checks with the server once the connection is back");
const QString kClearOffered = QStringLiteral("Clearing again does no harm until the next label request");
const QString kClearWithdrawn = QStringLiteral("Check the label list at the back office before clearing again");
const QString kOvertaken =
  QStringLiteral("Booked again before the server could be asked: check at the back office before booking again");
const QString kDeliveryWithdrawn = QStringLiteral("Not booked (checked with the server); the line was booked since");

// What the read found.
struct TVerdict
{
  TBookingCheck Check = TBookingCheck::Unclear;
  QString Sentence;
  bool Offer = false;
};

QString Number(TCurrency value)
{
  return TRegional::Number(value);
}

QString Labels(qint64 count)
{
  return QString::number(count) + (count == 1 ? QStringLiteral(" label") : QStringLiteral(" labels"));
}

QString Packs(TCurrency packs)
{
  return Number(packs) + (packs == TCurrency::FromInt(1) ? QStringLiteral(" pack") : QStringLiteral(" packs"));
}

// ---------------------------------------------------------------- the reads
// One per kind. Each runs on a pool thread inside the request lock, with a
// copy of the figures, and touches nothing but the client and the ledger.

TVerdict Read(IWebMobileClient &client, const TBookingRecord::TLabelRequest &sent)
{
  // The server adds the count to what it holds; a price that is not 0
  // replaces the one it holds.
  const std::unique_ptr<TWebLabelPrint> held = client.GetLabelPrint(sent.UserCode, sent.PLUCode);
  const qint64 count = held ? held->Quantity : 0;
  const TCurrency price = held ? held->Price : TCurrency();
  const qint64 before = sent.CountBefore;
  const qint64 booked = before + sent.Count;
  const bool priceFits = sent.Price.IsZero() || price == sent.Price;
  if (count == booked && priceFits)
    return {TBookingCheck::Booked, kBooked};
  if (count == before)
    return {TBookingCheck::NotBooked, kNotBooked};
  QString shows = QStringLiteral("The server shows ") + Labels(count);
  if (!sent.Price.IsZero())
    shows += QStringLiteral(" at ") + TRegional::Currency(price);
  shows += QStringLiteral(" queued for PLU ") + QString::number(sent.PLUCode) + QStringLiteral(" (") +
    QString::number(before) + QStringLiteral(" before, ") + QString::number(sent.Count) + QStringLiteral(" sent");
  if (!sent.Price.IsZero())
    shows += QStringLiteral(" at ") + TRegional::Currency(sent.Price);
  return {TBookingCheck::Unclear, shows + QLatin1Char(')') + kCheckAgain};
}

TVerdict Read(IWebMobileClient &client, const TBookingRecord::TPurchaseOrderDelivery &sent)
{
  const std::unique_ptr<TWebPurchaseOrder> order = client.GetPurchaseOrder(sent.PurchOrdNo);
  const QString name = QStringLiteral("order ") + QString::number(sent.PurchOrdNo);
  if (!order)
    return {TBookingCheck::Unclear, QStringLiteral("The server no longer has ") + name + kCheckAgain};
  const TWebPurchaseOrderLine *line = nullptr;
  for (const TWebPurchaseOrderLine &candidate : order->Lines)
    if (candidate.Count == sent.Line) {
      line = &candidate;
      break;
    }
  const QString lineName = name + QStringLiteral(", line ") + QString::number(sent.Line);
  if (!line)
    return {TBookingCheck::Unclear, QStringLiteral("The server has no ") + lineName + kCheckAgain};

  // The delivery sends a total: the next booking of this line builds on the
  // server's, whatever came of this one.
  if (const std::shared_ptr<TOrderLedger> ledger = sent.Ledger.lock())
    ledger->Set(sent.LedgerLine, line->Delivery);

  if (line->Delivery == sent.TotalSent)
    return {TBookingCheck::Booked, kBooked};
  if (line->Delivery == sent.TotalBefore)
    return {TBookingCheck::NotBooked, kNotBooked, true};
  return {TBookingCheck::Unclear,
          QStringLiteral("The server shows ") + Packs(line->Delivery) + QStringLiteral(" delivered on ") + lineName +
            QStringLiteral(" (") + Number(sent.TotalBefore) + QStringLiteral(" before, ") + Number(sent.TotalSent) +
            QStringLiteral(" sent)") + kCheckAgain};
}

TVerdict Read(IWebMobileClient &client, const TBookingRecord::TPick &sent)
{
  const std::unique_ptr<TWebPickingList> list = client.GetPickingList(sent.PickNo);
  const QString name = QStringLiteral("picking list ") + QString::number(sent.PickNo);
  if (!list)
    return {TBookingCheck::Unclear, QStringLiteral("The server no longer has ") + name + kCheckAgain};

  // The server spreads a pick over the product's lines: compare the product's
  // total, and give the product's lines in the ledger the server's figures,
  // the n-th line of the product on the server to its n-th line here.
  std::vector<TCurrency> picked;
  TCurrency total;
  for (const TWebPickingListLine &line : list->Lines)
    if (line.PLUCode == sent.PLUCode) {
      picked.push_back(line.Picked);
      total += line.Picked;
    }
  if (const std::shared_ptr<TOrderLedger> ledger = sent.Ledger.lock()) {
    const std::vector<TOrderLedger::TLine> lines = ledger->Lines();
    size_t next = 0;
    for (size_t i = 0; i < lines.size() && next < picked.size(); ++i)
      if (lines[i].PLUCode == sent.PLUCode)
        ledger->Set(static_cast<int>(i), picked[next++]);
  }

  if (total == sent.ProductPickedBefore + sent.Quantity)
    return {TBookingCheck::Booked, kBooked};
  if (total == sent.ProductPickedBefore)
    return {TBookingCheck::NotBooked, kNotBooked};
  return {TBookingCheck::Unclear,
          QStringLiteral("The server shows ") + Number(total) + QStringLiteral(" picked of PLU ") +
            QString::number(sent.PLUCode) + QStringLiteral(" on ") + name + QStringLiteral(" (") +
            Number(sent.ProductPickedBefore) + QStringLiteral(" before, ") + Number(sent.Quantity) +
            QStringLiteral(" sent)") + kCheckAgain};
}

TVerdict Read(IWebMobileClient &client, const TBookingRecord::TNewBarcode &sent)
{
  const std::unique_ptr<TWebProduct> product = client.GetProduct(sent.Barcode);
  if (!product)
    return {TBookingCheck::NotBooked, kNotBooked};
  if (product->PLUCode == sent.PLUCode)
    return {TBookingCheck::Booked, kBooked};
  return {TBookingCheck::Unclear,
          QStringLiteral("The server finds ") + sent.Barcode + QStringLiteral(" on PLU ") +
            QString::number(product->PLUCode) + QStringLiteral(", not on PLU ") + QString::number(sent.PLUCode) +
            kCheckAgain};
}

// The kinds without a read: what the check says at once.
std::optional<TVerdict> WithoutRead(const TFigures &figures)
{
  return std::visit(
    [](const auto &sent) -> std::optional<TVerdict> {
      using T = std::decay_t<decltype(sent)>;
      if constexpr (std::is_same_v<T, TBookingRecord::TClearAllLabels>)
        return TVerdict{TBookingCheck::NotCheckable, kClearOffered, true};
      else if constexpr (std::is_same_v<T, TBookingRecord::TScannerList>)
        return TVerdict{TBookingCheck::NotCheckable,
                        QStringLiteral("Check the scanner list at the back office before booking again")};
      else if constexpr (std::is_same_v<T, TBookingRecord::TStockLocation>)
        return TVerdict{TBookingCheck::NotCheckable,
                        QStringLiteral("Check the stock at location ") + sent.Location +
                          QStringLiteral(" at the back office before booking again")};
      else
        return std::nullopt;
    },
    figures);
}

TVerdict ReadFigures(IWebMobileClient &client, const TFigures &figures)
{
  return std::visit(
    [&client](const auto &sent) -> TVerdict {
      using T = std::decay_t<decltype(sent)>;
      if constexpr (std::is_same_v<T, TBookingRecord::TLabelRequest> ||
                    std::is_same_v<T, TBookingRecord::TPurchaseOrderDelivery> ||
                    std::is_same_v<T, TBookingRecord::TPick> || std::is_same_v<T, TBookingRecord::TNewBarcode>)
        return Read(client, sent);
      else
        return {};  // never called: WithoutRead answers for these
    },
    figures);
}

// ---------------------------------------------------------------- the checks

class TCheck;

// The checks waiting for the connection, and the records whose offer is
// open (to end it when a later booking makes it unsafe). UI thread.
std::vector<std::shared_ptr<TCheck>> gWaiting;
// Every check that has not ended yet, to learn of a later booking of the
// same figure (see TCheck::Overtaken).
std::vector<std::weak_ptr<TCheck>> gActive;
std::vector<std::weak_ptr<TBookingRecord>> gOffered;
constexpr size_t kMaxOffered = 64;

void Offered(const std::shared_ptr<TBookingRecord> &record)
{
  std::erase_if(gOffered, [](const std::weak_ptr<TBookingRecord> &offered) { return offered.expired(); });
  if (gOffered.size() >= kMaxOffered)
    gOffered.erase(gOffered.begin());
  gOffered.push_back(record);
}

// One booking's check, from its start until its result. Held by the steps
// that continue it (the read's end, the timer, the wait for the connection).
class TCheck final : public std::enable_shared_from_this<TCheck>
{
public:
  TCheck(std::shared_ptr<TBookingRecord> record, TReadBack::TChanged changed)
    : fRecord(std::move(record))
    , fChanged(std::move(changed))
  {}

  // Whether a booking with `figures` writes the figure this check reads.
  bool Reads(const TFigures &figures) const
  {
    const TFigures mine = fRecord->Figures();
    if (mine.index() != figures.index())
      return false;
    if (const auto *a = std::get_if<TBookingRecord::TLabelRequest>(&mine)) {
      const auto &b = std::get<TBookingRecord::TLabelRequest>(figures);
      return a->PLUCode == b.PLUCode;
    }
    if (const auto *a = std::get_if<TBookingRecord::TPurchaseOrderDelivery>(&mine)) {
      const auto &b = std::get<TBookingRecord::TPurchaseOrderDelivery>(figures);
      return a->PurchOrdNo == b.PurchOrdNo && a->Line == b.Line;
    }
    if (const auto *a = std::get_if<TBookingRecord::TPick>(&mine)) {
      const auto &b = std::get<TBookingRecord::TPick>(figures);
      return a->PickNo == b.PickNo && a->PLUCode == b.PLUCode;
    }
    if (const auto *a = std::get_if<TBookingRecord::TNewBarcode>(&mine)) {
      const auto &b = std::get<TBookingRecord::TNewBarcode>(figures);
      return a->Barcode == b.Barcode;
    }
    return false;
  }

  // A later booking of the same figure started before the read's answer:
  // the server's figure may then include it, and fits "booked" whether or
  // not this one was. The check ends unclear instead of guessing.
  void Overtaken() { fOvertaken = true; }
  bool Ended() const
  {
    const TBookingCheck check = fRecord->Check();
    return check == TBookingCheck::Booked || check == TBookingCheck::NotBooked || check == TBookingCheck::Unclear;
  }

  void Run()
  {
    if (fOvertaken) {
      Report({TBookingCheck::Unclear, kOvertaken});
      return;
    }
    if (const std::optional<TVerdict> verdict = WithoutRead(fRecord->Figures())) {
      Report(*verdict);
      return;
    }
    if (TConnectionState::IsOffline()) {
      Wait();
      return;
    }
    ++fReads;
    Report({TBookingCheck::Checking, kChecking});
    auto verdict = std::make_shared<TVerdict>();
    TTask::RunBackground(
      TRequestPriority::ReadBack,
      [figures = fRecord->Figures(), verdict](IWebMobileClient &client) { *verdict = ReadFigures(client, figures); },
      [self = shared_from_this(), verdict](const std::exception_ptr &failure) {
        TUiQueue::Post([self, verdict, failure] { self->ReadDone(*verdict, failure); });
      });
  }

  // The connection is back.
  void Resume() { Run(); }

private:
  void ReadDone(const TVerdict &verdict, const std::exception_ptr &failure)
  {
    if (fOvertaken) {
      Report({TBookingCheck::Unclear, kOvertaken});
      return;
    }
    if (!failure) {
      Report(verdict);
      return;
    }
    const bool noConnection =
      TTask::Reach(failure) == TFailureReach::NotSent || TConnectionState::IsConnectionFailure(failure);
    if (noConnection && fReads < TReadBack::kMaxReads) {
      if (TConnectionState::IsOffline()) {
        Wait();
      } else {
        // The read is not the worker's own, so its failure does not make the
        // terminal offline: try again a little later.
        Report({TBookingCheck::Checking, kWaiting});
        QTimer::singleShot(TClient::Timings().ProbeIntervalMs, QCoreApplication::instance(),
                           [self = shared_from_this()] { TUiQueue::Post([self] { self->Run(); }); });
      }
      return;
    }
    Report(
      {TBookingCheck::Unclear,
       QStringLiteral("Could not check with the server (") + ExceptionText(failure) + QLatin1Char(')') + kCheckAgain});
  }

  void Wait()
  {
    Report({TBookingCheck::Checking, kWaiting});
    static bool connected = false;
    if (!connected) {
      connected = true;
      QObject::connect(&TConnectionState::Instance(), &TConnectionState::Changed, QCoreApplication::instance(),
                       [](bool online) {
                         if (!online)
                           return;
                         std::vector<std::shared_ptr<TCheck>> waiting;
                         waiting.swap(gWaiting);
                         for (const std::shared_ptr<TCheck> &check : waiting)
                           TUiQueue::Guard([&check] { check->Resume(); });
                       });
    }
    gWaiting.push_back(shared_from_this());
  }

  void Report(const TVerdict &verdict)
  {
    fRecord->ReportCheck(verdict.Check, verdict.Sentence, verdict.Offer);
    if (verdict.Offer)
      Offered(fRecord);
    if (fChanged)
      fChanged();
  }

  std::shared_ptr<TBookingRecord> fRecord;
  TReadBack::TChanged fChanged;
  int fReads = 0;
  bool fOvertaken = false;
};

QString Capitalised(QString text)
{
  if (!text.isEmpty())
    text[0] = text[0].toUpper();
  return text;
}

QString Uncapitalised(QString text)
{
  if (text.size() > 1 && text[0].isUpper() && !text[1].isUpper())
    text[0] = text[0].toLower();
  return text;
}

}  // namespace

void TReadBack::Start(std::shared_ptr<TBookingRecord> record, TChanged changed)
{
  if (!record || record->Outcome() != TBookingOutcome::Uncertain || record->Check() != TBookingCheck::None)
    return;
  auto check = std::make_shared<TCheck>(std::move(record), std::move(changed));
  std::erase_if(gActive, [](const std::weak_ptr<TCheck> &active) { return active.expired(); });
  gActive.push_back(check);
  check->Run();
}

int TReadBack::Waiting()
{
  return static_cast<int>(gWaiting.size());
}

std::optional<TReadBack::TOffer> TReadBack::Offer(const TBookingRecord &record)
{
  if (!record.ResendOffered())
    return std::nullopt;
  const TFigures figures = record.Figures();
  if (const auto *clear = std::get_if<TBookingRecord::TClearAllLabels>(&figures)) {
    const QString userCode = clear->UserCode;
    return TOffer{QStringLiteral("Clear All Again"),
                  QStringLiteral("Clear All Labels?"),
                  QStringLiteral("Cleared again"),
                  {TBookingRecord::TClearAllLabels{userCode},
                   [userCode](IWebMobileClient &client, TBookingRecord &) { client.DeleteLabelPrints(userCode); },
                   [userCode](const TBookingRecord &) {
                     return QStringLiteral("All labels of ") + userCode + QStringLiteral(" cleared");
                   }}};
  }
  if (const auto *delivery = std::get_if<TBookingRecord::TPurchaseOrderDelivery>(&figures)) {
    std::shared_ptr<TOrderLedger> ledger = delivery->Ledger.lock();
    if (!ledger)
      return std::nullopt;  // the order is closed: nothing to build the total on
    using TDelivery = TBookingRecord::TPurchaseOrderDelivery;
    const TDelivery sent = *delivery;
    const QString where = QStringLiteral("order ") + QString::number(sent.PurchOrdNo) + QStringLiteral(", line ") +
      QString::number(sent.Line);
    TDelivery again = sent;
    again.TotalBefore = TCurrency();
    again.TotalSent = TCurrency();
    // As the line quantity card books: the new total formed inside the
    // request lock from the ledger (which the read-back set to the server's).
    return TOffer{QStringLiteral("Send Again"),
                  QStringLiteral("Deliver ") + Number(sent.Packs) + QStringLiteral(" Packs On Order ") +
                    QString::number(sent.PurchOrdNo) + QStringLiteral(", Line ") + QString::number(sent.Line) +
                    QStringLiteral(" Again?"),
                  kNotBooked + QStringLiteral("; sent again"),
                  {again,
                   [ledger, sent](IWebMobileClient &client, TBookingRecord &record) {
                     const TCurrency before = ledger->Total(sent.LedgerLine);
                     const TCurrency total = before + sent.Packs;
                     record.UpdateFigures<TDelivery>([&](TDelivery &figures) {
                       figures.TotalBefore = before;
                       figures.TotalSent = total;
                     });
                     TWebPurchaseOrderLine line;
                     line.Count = sent.Line;
                     line.PLUCode = sent.PLUCode;
                     client.DeliverPurchaseOrderLine(sent.PurchOrdNo, line, total);
                     ledger->Set(sent.LedgerLine, total);
                   },
                   [packs = sent.Packs, where](const TBookingRecord &) {
                     return Packs(packs) + QStringLiteral(" delivered on ") + where;
                   }}};
  }
  return std::nullopt;
}

void TReadBack::BookingStarted(const TBookingRecord &record)
{
  const TFigures figures = record.Figures();
  std::erase_if(gActive, [](const std::weak_ptr<TCheck> &active) { return active.expired(); });
  for (const std::weak_ptr<TCheck> &weak : gActive)
    if (const std::shared_ptr<TCheck> check = weak.lock(); check && !check->Ended() && check->Reads(figures))
      check->Overtaken();
  const auto *delivery = std::get_if<TBookingRecord::TPurchaseOrderDelivery>(&figures);
  if (record.Kind() != TBookingKind::LabelRequest && !delivery)
    return;
  // Copied first: withdrawing reports to the shift log, whose listeners may
  // start further bookings.
  const std::vector<std::weak_ptr<TBookingRecord>> offered = gOffered;
  for (const std::weak_ptr<TBookingRecord> &weak : offered) {
    const std::shared_ptr<TBookingRecord> earlier = weak.lock();
    if (!earlier || earlier.get() == &record || !earlier->ResendOffered())
      continue;
    const TFigures earlierFigures = earlier->Figures();
    if (record.Kind() == TBookingKind::LabelRequest && earlier->Kind() == TBookingKind::ClearAllLabels) {
      earlier->WithdrawOffer(kClearWithdrawn);
    } else if (const auto *earlierDelivery = std::get_if<TBookingRecord::TPurchaseOrderDelivery>(&earlierFigures);
               delivery && earlierDelivery && earlierDelivery->PurchOrdNo == delivery->PurchOrdNo &&
               earlierDelivery->Line == delivery->Line) {
      earlier->WithdrawOffer(kDeliveryWithdrawn);
    }
  }
}

QString TReadBack::What(const TBookingRecord &record)
{
  const TFigures figures = record.Figures();
  return Capitalised(std::visit(
    [](const auto &sent) -> QString {
      using T = std::decay_t<decltype(sent)>;
      const auto plu = [](qint32 code) { return QStringLiteral("PLU ") + QString::number(code); };
      if constexpr (std::is_same_v<T, TBookingRecord::TLabelRequest>)
        return Labels(sent.Count) + QStringLiteral(" of ") + plu(sent.PLUCode) +
          (sent.Price.IsZero() ? QString() : QStringLiteral(" at ") + TRegional::Currency(sent.Price));
      else if constexpr (std::is_same_v<T, TBookingRecord::TPurchaseOrderDelivery>)
        return Packs(sent.Packs) + QStringLiteral(" of ") + plu(sent.PLUCode) + QStringLiteral(" on order ") +
          QString::number(sent.PurchOrdNo) + QStringLiteral(", line ") + QString::number(sent.Line);
      else if constexpr (std::is_same_v<T, TBookingRecord::TPick>)
        return Number(sent.Quantity) + QStringLiteral(" \u00D7 ") + plu(sent.PLUCode) + QStringLiteral(" picked at ") +
          sent.Location + QStringLiteral(" on list ") + QString::number(sent.PickNo);
      else if constexpr (std::is_same_v<T, TBookingRecord::TNewBarcode>)
        return QStringLiteral("barcode ") + sent.Barcode + QStringLiteral(" for ") + plu(sent.PLUCode);
      else if constexpr (std::is_same_v<T, TBookingRecord::TClearAllLabels>)
        return QStringLiteral("all labels of ") + sent.UserCode + QStringLiteral(" cleared");
      else if constexpr (std::is_same_v<T, TBookingRecord::TScannerList>)
        return Number(sent.Quantity) + QStringLiteral(" \u00D7 ") + plu(sent.PLUCode) +
          QStringLiteral(" to the scanner list");
      else
        return Number(sent.Quantity < TCurrency() ? -sent.Quantity : sent.Quantity) + QStringLiteral(" \u00D7 ") +
          plu(sent.PLUCode) + (sent.Quantity < TCurrency() ? QStringLiteral(" out of ") : QStringLiteral(" into ")) +
          sent.Location;
    },
    figures));
}

TReadBack::TLineText TReadBack::LineText(const TBookingRecord &record)
{
  const QString check = record.CheckSentence();
  switch (record.Check()) {
  case TBookingCheck::Booked: return {TOutcomeKind::Success, check};
  case TBookingCheck::NotBooked: return {TOutcomeKind::Refused, check};
  case TBookingCheck::Unclear: return {TOutcomeKind::Uncertain, check};
  case TBookingCheck::NotCheckable:
  case TBookingCheck::Checking:
    return {TOutcomeKind::Uncertain, QStringLiteral("May have been booked: ") + Uncapitalised(check)};
  case TBookingCheck::None: break;
  }
  switch (record.Outcome()) {
  case TBookingOutcome::Booked: return {TOutcomeKind::Success, record.Sentence()};
  case TBookingOutcome::Refused:
  case TBookingOutcome::NotSent: return {TOutcomeKind::Refused, record.Sentence()};
  case TBookingOutcome::Uncertain:
  case TBookingOutcome::Pending: break;
  }
  return {TOutcomeKind::Uncertain, record.Sentence()};
}

std::optional<TBeepType> TReadBack::Sound(TBookingCheck check)
{
  switch (check) {
  case TBookingCheck::Booked: return TBeepType::Good;
  case TBookingCheck::NotBooked: return TBeepType::Bad;
  case TBookingCheck::Unclear: return TBeepType::Notify;
  default: return std::nullopt;
  }
}
