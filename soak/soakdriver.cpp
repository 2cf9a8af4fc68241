#include "soakdriver.h"

#include "events/client.h"
#include "events/connectionstate.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "screens/stock/locatestockform.h"
#include "screens/stock/locatestockitemform.h"
#include "screens/stock/locatestockitemqtyform.h"
#include "screens/bookingrecord.h"
#include "screens/productinfoform.h"
#include "screens/shiftlog.h"
#include "screens/stock/productlookupform.h"
#include "screens/stock/scannerlinkform.h"
#include "screens/stock/scannerlinkitemform.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "mainwindow/mainform.h"
#include "shell/messageform.h"
#include "shell/typeahead.h"
#include "settings/config.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <cstdio>

namespace {

// The development server's --seed-large products: PLU codes 100001 to
// 110000, stock codes "BK00001" on, one EAN-13 barcode "20" + the PLU code in
// ten digits each. Locate Stock books the first half, Scanner Link the
// second, so that no key of the server is booked twice in a run of 10,000
// scans; a longer run goes round again and adds to the same keys.
constexpr qint32 kFirstPlu = 100001;
constexpr int kHalf = 5000;
constexpr qint64 kScale = 10000;

QString Ean13(const QString &body12)
{
  int sum = 0;
  for (int i = 0; i < 12; ++i)
    sum += (body12.at(i).unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
  return body12 + QChar(u'0' + (10 - sum % 10) % 10);
}

QString Barcode(qint32 plu)
{
  return Ean13(QStringLiteral("20%1").arg(plu, 10, 10, QChar(u'0')));
}

QString StockCode(qint32 plu)
{
  return QStringLiteral("BK%1").arg(plu - kFirstPlu + 1, 5, 10, QChar(u'0'));
}

// The locations of the demo shop: A01-01 to F08-04.
QString Location(int index)
{
  index %= 6 * 8 * 4;
  return QStringLiteral("%1%2-%3")
    .arg(QChar(u'A' + index / 32))
    .arg(index / 4 % 8 + 1, 2, 10, QChar(u'0'))
    .arg(index % 4 + 1, 2, 10, QChar(u'0'));
}

// Where Locate Stock puts a product: always the same location, so that the
// run books a fixed set of keys however long it goes.
QString LocationOf(qint32 plu)
{
  return Location(plu - kFirstPlu);
}

// Plain lookups: the demo shop's products by barcode (with and without the
// leading zero), stock code and PLU code, a few bulk items, and one unknown
// code now and then.
const std::array<const char *, 12> kLookupCodes = {"0012345001079", "4012345001075", "PN101",         "1001",
                                                   "8712345001148", "0034567003594", "0045678004431", "0056789006115",
                                                   "9999999999999", "5067890007378", "0089012008631", "BK00042"};

template <class T> T *Top(const TScanForm *form)
{
  return form && form->Layers() ? qobject_cast<T *>(form->Layers()->GetLayer()) : nullptr;
}

// The overlay on top of a card's stack, if it is a message other than the
// busy indicator (an error, a warning, "Not Found").
TMessageForm *Message(const TScanForm *form)
{
  TMessageForm *overlay = Top<TMessageForm>(form);
  return overlay && overlay != form->BusyForm() ? overlay : nullptr;
}

bool Focused(const QWidget *widget)
{
  return widget && QApplication::focusWidget() == widget;
}

}  // namespace

TSoakDriver::TSoakDriver(TMainForm &window, TSoakOptions options) : fWindow(window), fOptions(std::move(options)) {}

void TSoakDriver::Fail(const QString &message)
{
  if (fFailure.isEmpty())
    fFailure = QStringLiteral("after %1 scans: %2").arg(fScans).arg(message);
}

bool TSoakDriver::WaitUntil(const std::function<bool()> &done, const QString &what)
{
  if (done())
    return true;
  const QDeadlineTimer deadline(fOptions.TimeoutMs);
  // Wakes the event wait below at the deadline should nothing else happen.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(fOptions.TimeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) {
      const QWidget *focus = QApplication::focusWidget();
      Fail(QStringLiteral("timed out waiting for %1 (focus on %2 \"%3\")")
             .arg(what, focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("nothing"),
                  focus ? focus->objectName() : QString()));
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// Quiet: no task running, nothing queued, no sound playing.
bool TSoakDriver::Settle()
{
  return WaitUntil(
    [] {
      return QThreadPool::globalInstance()->activeThreadCount() == 0 && TUiQueue::Pending() == 0 &&
        TBeeper::Instance().Player()->playbackState() == QMediaPlayer::StoppedState;
    },
    QStringLiteral("the app to settle"));
}

// What the scanner does: once the field has the focus, with its text
// selected (so that the scan replaces it), type the text into the focused
// widget and press Enter. An empty text presses Enter on the field as it is.
bool TSoakDriver::TypeInto(QLineEdit *edit, const QString &text)
{
  QPointer<QLineEdit> field(edit);
  if (!WaitUntil(
        [&] {
          return field && Focused(field) && field->isEnabled() &&
            (field->text().isEmpty() || field->selectedText() == field->text());
        },
        QStringLiteral("the focus in %1 with its text selected").arg(edit ? edit->objectName() : QString())))
    return false;
  QWidget *focus = QApplication::focusWidget();
  if (!text.isEmpty())
    QTest::keyClicks(focus, text);
  QTest::keyClick(focus, Qt::Key_Return);
  ++fKeys;
  return true;
}

bool TSoakDriver::OpenTask(TTask task)
{
  const QString name = task == TTask::LocateStock ? QStringLiteral("LocateStockButton")
    : task == TTask::ScannerLink                  ? QStringLiteral("ScannerLinkButton")
                                                  : QStringLiteral("ProductLookupButton");
  auto *button = fWindow.findChild<QPushButton *>(name);
  if (!button) {
    Fail(QStringLiteral("no menu button %1").arg(name));
    return false;
  }
  if (!WaitUntil([&] { return fWindow.Layers()->IsEmpty() && button->isVisible() && button->isEnabled(); },
                 QStringLiteral("the menu")))
    return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return WaitUntil(
    [&] {
      TScreen *top = fWindow.Layers()->GetLayer();
      if (task == TTask::LocateStock)
        if (auto *form = qobject_cast<TLocateStockForm *>(top))
          return Focused(form->CodeEdit());
      if (task == TTask::ScannerLink)
        if (auto *form = qobject_cast<TScannerLinkForm *>(top))
          return Focused(form->CodeEdit());
      if (task == TTask::ProductLookup)
        if (auto *form = qobject_cast<TProductLookupForm *>(top))
          return Focused(form->CodeEdit());
      return false;
    },
    QStringLiteral("the screen of %1 with its code field focused").arg(name));
}

// The close button: back to the menu, and the screen with all its cards
// released.
bool TSoakDriver::CloseTask()
{
  QPointer<TScreen> screen(fWindow.Layers()->GetLayer());
  auto *close = fWindow.findChild<QPushButton *>(QStringLiteral("CloseButton"));
  if (!close || !screen) {
    Fail(QStringLiteral("no screen to close"));
    return false;
  }
  QTest::mouseClick(close, Qt::LeftButton);
  return WaitUntil([&] { return fWindow.Layers()->IsEmpty() && screen.isNull(); },
                   QStringLiteral("the screen to close and be released"));
}

qint32 TSoakDriver::NextLocatePlu()
{
  return kFirstPlu + fLocatePlus++ % kHalf;
}

qint32 TSoakDriver::NextScannerPlu()
{
  return kFirstPlu + kHalf + fScannerPlus++ % kHalf;
}

TSoakDriver::TEntry TSoakDriver::EntryFor(int booking, bool lastOfBlock) const
{
  if (!lastOfBlock && booking % 4 == 1)
    return TEntry::NextProduct;
  return booking % 5 == 0 ? TEntry::Preset : TEntry::Quantity;
}

// The quantity of a booking typed into the card's field (Enter on the preset
// 1, a quantity, or the next product's PLU code), then the outcome awaited:
// an overlay on `messageCard` is a failure; a next code takes `stackCard` off
// the screen's stack; otherwise the screen is back at an empty, focused code
// field.
TSoakDriver::TBookingStep TSoakDriver::EnterQuantity(TScanForm *form, QLineEdit *codeEdit,
                                                     QPointer<TScanForm> stackCard, QPointer<TScanForm> messageCard,
                                                     QLineEdit *quantityEdit, TEntry entry, int bookings,
                                                     const std::function<qint32()> &nextPlu, const QString &what)
{
  TBookingStep step;
  QString text;
  if (entry == TEntry::NextProduct) {
    step.Next = nextPlu();
    text = QString::number(step.Next);
  } else if (entry == TEntry::Quantity) {
    step.Quantity = 2 + bookings % 9;
    text = QString::number(step.Quantity);
  }
  if (!TypeInto(quantityEdit, text))
    return step;
  step.Done = WaitUntil(
    [&] {
      if (messageCard && Message(messageCard))
        return step.Failed = true;
      if (entry == TEntry::NextProduct)  // the cards go when the next code is looked up
        return !form->Layers()->Contains(stackCard.data());
      return form->Layers()->IsEmpty() && codeEdit->text().isEmpty() && Focused(codeEdit);
    },
    what);
  if (step.Failed)
    step.FailureText = Message(messageCard)->Message();
  return step;
}

// Locate Stock: product code, location, quantity; the booking adds the
// quantity at the location. Every fourth booking the next product's PLU code
// goes into the quantity field instead (books 1, then that product's
// location card opens at once).
bool TSoakDriver::RunLocateStock(int scans)
{
  QPointer<TLocateStockForm> form(qobject_cast<TLocateStockForm *>(fWindow.Layers()->GetLayer()));
  qint32 plu = 0;
  bool chained = false;
  for (int n = 0; n < scans; ++n) {
    if (!chained) {
      plu = NextLocatePlu();
      if (!form || !TypeInto(form->CodeEdit(), Barcode(plu)))
        return false;
    }
    ++fScans;
    QPointer<TLocateStockItemForm> card;
    if (!WaitUntil(
          [&] {
            card = Top<TLocateStockItemForm>(form);
            return card && form->Layers()->Count() == 1 && card->StockCodeLabel()->text() == StockCode(plu) &&
              Focused(card->LocationEdit());
          },
          QStringLiteral("the location card of %1").arg(plu)))
      return false;

    const QString location = LocationOf(plu);
    if (!TypeInto(card->LocationEdit(), location))
      return false;
    QPointer<TLocateStockItemQtyForm> qtyCard;
    if (!WaitUntil(
          [&] {
            qtyCard = card ? Top<TLocateStockItemQtyForm>(card) : nullptr;
            return qtyCard && Focused(qtyCard->QuantityEdit()) &&
              qtyCard->QuantityEdit()->selectedText() == QStringLiteral("1");
          },
          QStringLiteral("the quantity card of %1").arg(plu)))
      return false;

    const TEntry entry = EntryFor(fLocateBookings++, n + 1 == scans);
    const TBookingStep step = EnterQuantity(
      form, form->CodeEdit(), card.data(), qtyCard.data(), qtyCard->QuantityEdit(), entry, fLocateBookings,
      [this] { return NextLocatePlu(); }, QStringLiteral("the booking of %1 at %2").arg(plu).arg(location));
    if (!step.Done)
      return false;
    const bool failed = step.Failed;
    const qint64 quantity = step.Quantity;
    fLedger.AddStockLocation(location, plu, quantity * kScale, !failed);
    if (failed) {
      Fail(QStringLiteral("the booking of %1 at %2 failed: %3").arg(plu).arg(location).arg(step.FailureText));
      return false;
    }
    ++fBookings;
    chained = step.Next != 0;
    if (chained)
      plu = step.Next;
  }
  return true;
}

// Scanner Link: product code, quantity; the server adds the quantity to the
// user's scanner list. Chains as Locate Stock does.
bool TSoakDriver::RunScannerLink(int scans)
{
  QPointer<TScannerLinkForm> form(qobject_cast<TScannerLinkForm *>(fWindow.Layers()->GetLayer()));
  qint32 plu = 0;
  bool chained = false;
  for (int n = 0; n < scans; ++n) {
    if (!chained) {
      plu = NextScannerPlu();
      if (!form || !TypeInto(form->CodeEdit(), Barcode(plu)))
        return false;
    }
    ++fScans;
    QPointer<TScannerLinkItemForm> item;
    if (!WaitUntil(
          [&] {
            item = Top<TScannerLinkItemForm>(form);
            return item && form->Layers()->Count() == 1 && item->PLUCode() == plu && Focused(item->QuantityEdit()) &&
              item->QuantityEdit()->selectedText() == QStringLiteral("1");
          },
          QStringLiteral("the item card of %1").arg(plu)))
      return false;

    const TEntry entry = EntryFor(fScannerBookings++, n + 1 == scans);
    const TBookingStep step = EnterQuantity(
      form, form->CodeEdit(), item.data(), item.data(), item->QuantityEdit(), entry, fScannerBookings,
      [this] { return NextScannerPlu(); }, QStringLiteral("the sending of %1").arg(plu));
    if (!step.Done)
      return false;
    const bool failed = step.Failed;
    const qint64 quantity = step.Quantity;
    fLedger.AddScannerItem(plu, quantity * kScale, !failed);
    if (failed) {
      Fail(QStringLiteral("the sending of %1 failed: %2").arg(plu).arg(step.FailureText));
      return false;
    }
    ++fBookings;
    chained = step.Next != 0;
    if (chained)
      plu = step.Next;
  }
  return true;
}

// Product Lookup: each scan shows the product card (or "Not Found") and
// gives the field back with the code selected, so the next scan replaces it.
bool TSoakDriver::RunProductLookup(int scans)
{
  QPointer<TProductLookupForm> form(qobject_cast<TProductLookupForm *>(fWindow.Layers()->GetLayer()));
  for (int n = 0; n < scans; ++n) {
    const QString code = QString::fromLatin1(kLookupCodes[static_cast<std::size_t>(fLookups++) % kLookupCodes.size()]);
    const bool known = code != QStringLiteral("9999999999999");
    if (!form)
      return false;
    QPointer<TScreen> before(form->Layers()->GetLayer());
    if (!TypeInto(form->CodeEdit(), code))
      return false;
    ++fScans;
    if (!WaitUntil(
          [&] {
            TScreen *top = form->Layers()->GetLayer();
            if (!top || top == before.data() || form->Layers()->Count() != 1 || !Focused(form->CodeEdit()) ||
                form->CodeEdit()->selectedText() != code)
              return false;
            if (known)
              return qobject_cast<TProductInfoForm *>(top) != nullptr;
            auto *overlay = qobject_cast<TMessageForm *>(top);
            return overlay && overlay->Message() == QStringLiteral("Not Found");
          },
          QStringLiteral("the answer to %1").arg(code)))
      return false;
  }
  return true;
}

int TSoakDriver::ErrorReports() const
{
  int count = 0;
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QStringLiteral("ErrorReport"))
      ++count;
  return count;
}

bool TSoakDriver::TakeSample()
{
  if (!Settle())
    return false;
  // Give the allocator's free pages back first, so that the resident size
  // follows the memory in use rather than the heap's free slack.
  malloc_trim(0);
  TProcessSample sample = TProcessSample::Take();
  sample.Scans = fScans;
  sample.Bookings = fBookings;
  sample.Seconds = static_cast<double>(fClock.elapsed()) / 1000.0;
  fSamples.push_back(sample);
  std::printf("%7d %8d %9.1f %9lld %9lld %5d %7d %7d\n", sample.Scans, sample.Bookings, sample.Seconds,
              static_cast<long long>(sample.RssKiB), static_cast<long long>(sample.HwmKiB), sample.Fds, sample.Threads,
              sample.Widgets);
  std::fflush(stdout);
  return true;
}

int TSoakDriver::Run()
{
  fClock.start();
  const QString userCode = Config().UserCode();
  QString error;
  if (!fLedger.ReadBaseline(fOptions.DatabasePath, userCode, &error)) {
    std::fprintf(stderr, "tarnscan-soak: %s\n", qPrintable(error));
    return 1;
  }
  // Every key the run can book has its record from the start: the ledger
  // lives in the process whose memory is measured, and must not grow with
  // the scans.
  for (qint32 plu = kFirstPlu; plu < kFirstPlu + kHalf; ++plu) {
    fLedger.ExpectStockLocation(LocationOf(plu), plu);
    fLedger.ExpectScannerItem(plu + kHalf);
  }
  // The greeting first, as on the terminal.
  WaitUntil([&] { return !fWindow.Greeting() && fWindow.Layers()->IsEmpty(); }, QStringLiteral("the menu"));

  std::printf("%7s %8s %9s %9s %9s %5s %7s %7s\n", "scans", "bookings", "seconds", "RSS KiB", "HWM KiB", "fds",
              "threads", "widgets");
  // Four blocks of bookings on each booking screen to one of lookups.
  const std::array<TTask, 9> cycle = {TTask::LocateStock, TTask::ScannerLink, TTask::LocateStock,
                                      TTask::ScannerLink, TTask::LocateStock, TTask::ScannerLink,
                                      TTask::LocateStock, TTask::ScannerLink, TTask::ProductLookup};
  // Samples from the first block of `Every` scans on; the first one at or
  // after the warm-up is the reference the later ones are compared with.
  int nextSample = std::min(fOptions.Every, fOptions.WarmUp);
  for (std::size_t block = 0; fFailure.isEmpty() && fScans < fOptions.Scans; ++block) {
    const TTask task = cycle[block % cycle.size()];
    int scans = std::min(fOptions.BlockScans, fOptions.Scans - fScans);
    if (nextSample > fScans)
      scans = std::min(scans, nextSample - fScans);
    if (!OpenTask(task))
      break;
    const bool ok = task == TTask::LocateStock ? RunLocateStock(scans)
      : task == TTask::ScannerLink             ? RunScannerLink(scans)
                                               : RunProductLookup(scans);
    if (!ok || !CloseTask())
      break;
    if (ErrorReports() > 0)
      Fail(QStringLiteral("the app reported an error"));
    if (fScans >= nextSample) {
      if (!TakeSample())
        break;
      nextSample += fOptions.Every;
    }
  }
  if (fFailure.isEmpty() && (fSamples.empty() || fSamples.back().Scans != fScans))
    TakeSample();
  Settle();

  QTextStream out(stdout);
  int status = 0;
  const double seconds = static_cast<double>(fClock.elapsed()) / 1000.0;
  out << "\n"
      << fScans << " scans (" << fKeys << " Enter presses, " << fLocateBookings << " Locate Stock and "
      << fScannerBookings << " Scanner Link bookings, " << fLookups << " lookups) in "
      << QString::number(seconds, 'f', 1) << " s\n";
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->objectName() == QStringLiteral("ErrorReport")) {
      out << "error report: " << box->text() << "\n";
      status = 1;
    }
  if (!fFailure.isEmpty()) {
    out << "FAILED: " << fFailure << "\n";
    status = 1;
  }

