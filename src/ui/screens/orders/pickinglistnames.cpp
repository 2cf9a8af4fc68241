#include "pickinglistnames.h"

#include "events/connectionstate.h"
#include "events/requestpriority.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "web/iwebmobileclient.h"
#include "web/webproduct.h"

#include <QPointer>

#include <algorithm>

namespace {

// A server's text as one short line: whitespace and control characters
// become single blanks, and it is cut to the length kept.
QString Clean(const QString &text)
{
  QString line = text.left(TPickingListNames::kMaxText * 2);
  for (QChar &c : line)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
      c = u' ';
  return line.simplified().left(TPickingListNames::kMaxText);
}

TPickingListNames::TName NameOf(const TWebProduct &product)
{
  return {Clean(product.StockCode), Clean(product.Descr_1)};
}

}  // namespace

TPickingListNames::TPickingListNames(QObject *parent) : QObject(parent)
{
  connect(&TConnectionState::Instance(), &TConnectionState::Changed, this, [this](bool online) {
    if (online)
      TUiQueue::Guard([this] { Resume(); });
  });
}

TPickingListNames::~TPickingListNames()
{
  Stop();
}

std::optional<TPickingListNames::TName> TPickingListNames::Name(qint32 pluCode) const
{
  const auto entry = fNames.constFind(pluCode);
  if (entry == fNames.cend() || !entry->Named)
    return std::nullopt;
  // A product without a stock code is still named by its PLU code.
  if (entry->Name.first.isEmpty())
    return TName{QString::number(pluCode), entry->Name.second};
  return entry->Name;
}

void TPickingListNames::Learn(const TWebProduct &product)
{
  Keep(product.PLUCode, {true, NameOf(product)});
  emit Arrived();
}

void TPickingListNames::Want(std::vector<qint32> pluCodes)
{
  fWanted = std::move(pluCodes);
  FetchNext();
}

void TPickingListNames::InView(std::vector<qint32> pluCodes)
{
  fInView = std::move(pluCodes);
  FetchNext();
}

void TPickingListNames::Resume()
{
  fPaused = false;
  FetchNext();
}

void TPickingListNames::Stop()
{
  fStopped = true;
  fStopFlag->store(true);
}

std::optional<qint32> TPickingListNames::Next()
{
  for (const qint32 pluCode : fInView)
    if (!fNames.contains(pluCode))
      return pluCode;
  // Those wanted anyway leave the list once known: a product that goes from
  // the cache later is fetched again only when it comes into view.
  const auto known = [this](qint32 pluCode) { return fNames.contains(pluCode); };
  fWanted.erase(fWanted.begin(), std::find_if_not(fWanted.begin(), fWanted.end(), known));
  if (!fWanted.empty())
    return fWanted.front();
  return std::nullopt;
}

void TPickingListNames::FetchNext()
{
  if (fStopped || fFetching || fPaused)
    return;
  const std::optional<qint32> next = Next();
  if (!next)
    return;
  if (TConnectionState::IsOffline()) {
    fPaused = true;  // until the terminal is back online
    return;
  }
  const qint32 asked = *next;
  const QPointer<TPickingListNames> self(this);
  auto reply = std::make_shared<TReply>();  // this pool task's own
  fFetching = true;
  try {
    TTask::RunBackground(
      TRequestPriority::Background,
      [stopped = fStopFlag, asked, reply](IWebMobileClient &client) {
        if (stopped->load())
          return;  // closed while it waited for its turn: nothing is sent
        const std::unique_ptr<TWebProduct> product = client.GetProduct(QString::number(asked));
        if (product) {
          reply->Found = true;
          reply->PLUCode = product->PLUCode;
          reply->Name = NameOf(*product);
        }
      },
      [self, asked, reply](const std::exception_ptr &failure) {
        TUiQueue::Post([self, asked, reply, failure] {
          if (self)
            self->Fetched(asked, *reply, failure);
        });
      });
  } catch (...) {
    fFetching = false;
    throw;
  }
}

void TPickingListNames::Fetched(qint32 asked, const TReply &reply, const std::exception_ptr &failure)
{
  fFetching = false;
  if (fStopped)
    return;
  if (failure) {
    // No answer: asked again once the server answers. An error answer: this
    // product keeps its PLU code.
    if (!TConnectionState::IsConnectionFailure(failure))
      Keep(asked, {});
    fPaused = true;
    return;
  }
  if (reply.Found && reply.PLUCode == asked) {
    Keep(asked, {true, reply.Name});
    emit Arrived();
  } else {
    Keep(asked, {});  // unknown, or another product: the PLU code stays
  }
  FetchNext();
}

void TPickingListNames::Keep(qint32 pluCode, TEntry entry)
{
  const auto existing = fNames.find(pluCode);
  if (existing != fNames.end()) {
    // A fetch that found nothing, or failed, never takes away a name the
    // scan of the product taught meanwhile (Learn).
    if (entry.Named || !existing->Named)
      *existing = std::move(entry);
    return;
  }
  while (fNames.size() >= kMaxNames && !fOrder.empty()) {
    fNames.remove(fOrder.front());
    fOrder.pop_front();
  }
  fNames.insert(pluCode, std::move(entry));
  fOrder.push_back(pluCode);
}
