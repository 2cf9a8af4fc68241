#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TWebProduct;

// The stock codes and first descriptions of one picking list's products, so
// that its list of lines names them instead of showing bare PLU codes.
//
// Names come from two places: the worker's own product lookups (Learn) and
// fetches in the background, one product at a time, through the request
// runner at background priority (TTask::RunBackground): the products in view
// (InView) first, then those the screen wants anyway (Want: the first lines
// of the list). At most one fetch of a list is under way at a time, waiting
// for its turn or on the wire, so a worker's request waits for at most one
// short background request, however long the list; the next fetch starts
// only when the last one has been handled here.
//
// A fetch asks for the product by its PLU code (GET /product?code=<PLU>).
// The server reads a code as a barcode or a stock code before a PLU code, so
// a reply that names another product is discarded like a 404: the PLU code
// stays shown and that product is not asked for again. A failed fetch shows
// nothing (nobody waits for it: no overlay, no sound) and pauses the
// fetching until the server has answered the worker again (Resume) or the
// terminal is back online; a fetch that got no answer (no connection, a
// time-out, refused while offline) is asked again then, one that got an
// error answer is not. While the terminal is offline nothing is fetched.
//
// Bounded: at most kMaxNames products are kept (the oldest go first; one
// that comes into view again is fetched again), each text cut to kMaxText
// characters; the products waiting to be fetched are at most those that
// Want and InView were last given.
//
// Stop, and the destructor, end the fetching for good: a fetch still waiting
// for its turn sends nothing, and the answer of one on the wire is dropped.
// Owned by its Qt parent (the product scan screen of the list); UI thread
// only.
class TPickingListNames final : public QObject
{
  Q_OBJECT

public:
  using TName = std::pair<QString, QString>;  // stock code, first description

  static constexpr int kMaxNames = 1000;
  static constexpr int kMaxText = 80;

  explicit TPickingListNames(QObject *parent);
  ~TPickingListNames() override;
  TPickingListNames(const TPickingListNames &) = delete;
  TPickingListNames &operator=(const TPickingListNames &) = delete;

  // The product's name, when one is known.
  std::optional<TName> Name(qint32 pluCode) const;
  // A product the worker looked up: its name is known now.
  void Learn(const TWebProduct &product);
  // Products to fetch when nothing in view is missing, in this order
  // (replaces the earlier ones).
  void Want(std::vector<qint32> pluCodes);
  // The products in view now, fetched first (replaces the earlier ones).
  void InView(std::vector<qint32> pluCodes);
  // The server has answered the worker: fetching goes on after a failure.
  void Resume();
  // No fetch from now on.
  void Stop();

  // A fetch is under way.
  bool Fetching() const { return fFetching; }
  // Fetching waits for Resume or the terminal to come back online.
  bool Paused() const { return fPaused; }

signals:
  // A name has become known.
  void Arrived();

private:
  struct TEntry
  {
    bool Named = false;  // false: no name to be had, the PLU code is shown
    TName Name;
  };
  struct TReply
  {
    bool Found = false;
    qint32 PLUCode = 0;
    TName Name;
  };

  std::optional<qint32> Next();
  void FetchNext();
  void Fetched(qint32 asked, const TReply &reply, const std::exception_ptr &failure);
  void Keep(qint32 pluCode, TEntry entry);

  QHash<qint32, TEntry> fNames;
  std::deque<qint32> fOrder;  // the keys of fNames, oldest first
  std::vector<qint32> fWanted;
  std::vector<qint32> fInView;
  bool fFetching = false;
  bool fPaused = false;
  bool fStopped = false;
  // Read by the fetch under way when its turn comes.
  std::shared_ptr<std::atomic<bool>> fStopFlag = std::make_shared<std::atomic<bool>>(false);
};