  const auto reference =
    std::find_if(fSamples.begin(), fSamples.end(), [&](const TProcessSample &s) { return s.Scans >= fOptions.WarmUp; });
  if (reference != fSamples.end() && reference + 1 < fSamples.end()) {
    const TProcessSample &first = *reference;
    const TProcessSample &last = fSamples.back();
    const auto most = [&](auto member) {
      return (*std::max_element(
               reference, fSamples.end(),
               [&](const TProcessSample &a, const TProcessSample &b) { return a.*member < b.*member; })).*
        member;
    };
    // Least-squares slope of the resident size over the samples after the
    // warm-up: the growth per scan that a leak would show as.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto it = reference; it != fSamples.end(); ++it) {
      const double x = it->Scans, y = static_cast<double>(it->RssKiB) * 1024.0;
      n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const qint64 growth = last.RssKiB - first.RssKiB;
    // The bound holds for every sample, not only the last one: memory stays
    // within it for the whole run.
    const qint64 highest = most(&TProcessSample::RssKiB);
    // What the trend would add over a long shift of scanning.
    constexpr int kShiftScans = 50000;
    out << "after the warm-up of " << first.Scans << " scans: ";
    out << "RSS " << first.RssKiB << " KiB, at the end " << last.RssKiB << " KiB (growth " << growth << " KiB, bound "
        << fOptions.RssBoundKiB << " KiB, highest sample " << highest << " KiB); trend "
        << QString::number(slope, 'f', 0) << " bytes per scan ("
        << QString::number(slope * kShiftScans / 1024.0, 'f', 0) << " KiB over " << kShiftScans << " scans); HWM "
        << last.HwmKiB << " KiB\n";
    out << "fds " << first.Fds << " -> " << last.Fds << " (highest " << most(&TProcessSample::Fds) << "), threads "
        << first.Threads << " -> " << last.Threads << " (highest " << most(&TProcessSample::Threads) << "), widgets "
        << first.Widgets << " -> " << last.Widgets << " (highest " << most(&TProcessSample::Widgets) << ")\n";
    if (highest - first.RssKiB > fOptions.RssBoundKiB) {
      out << "FAILED: resident memory grew by " << highest - first.RssKiB << " KiB after warm-up\n";
      status = 1;
    }
    if (last.Fds > first.Fds) {
      out << "FAILED: open file descriptors grew\n";
      status = 1;
    }
    if (last.Threads > first.Threads) {
      out << "FAILED: threads grew\n";
      status = 1;
    }
    if (last.Widgets > first.Widgets) {
      out << "FAILED: widgets grew\n";
      status = 1;
    }
  } else if (fFailure.isEmpty()) {
    out << "FAILED: too few scans for two samples from the warm-up on\n";
    status = 1;
  }

