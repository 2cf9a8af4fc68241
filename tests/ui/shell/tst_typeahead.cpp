// Keys typed while the terminal cannot take them: kept in order and typed
// into the field that next can, one scan at a time.
#include "events/task.h"
#include "events/uiqueue.h"
#include "guitestmain.h"
#include "shell/typeahead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A scan as the window system delivers it: to the focused widget.
void Scan(const QString &text)
{
  QTest::keyClicks(nullptr, text);
  QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
}

}  // namespace

class TTypeAheadTest : public QObject
{
  Q_OBJECT

private:
  std::unique_ptr<QWidget> fWindow;
  QWidget *fTask = nullptr;
  QLineEdit *fField = nullptr;
  QPushButton *fButton = nullptr;
  QWidget *fQuestion = nullptr;
  QLineEdit *fOutside = nullptr;
  std::unique_ptr<TTypeAhead> fTypeAhead;
  QStringList fSubmitted;

protected:
  // Enter submits the field the way a scan screen does: a queued step takes
  // its text and clears it (keys typed into it before that step would be
  // lost or glued to the code).
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (watched == fField && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return) {
      TUiQueue::Post([this, field = QPointer<QLineEdit>(fField)] {
        if (!field)
          return;
        fSubmitted << field->text();
        field->clear();
      });
    }
    return false;
  }

private slots:
  void init()
  {
    fWindow = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(fWindow.get());
    fTask = new QWidget(fWindow.get());
    auto *taskLayout = new QVBoxLayout(fTask);
    fField = new QLineEdit(fTask);
    fButton = new QPushButton(u"Button"_s, fTask);
    fQuestion = new QWidget(fTask);
    taskLayout->addWidget(fField);
    taskLayout->addWidget(fButton);
    taskLayout->addWidget(fQuestion);
    fOutside = new QLineEdit(fWindow.get());
    layout->addWidget(fTask);
    layout->addWidget(fOutside);
    fField->installEventFilter(this);
    fQuestion->hide();
    TTypeAhead::HoldWhileVisible(fQuestion);

    fTypeAhead = std::make_unique<TTypeAhead>();
    fTypeAhead->SetScope(fTask);
    fWindow->show();
    fWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
    fField->setFocus();
    TUiQueue::Drain();
    fSubmitted.clear();
  }

  void cleanup()
  {
    fTypeAhead.reset();
    fWindow.reset();
    TUiQueue::Drain();
  }

  // A ready field gets its keys at once, with no detour.
  void readyFieldTypesAtOnce()
  {
    QTest::keyClicks(nullptr, u"AB12"_s);
    QCOMPARE(fField->text(), u"AB12"_s);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    QTRY_COMPARE(fSubmitted, QStringList{u"AB12"_s});
  }

  // Keys typed after an Enter wait until what it submitted has been handled,
  // also when the Enter's press came from the kept keys and its release
  // live.
  void enterHoldsTheNextScan()
  {
    fField->setEnabled(false);
    QTest::keyClicks(nullptr, u"12"_s);
    QTest::keyPress(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    fField->setEnabled(true);
    fField->setFocus();
    QTRY_COMPARE(fField->text(), u"12"_s);
    QTRY_COMPARE(fTypeAhead->KeptKeys(), 0);

    QTest::keyRelease(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    Scan(u"34"_s);  // before the submission of "12" has run
    QTRY_COMPARE(fSubmitted, (QStringList{u"12"_s, u"34"_s}));
  }

  // Each reason to wait keeps two scans whole and in order until it ends.
  void keptUntilReady_data()
  {
    QTest::addColumn<QString>("reason");
    QTest::newRow("field disabled") << u"disabled"_s;
    QTest::newRow("field read-only") << u"readonly"_s;
    QTest::newRow("focus on a button") << u"button"_s;
    QTest::newRow("focus outside the task") << u"outside"_s;
    QTest::newRow("question shown") << u"question"_s;
    QTest::newRow("server task running") << u"task"_s;
  }

  void keptUntilReady()
  {
    QFETCH(QString, reason);
    QSemaphore release;
    if (reason == u"disabled"_s)
      fField->setEnabled(false);
    else if (reason == u"readonly"_s)
      fField->setReadOnly(true);
    else if (reason == u"button"_s)
      fButton->setFocus();
    else if (reason == u"outside"_s)
      fOutside->setFocus();
    else if (reason == u"question"_s)
      fQuestion->show();
    else if (reason == u"task"_s)
      TTask::RunServerTask(nullptr, [&release] { release.acquire(); });

    Scan(u"0012345001079"_s);
    Scan(u"0034567003594"_s);
    QTest::qWait(50);
    QVERIFY(fSubmitted.isEmpty());
    QCOMPARE(fField->text(), QString());
    QCOMPARE(fOutside->text(), QString());
    QCOMPARE(fTypeAhead->KeptKeys(), 28);

    if (reason == u"disabled"_s)
      fField->setEnabled(true);
    else if (reason == u"readonly"_s)
      fField->setReadOnly(false);
    else if (reason == u"question"_s)
      fQuestion->hide();
    else if (reason == u"task"_s)
      release.release();
    fField->setFocus();

    QTRY_COMPARE(fSubmitted, (QStringList{u"0012345001079"_s, u"0034567003594"_s}));
    QTRY_VERIFY(!fTypeAhead->IsHolding());
    QCOMPARE(fTypeAhead->KeptKeys(), 0);
  }

  // A new scope (the task closed or another opened) drops what was kept.
  void scopeChangeDropsKeys()
  {
    fField->setEnabled(false);
    Scan(u"1234"_s);
    QCOMPARE(fTypeAhead->KeptKeys(), 5);
    fTypeAhead->SetScope(nullptr);
    fTypeAhead->SetScope(fTask);
    fField->setEnabled(true);
    fField->setFocus();
    QTest::qWait(50);
    QVERIFY(fSubmitted.isEmpty());
    QCOMPARE(fField->text(), QString());
  }

  // Dropping what is kept (the request it waited for found no connection)
  // counts the scans, the unfinished one too, and drops that one whole: the
  // rest of it, still to come, never reaches a field, and the next scan
  // arrives as it was typed.
  void dropKeptDropsWholeScans()
  {
    fField->setEnabled(false);
    Scan(u"111"_s);
    Scan(u"222"_s);
    QTest::keyClicks(nullptr, u"33"_s);  // a scan still arriving
    QCOMPARE(fTypeAhead->DropKept(), 3);
    QCOMPARE(fTypeAhead->KeptKeys(), 0);
    Scan(u"3"_s);  // its rest
    fField->setEnabled(true);
    fField->setFocus();
    Scan(u"444"_s);
    QTRY_COMPARE(fSubmitted, QStringList{u"444"_s});
    QCOMPARE(fTypeAhead->DropKept(), 0);
  }

  // A scan started before the terminal stopped taking keys keeps its order:
  // the keys typed live stay in the field, the rest follows them.
  void scanSplitByBusyStaysWhole()
  {
    QTest::keyClicks(nullptr, u"00123"_s);
    fField->setEnabled(false);
    QTest::keyClicks(nullptr, u"45001079"_s);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    QCOMPARE(fField->text(), u"00123"_s);
    fField->setEnabled(true);
    fField->setFocus();
    QTRY_COMPARE(fSubmitted, QStringList{u"0012345001079"_s});
  }
};

TARNSCAN_GUI_TEST_MAIN(TTypeAheadTest)
#include "tst_typeahead.moc"