  const TBookingLedger::TResult result = fLedger.Verify(fOptions.DatabasePath, &error);
  out << "bookings: " << result.Done << " reported done, " << result.Failed << " reported failed, " << result.Verified
      << " found on the server exactly once (" << result.Keys << " rows checked)\n";
  for (const QString &problem : result.Problems)
    out << "  " << problem << "\n";
  if (!result.Ok()) {
    out << "FAILED: the server's rows do not match the bookings\n";
    status = 1;
  }
  // No dead spot here: every booking must have gone through.
  if (result.Failed > 0 || result.Uncertain > 0) {
    out << "FAILED: bookings failed or ended uncertain\n";
    status = 1;
  }
  out << (status == 0 ? "PASSED" : "FAILED") << "\n";
  out.flush();
  return status;
}

int TSoakDriver::RunPaced()
{
  fClock.start();
  WaitUntil([&] { return !fWindow.Greeting() && fWindow.Layers()->IsEmpty(); }, QStringLiteral("the menu"));
  if (!OpenTask(TTask::ProductLookup)) {
    std::fprintf(stderr, "tarnscan-soak: FAILED: %s\n", qPrintable(fFailure));
    return 1;
  }
  auto *form = qobject_cast<TProductLookupForm *>(fWindow.Layers()->GetLayer());
  const auto idle = [&] {
    return ::TTask::Outstanding() == 0 && TUiQueue::Pending() == 0 && !fWindow.TypeAhead()->IsHolding() &&
      Focused(form->CodeEdit());
  };

  // The bulk products of the large seed: a different code for every scan,
  // so a code sent twice or lost shows in the log.
  QStringList typed;
  int mostKept = 0;
  const int intervalMs = std::max(1, 1000 / fOptions.Pace);
  QElapsedTimer pace;
  pace.start();
  qint64 due = 0;
  for (int n = 0; n < fOptions.Scans && fFailure.isEmpty(); ++n) {
    const QString code = QString::number(110000 + n % 10000);
    // Type on the scanner's clock, not the app's: wait for the moment, not
    // for an answer.
    while (pace.elapsed() < due)
      QTest::qWait(static_cast<int>(std::min<qint64>(due - pace.elapsed(), 10)));
    due += intervalMs;
    QTest::keyClicks(nullptr, code);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    typed << code;
    ++fScans;
    ++fKeys;
    mostKept = std::max(mostKept, fWindow.TypeAhead()->KeptKeys());
    if ((n + 1) % fOptions.Burst == 0 || n + 1 == fOptions.Scans) {
      // The end of a burst: the user waits for the last answer.
      if (!WaitUntil(idle, QStringLiteral("the answers to a burst")))
        break;
      if (form->CodeEdit()->text() != code)
        Fail(
          QStringLiteral("the code field shows %1 after the burst ending in %2").arg(form->CodeEdit()->text(), code));
      pace.restart();
      due = 0;
    }
  }
  const double seconds = static_cast<double>(fClock.elapsed()) / 1000.0;

  // What reached the server, in the order it arrived.
  QStringList sent;
  QFile log(fOptions.ServerLog);
  if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) {
    Fail(QStringLiteral("cannot read the server log %1").arg(fOptions.ServerLog));
  } else {
    static const QRegularExpression lookup(QStringLiteral("^\\S+ GET /product\\?code=([^& ]*)\\S* (\\d+)$"));
    while (!log.atEnd()) {
      const QString line = QString::fromUtf8(log.readLine()).trimmed();
      if (const QRegularExpressionMatch m = lookup.match(line); m.hasMatch())
        sent << QUrl::fromPercentEncoding(m.captured(1).toUtf8());
    }
  }
  int firstDifference = -1;
  for (qsizetype i = 0; i < std::max(sent.size(), typed.size()); ++i) {
    if (i >= sent.size() || i >= typed.size() || sent[i] != typed[i]) {
      firstDifference = static_cast<int>(i);
      break;
    }
  }
  if (fFailure.isEmpty() && firstDifference >= 0)
    Fail(QStringLiteral("the server's log differs from the typed codes at scan %1: typed %2, server saw %3")
           .arg(firstDifference + 1)
           .arg(firstDifference < typed.size() ? typed[firstDifference] : QStringLiteral("(nothing)"),
                firstDifference < sent.size() ? sent[firstDifference] : QStringLiteral("(nothing)")));
  if (fFailure.isEmpty() && ErrorReports() > 0)
    Fail(QStringLiteral("an error report was shown"));

  std::printf("paced: %d codes typed at %d a second in bursts of %d, %.1f s in all\n", static_cast<int>(typed.size()),
              fOptions.Pace, fOptions.Burst, seconds);
  std::printf("paced: %d lookups in the server's log, most key presses waiting at once: %d\n",
              static_cast<int>(sent.size()), mostKept);
  if (!fFailure.isEmpty()) {
    std::printf("paced: FAILED: %s\n", qPrintable(fFailure));
    return 1;
  }
  std::printf("paced: every code reached the server whole, in order, once\n");
  return 0;
}

// ---------------------------------------------------------------- dead spots

void TSoakDriver::UseProxy(bool noteRequests)
{
  fProxy = std::make_unique<TStallProxy>(fOptions.UpstreamPort, noteRequests);
  Config().SetServerAddress(QStringLiteral("http://127.0.0.1:%1").arg(fProxy->Port()));
  TClient::Reset();
}

QString TSoakDriver::ShownMessage(const TScanForm *form)
{
  for (const TScanForm *at = form; at && at->Layers();) {
    TScreen *top = at->Layers()->GetLayer();
    if (auto *message = qobject_cast<TMessageForm *>(top))
      return message == at->BusyForm() ? QString() : message->Message();
    at = qobject_cast<TScanForm *>(top);
  }
  return QString();
}

int TSoakDriver::RunTimeline()
{
  using TClock = std::chrono::steady_clock;
  UseProxy(true);
  WaitUntil([&] { return !fWindow.Greeting() && fWindow.Layers()->IsEmpty(); }, QStringLiteral("the menu"));
  if (!OpenTask(TTask::ProductLookup)) {
    std::fprintf(stderr, "tarnscan-soak: FAILED: %s\n", qPrintable(fFailure));
    return 1;
  }
  QPointer<TProductLookupForm> form(qobject_cast<TProductLookupForm *>(fWindow.Layers()->GetLayer()));
  QLabel *banner = fWindow.StatusBanner();
  const auto answered = [&](const QString &code) {
    return WaitUntil(
      [&] {
        return form && qobject_cast<TProductInfoForm *>(form->Layers()->GetLayer()) &&
          form->CodeEdit()->text() == code && Focused(form->CodeEdit()) && form->CodeEdit()->selectedText() == code;
      },
      QStringLiteral("the answer to %1").arg(code));
  };
  // A connection to keep alive, as on a terminal in use.
  if (!TypeInto(form->CodeEdit(), QStringLiteral("0012345001079")) || !answered(QStringLiteral("0012345001079")))
    return 1;
  Settle();

  TClock::time_point offlineAt, onlineAt;
  const QMetaObject::Connection watch =
    QObject::connect(&TConnectionState::Instance(), &TConnectionState::Changed, &fWindow,
                     [&](bool online) { (online ? onlineAt : offlineAt) = TClock::now(); });
  const auto at = [](TClock::time_point start, TClock::time_point when) {
    return std::chrono::duration<double>(when - start).count();
  };
  // Waits on the clock, not for the app: the app keeps running meanwhile.
  const auto waitUntilSecond = [&](TClock::time_point start, double seconds) {
    while (at(start, TClock::now()) < seconds)
      QTest::qWait(std::clamp(static_cast<int>((seconds - at(start, TClock::now())) * 1000), 1, 10));
  };

  const int probesBefore = TConnectionState::ProbesStarted();

  // 0 s: the server goes silent, a lookup goes out.
  const TClock::time_point start = TClock::now();
  fProxy->SetSilent(true);
  if (!TypeInto(form->CodeEdit(), QStringLiteral("4012345001075")))
    return 1;
  fOptions.TimeoutMs = 60000;
  WaitUntil([&] { return form && !ShownMessage(form).isEmpty(); }, QStringLiteral("the lookup to give up"));
  const TClock::time_point gaveUpAt = TClock::now();
  const QString gaveUp = ShownMessage(form);
  const bool bannerShown = banner->isVisible();

  // 15 s: a scan in the dead spot.
  waitUntilSecond(start, 15);
  const size_t requestsBefore = fProxy->Requests().size();
  const auto lookupsSince = [&](size_t from) {
    int count = 0;
    const std::vector<TStallProxy::TRequest> requests = fProxy->Requests();
    for (size_t i = from; i < requests.size(); ++i)
      count += requests[i].Line.startsWith("GET /product") ? 1 : 0;
    return count;
  };
  QElapsedTimer refusal;
  if (!TypeInto(form->CodeEdit(), QStringLiteral("PN101")))
    return 1;
  refusal.start();
  WaitUntil([&] { return ShownMessage(form).startsWith(QStringLiteral("No connection")); },
            QStringLiteral("the refusal"));
  const qint64 refusedNs = refusal.nsecsElapsed();
  const TClock::time_point refusedAt = TClock::now();
  const int lookupsInOutage = lookupsSince(requestsBefore);

  // 25 s: the server answers again; the terminal finds out by itself.
  waitUntilSecond(start, fOptions.TimelineSilentS);
  fProxy->SetSilent(false);
  const TClock::time_point silenceEnded = TClock::now();
  WaitUntil([&] { return !TConnectionState::IsOffline() && !banner->isVisible(); }, QStringLiteral("the banner to go"));
  const TClock::time_point bannerGoneAt = TClock::now();

  // The next scan, at once.
  const size_t beforeNext = fProxy->Requests().size();
  if (!TypeInto(form->CodeEdit(), QStringLiteral("0034567003594")) || !answered(QStringLiteral("0034567003594")))
    return 1;
  const TClock::time_point nextAnsweredAt = TClock::now();
  QObject::disconnect(watch);
  Settle();

  std::vector<TStallProxy::TRequest> requests = fProxy->Requests();
  double nextSentAt = -1;
  for (size_t i = beforeNext; i < requests.size(); ++i)
    if (requests[i].Line.startsWith("GET /product")) {
      nextSentAt = at(start, requests[i].Time);
      break;
    }
  QStringList probes;
  int probeCount = 0;
  for (const TStallProxy::TRequest &request : requests)
    if (request.Line == "GET /api/system" && request.Time > start && request.Time <= bannerGoneAt) {
      ++probeCount;
      probes << QStringLiteral("%1 s (%2)")
                  .arg(at(start, request.Time), 0, 'f', 2)
                  .arg(request.Silent ? QStringLiteral("no answer") : QStringLiteral("answered"));
    }

  QTextStream out(stdout);
  out << "outage timeline: the server silent from 0 s to " << fOptions.TimelineSilentS
      << " s, the program's own limits\n";
  out << QStringLiteral("  %1 s  lookup gave up: \"%2\"\n").arg(at(start, gaveUpAt), 5, 'f', 2).arg(gaveUp);
  out << QStringLiteral("  %1 s  offline, banner %2\n")
           .arg(at(start, offlineAt), 5, 'f', 2)
           .arg(bannerShown ? QStringLiteral("shown") : QStringLiteral("NOT shown"));
  out << QStringLiteral("  %1 s  scan refused %2 ms after its Enter; lookups that reached the server: %3\n")
           .arg(at(start, refusedAt), 5, 'f', 2)
           .arg(static_cast<double>(refusedNs) / 1e6, 0, 'f', 1)
           .arg(lookupsInOutage);
  out << QStringLiteral("  %1 s  the server answers again\n").arg(at(start, silenceEnded), 5, 'f', 2);
  out << QStringLiteral("  probes (%1 after the outage began): %2\n")
           .arg(TConnectionState::ProbesStarted() - probesBefore)
           .arg(probes.join(QStringLiteral(", ")));
  out << QStringLiteral("  %1 s  online, banner gone\n").arg(at(start, onlineAt), 5, 'f', 2);
  out << QStringLiteral("  %1 s  next scan reached the server (%2 ms after the banner went), answered at %3 s\n")
           .arg(nextSentAt, 5, 'f', 2)
           .arg((nextSentAt - at(start, bannerGoneAt)) * 1000, 0, 'f', 0)
           .arg(at(start, nextAnsweredAt), 0, 'f', 2);
  out.flush();
  const bool ok = fFailure.isEmpty() && bannerShown && lookupsInOutage == 0 && probeCount >= 1 && nextSentAt > 0 &&
    ErrorReports() == 0;
  if (!fFailure.isEmpty())
    out << "FAILED: " << fFailure << "\n";
  out << (ok ? "PASSED" : "FAILED") << "\n";
  return ok ? 0 : 1;
}

bool TSoakDriver::Recover(TTask task, qint32 plu)
{
  ++fDisturbances;
  if (!Settle())
    return false;
  const double disturbedAt = static_cast<double>(fClock.elapsed()) / 1000.0;
  const QString shown = ShownMessage(qobject_cast<TScanForm *>(fWindow.Layers()->GetLayer()));
  QString tried = QStringLiteral("nothing tried (back online)");
  // While still offline: one more scan or Enter, which must be refused at
  // once (a quantity card books its field's quantity, a code field looks up
  // the next product).
  if (TConnectionState::IsOffline()) {
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    TScanForm *form = qobject_cast<TScanForm *>(fWindow.Layers()->GetLayer());
    tried = QStringLiteral("nothing tried (focus on %1)")
              .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"));
    if (field && form && field->isEnabled() && !field->isReadOnly() &&
        (field->text().isEmpty() || field->selectedText() == field->text())) {
      const bool quantity = field->objectName() == QStringLiteral("QuantityEdit");
      constexpr qint64 kRefusedQuantity = 7;
      const int startedBefore = fStarted;
      if (TypeInto(field,
                   quantity ? QString::number(kRefusedQuantity)
                            : Barcode(task == TTask::LocateStock ? NextLocatePlu() : NextScannerPlu()))) {
        WaitUntil(
          [&] {
            return ShownMessage(form).startsWith(QStringLiteral("No connection")) || !TConnectionState::IsOffline();
          },
          QStringLiteral("the refusal"));
        tried = QStringLiteral("%1 in %2: %3")
                  .arg(quantity ? QStringLiteral("a quantity") : QStringLiteral("a scan"), field->objectName(),
                       ShownMessage(form).startsWith(QStringLiteral("No connection")) ? QStringLiteral("refused")
                                                                                      : QStringLiteral("back online"));
        if (ShownMessage(form).startsWith(QStringLiteral("No connection"))) {
          ++fRefusals;
          // Refused, and no booking started: the server must never see it.
          if (quantity && fStarted == startedBefore) {
            ++fRefusedBookings;
            if (task == TTask::LocateStock)
              fLedger.AddStockLocation(LocationOf(plu), plu, kRefusedQuantity * kScale,
                                       TBookingLedger::TOutcome::NotDone);
            else
              fLedger.AddScannerItem(plu, kRefusedQuantity * kScale, TBookingLedger::TOutcome::NotDone);
          }
        }
      }
    }
  }
  std::printf("  %7.1f s  dead spot: \"%s\"; %s\n", disturbedAt, qPrintable(shown.left(60)), qPrintable(tried));
  std::fflush(stdout);
  const int timeout = fOptions.TimeoutMs;
  fOptions.TimeoutMs = 120000;
  const bool back = WaitUntil([] { return !TConnectionState::IsOffline(); }, QStringLiteral("the connection"));
  fOptions.TimeoutMs = timeout;
  return back && Settle() && CloseTask() && OpenTask(task);
}

bool TSoakDriver::OutageBooking(TTask task, int booking)
{
  const bool locate = task == TTask::LocateStock;
  TScanForm *form = qobject_cast<TScanForm *>(fWindow.Layers()->GetLayer());
  QLineEdit *codeEdit =
    locate ? qobject_cast<TLocateStockForm *>(form)->CodeEdit() : qobject_cast<TScannerLinkForm *>(form)->CodeEdit();
  const auto disturbed = [&] { return TConnectionState::IsOffline() || !ShownMessage(form).isEmpty(); };
  const qint32 plu = locate ? NextLocatePlu() : NextScannerPlu();
  if (!TypeInto(codeEdit, Barcode(plu)))
    return false;
  ++fScans;

  QLineEdit *quantityEdit = nullptr;
  QPointer<TScanForm> card;
  if (locate) {
    QPointer<TLocateStockItemForm> location;
    if (!WaitUntil(
          [&] {
            location = Top<TLocateStockItemForm>(form);
            return disturbed() || (location && Focused(location->LocationEdit()));
          },
          QStringLiteral("the location card of %1").arg(plu)))
      return false;
    if (disturbed())
      return Recover(task, plu);
    if (!TypeInto(location->LocationEdit(), LocationOf(plu)))
      return false;
    QPointer<TLocateStockItemQtyForm> qty;
    if (!WaitUntil(
          [&] {
            qty = location ? Top<TLocateStockItemQtyForm>(location) : nullptr;
            return disturbed() || (qty && Focused(qty->QuantityEdit()));
          },
          QStringLiteral("the quantity card of %1").arg(plu)))
      return false;
    if (disturbed())
      return Recover(task, plu);
    card = qty.data();
    quantityEdit = qty->QuantityEdit();
  } else {
    QPointer<TScannerLinkItemForm> item;
    if (!WaitUntil(
          [&] {
            item = Top<TScannerLinkItemForm>(form);
            return disturbed() || (item && item->PLUCode() == plu && Focused(item->QuantityEdit()));
          },
          QStringLiteral("the item card of %1").arg(plu)))
      return false;
    if (disturbed())
      return Recover(task, plu);
    card = item.data();
    quantityEdit = item->QuantityEdit();
  }
  if (!TypeInto(quantityEdit, QString::number(2 + booking % 9)))
    return false;
  if (!WaitUntil(
        [&] { return disturbed() || (form->Layers()->IsEmpty() && codeEdit->text().isEmpty() && Focused(codeEdit)); },
        QStringLiteral("the booking of %1").arg(plu)))
    return false;
  if (disturbed())
    return Recover(task, plu);
  return true;
}

int TSoakDriver::RunOutages()
{
  fClock.start();
  UseProxy(false);
  const QString userCode = Config().UserCode();
  QString error;
  if (!fLedger.ReadBaseline(fOptions.DatabasePath, userCode, &error)) {
    std::fprintf(stderr, "tarnscan-soak: %s\n", qPrintable(error));
    return 1;
  }
  // Every key the run can book has its record from the start, so that the
  // ledger does not grow with the bookings.
  for (qint32 plu = kFirstPlu; plu < kFirstPlu + kHalf; ++plu) {
    fLedger.ExpectStockLocation(LocationOf(plu), plu);
    fLedger.ExpectScannerItem(plu + kHalf);
  }
  // Every booking the app starts, as its shift log tells it: held while
  // pending, into the ledger once its outcome arrives (the driver keeps no
  // record longer than the app does, so memory shows the app's own).
  std::map<TBookingOutcome, int> outcomes;
  QObject::connect(&TShiftLog::Instance(), &TShiftLog::Changed, &fWindow,
                   [this, &outcomes](const std::shared_ptr<const TBookingRecord> &record) {
                     const TBookingOutcome outcome = record->Outcome();
                     if (outcome == TBookingOutcome::Pending) {
                       ++fStarted;
                       fPending.emplace(record.get(), record);
                       return;
                     }
                     if (fPending.erase(record.get()) == 0)
                       return;  // reported before: its first outcome counts
                     ++outcomes[outcome];
                     const TBookingLedger::TOutcome kind = outcome == TBookingOutcome::Booked
                       ? TBookingLedger::TOutcome::Done
                       : outcome == TBookingOutcome::Uncertain ? TBookingLedger::TOutcome::Uncertain
                                                               : TBookingLedger::TOutcome::NotDone;
                     const TBookingRecord::TFigures figures = record->Figures();
                     if (const auto *stock = std::get_if<TBookingRecord::TStockLocation>(&figures))
                       fLedger.AddStockLocation(stock->Location, stock->PLUCode, stock->Quantity.Scaled(), kind);
                     else if (const auto *item = std::get_if<TBookingRecord::TScannerList>(&figures))
                       fLedger.AddScannerItem(item->PLUCode, item->Quantity.Scaled(), kind);
                   });
  // A dead spot of OutageS seconds in every minute, from its second 30 on:
  // in even minutes at that second, whatever is on its way; in odd ones
  // from the next booking request on, so that its answer is lost (the
  // booking reaches the server, the app cannot know).
  int clockOutages = 0;
  int bookingOutages = 0;
  qint64 startedMinute = -1;
  qint64 silentSinceMs = -1;
  QTimer outage;
  outage.setInterval(100);
  QObject::connect(&outage, &QTimer::timeout, &fWindow, [&] {
    const qint64 now = fClock.elapsed();
    const qint64 minute = now / 60000;
    if (silentSinceMs >= 0) {
      if (now - silentSinceMs >= static_cast<qint64>(fOptions.OutageS) * 1000) {
        fProxy->SetSilent(false);
        silentSinceMs = -1;
      }
      return;
    }
    if (fProxy->Silent()) {  // an armed dead spot has begun
      silentSinceMs = now;
      ++bookingOutages;
      return;
    }
    if (fProxy->Armed() && minute != startedMinute) {  // no booking came that minute
      fProxy->SetSilent(false);
      return;
    }
    if (minute != startedMinute && now % 60000 >= 30000) {
      startedMinute = minute;
      if (minute % 2 == 0) {
        fProxy->SetSilent(true);
        silentSinceMs = now;
        ++clockOutages;
      } else {
        fProxy->SilenceFromNext("PUT ");
      }
    }
  });
  outage.start();

  WaitUntil([&] { return !fWindow.Greeting() && fWindow.Layers()->IsEmpty(); }, QStringLiteral("the menu"));
  Settle();
  malloc_trim(0);
  const TProcessSample first = TProcessSample::Take();
  TProcessSample warm;
  const qint64 endMs = static_cast<qint64>(fOptions.OutageMinutes) * 60000;
  int booking = 0;
  for (int block = 0; fFailure.isEmpty() && fClock.elapsed() < endMs; ++block) {
    const TTask task = block % 2 == 0 ? TTask::LocateStock : TTask::ScannerLink;
    if (!OpenTask(task))
      break;
    bool ok = true;
    for (int n = 0; n < fOptions.BlockScans && ok && fClock.elapsed() < endMs; ++n)
      ok = OutageBooking(task, booking++);
    if (!ok || !CloseTask())
      break;
    // Warmed up: both tasks run many times, before the first dead spot.
    if (warm.RssKiB == 0 && fClock.elapsed() >= 25000 && Settle()) {
      malloc_trim(0);
      warm = TProcessSample::Take();
      warm.Bookings = fStarted;
    }
  }
  outage.stop();
  fProxy->SetSilent(false);
  fOptions.TimeoutMs = 120000;
  WaitUntil([] { return !TConnectionState::IsOffline(); }, QStringLiteral("the connection at the end"));
  Settle();
  malloc_trim(0);
  const TProcessSample last = TProcessSample::Take();
  const int pending = static_cast<int>(fPending.size());

  QTextStream out(stdout);
  const TBookingLedger::TResult result = fLedger.Verify(fOptions.DatabasePath, &error);
  out << "outages: " << clockOutages + bookingOutages << " of " << fOptions.OutageS << " s (" << clockOutages
      << " at a set second, " << bookingOutages << " from a booking request on) in "
      << QString::number(static_cast<double>(fClock.elapsed()) / 60000.0, 'f', 1) << " minutes; " << fScans
      << " product scans\n";
  out << "bookings tried: " << fStarted + fRefusedBookings << " (" << fStarted << " started, " << fRefusedBookings
      << " quantities refused at once while offline)\n";
  out << "bookings: " << outcomes[TBookingOutcome::Booked] << " done, " << outcomes[TBookingOutcome::NotSent]
      << " not sent, " << outcomes[TBookingOutcome::Refused] << " refused by the server, "
      << outcomes[TBookingOutcome::Uncertain] << " uncertain, " << pending << " without an outcome\n";
  out << "dead spots in the way of " << fDisturbances << " bookings; " << fRefusals
      << " scans or Enters refused at once while offline\n";
  out << "server: " << result.Verified << " of " << result.Done << " done bookings found exactly once; "
      << result.Failed << " not done, none of them there unless listed below; " << result.UncertainFound << " of "
      << result.Uncertain << " uncertain ones there (once each); mismatching rows: " << result.Problems.size() << "\n";
  out << "memory: RSS " << first.RssKiB << " KiB at the start, " << warm.RssKiB << " KiB after " << warm.Bookings
      << " bookings (warmed up), " << last.RssKiB << " KiB at the end (peak " << last.HwmKiB << " KiB); fds "
      << first.Fds << " -> " << last.Fds << ", threads " << first.Threads << " -> " << last.Threads << ", widgets "
      << first.Widgets << " -> " << last.Widgets << "\n";
  for (const QString &problem : result.Problems)
    out << "  " << problem << "\n";
  int status = 0;
  if (!fFailure.isEmpty()) {
    out << "FAILED: " << fFailure << "\n";
    status = 1;
  }
  if (!result.Ok() || pending > 0 || ErrorReports() > 0) {
    out << "FAILED: the server's rows do not match the outcomes the app reported\n";
    status = 1;
  }
  out << (status == 0 ? "PASSED" : "FAILED") << "\n";
  out.flush();
  return status;
}
