// The screen stack, the delayed steps and the general error report.
#include "events/uiqueue.h"
#include "base/errorreport.h"
#include "guitestmain.h"
#include "shell/delayed.h"
#include "shell/errorreport.h"
#include "shell/layers.h"
#include "shell/screen.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A screen with a "BodyLayout" content (or, for the failure cases, a child of
// some other name or depth).
class TTestScreen : public TScreen
{
public:
  explicit TTestScreen(QWidget *owner, const QString &caption = {},
                       const QString &childName = QStringLiteral("BodyLayout"), bool nested = false)
    : TScreen(owner)
  {
    setWindowTitle(caption);
    QWidget *parent = this;
    if (nested)
      parent = new QWidget(this);
    Content = new QWidget(parent);
    Content->setObjectName(childName);
    Edit = new QLineEdit(Content);
  }
  QPointer<QWidget> Content;
  QLineEdit *Edit = nullptr;
};

}  // namespace

class TLayersTest : public QObject
{
  Q_OBJECT

private:
  std::unique_ptr<QWidget> fWindow;
  QWidget *fContainer = nullptr;
  std::unique_ptr<TLayers> fLayers;
  int fChanges = 0;

  bool Visible(QWidget *w) const { return w && w->isVisibleTo(fWindow.get()); }

private slots:
  void init()
  {
    fWindow = std::make_unique<QWidget>();
    fWindow->resize(360, 400);
    fContainer = new QWidget(fWindow.get());
    auto *layout = new QVBoxLayout(fWindow.get());
    layout->addWidget(fContainer);
    fLayers = std::make_unique<TLayers>(fContainer);
    fChanges = 0;
    fLayers->OnChange([this](TLayers *sender) {
      QCOMPARE(sender, fLayers.get());
      ++fChanges;
    });
    fWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
  }

  void cleanup()
  {
    fLayers.reset();
    fWindow.reset();
    TUiQueue::Drain();
  }

  void pushTwoThenRemoveTop()
  {
    auto *a = fLayers->Add(new TTestScreen(fWindow.get(), QStringLiteral("A")));
    auto *b = fLayers->Add(new TTestScreen(fWindow.get(), QStringLiteral("B")));
    QCOMPARE(fChanges, 2);
    QCOMPARE(a->Content->parentWidget(), fContainer);
    QVERIFY(!Visible(a->Content));
    QVERIFY(Visible(b->Content));
    QVERIFY(!a->isVisible());  // the screen itself is never shown
    QCOMPARE(fLayers->GetLayer(), b);

    fLayers->Remove(b);
    QCOMPARE(fChanges, 3);
    QVERIFY(Visible(a->Content));
    QCOMPARE(fLayers->GetLayer(), a);
    QVERIFY(!fLayers->Contains(b));
    QVERIFY(fLayers->Contains(a));
  }

  void removeBelowKeepsTop()
  {
    auto *a = fLayers->Add(new TTestScreen(fWindow.get()));
    auto *b = fLayers->Add(new TTestScreen(fWindow.get()));
    fLayers->Remove(a);
    QCOMPARE(fChanges, 3);
    QCOMPARE(fLayers->GetLayer(), b);
    QVERIFY(Visible(b->Content));
    QCOMPARE(fLayers->Count(), 1);
  }

  void removeUnknownChangesNothing()
  {
    auto *a = fLayers->Add(new TTestScreen(fWindow.get()));
    TTestScreen stranger(fWindow.get());
    fLayers->Remove(&stranger);
    fLayers->Remove(nullptr);
    QCOMPARE(fChanges, 1);
    QCOMPARE(fLayers->GetLayer(), a);
    QCOMPARE(TUiQueue::Pending(), 0);  // nothing released
  }

  void emptyStack()
  {
    QVERIFY(fLayers->IsEmpty());
    QCOMPARE(fLayers->GetLayer(), nullptr);
    QVERIFY(!fLayers->Contains(nullptr));
    fLayers->RemoveAll();
    QCOMPARE(fChanges, 1);
  }

  void removeAllReleasesEveryScreenAfterTheHandler()
  {
    QPointer<TTestScreen> a = fLayers->Add(new TTestScreen(fWindow.get()));
    QPointer<TTestScreen> b = fLayers->Add(new TTestScreen(fWindow.get()));
    QPointer<QWidget> contentA = a->Content;
    fLayers->RemoveAll();
    QCOMPARE(fChanges, 3);
    QVERIFY(fLayers->IsEmpty());
    QVERIFY(a && b);  // released only after the current handler
    TUiQueue::Drain();
    QVERIFY(!a && !b);
    QVERIFY(!contentA);  // the content went with its screen
    QVERIFY(fContainer->findChildren<QWidget *>(QStringLiteral("BodyLayout")).isEmpty());
  }

  void screenRemovesItselfFromItsOwnHandler()
  {
    auto *screen = fLayers->Add(new TTestScreen(fWindow.get()));
    QPointer<TTestScreen> alive = screen;
    auto *button = new QPushButton(QStringLiteral("Done"), screen->Content);
    bool touchedAfterRemove = false;
    connect(button, &QPushButton::clicked, screen, [this, screen, &touchedAfterRemove] {
      fLayers->Remove(screen);
      touchedAfterRemove = screen->Caption().isEmpty();  // still alive here
    });
    button->show();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(touchedAfterRemove);
    QVERIFY(alive);
    TUiQueue::Drain();
    QVERIFY(!alive);
  }

  void closingAScreenPopsIt()
  {
    auto *a = fLayers->Add(new TTestScreen(fWindow.get()));
    QPointer<TTestScreen> b = fLayers->Add(new TTestScreen(fWindow.get()));
    QVERIFY(b->close());
    QCOMPARE(fChanges, 3);
    QCOMPARE(fLayers->GetLayer(), a);
    QVERIFY(Visible(a->Content));
    TUiQueue::Drain();
    QVERIFY(!b);
  }

  void addWithoutBodyLayout_data()
  {
    QTest::addColumn<QString>("childName");
    QTest::addColumn<bool>("nested");
    QTest::newRow("no such child") << QStringLiteral("Panel") << false;
    QTest::newRow("other case") << QStringLiteral("bodylayout") << false;
    QTest::newRow("grandchild") << QStringLiteral("BodyLayout") << true;
  }

  void addWithoutBodyLayout()
  {
    QFETCH(QString, childName);
    QFETCH(bool, nested);
    auto *a = fLayers->Add(new TTestScreen(fWindow.get()));
    auto *bad = new TTestScreen(fWindow.get(), {}, childName, nested);
    try {
      fLayers->Add(bad);
      QFAIL("Add accepted a screen without BodyLayout");
    } catch (const ELayersError &e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unable to find BodyLayout"));
    }
    QVERIFY(!fLayers->Contains(bad));
    QCOMPARE(fLayers->GetLayer(), a);
    QCOMPARE(fChanges, 1);
    QVERIFY(Visible(a->Content));  // the previous top is shown again
    bad->close();                  // no close handler was set: the stack is untouched
    QCOMPARE(fLayers->Count(), 1);
    QCOMPARE(fChanges, 1);
    delete bad;
  }

  void screenDeletedDirectlyTakesItsContent()
  {
    auto *a = fLayers->Add(new TTestScreen(fWindow.get()));
    auto *b = fLayers->Add(new TTestScreen(fWindow.get()));
    QPointer<QWidget> content = b->Content;
    delete b;  // e.g. with its owner
    QVERIFY(!content);
    QCOMPARE(fLayers->GetLayer(), a);
    QVERIFY(!fLayers->Contains(b));
    fLayers->Remove(a);
    QCOMPARE(fLayers->Count(), 0);
  }

  void releaseOfAGoneScreenDoesNothing()
  {
    auto *owner = new QWidget(fWindow.get());
    QPointer<TTestScreen> a = fLayers->Add(new TTestScreen(owner));
    fLayers->Remove(a);
    delete owner;  // the owner goes before the release step runs
    QVERIFY(!a);
    TUiQueue::Drain();  // must not touch the freed screen
  }

  void closeAfterTheStackIsGone()
  {
    auto *a = fLayers->Add(new TTestScreen(fWindow.get()));
    fLayers.reset();
    QVERIFY(a->close());  // no call into the freed stack
    delete a;
  }

  void delayedSetFocus()
  {
    auto *a = fLayers->Add(new TTestScreen(fWindow.get()));
    fWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
    DelayedSetFocus(a->Edit);
    QVERIFY(!a->Edit->hasFocus());  // not before the current handler returns
    TUiQueue::Drain();
    QVERIFY(a->Edit->hasFocus());

    // Asked again while it has the focus: the text is selected, so the next
    // scan replaces it instead of being appended.
    QTest::keyClicks(a->Edit, QStringLiteral("A01"));
    QVERIFY(!a->Edit->hasSelectedText());
    DelayedSetFocus(a->Edit);
    TUiQueue::Drain();
    QCOMPARE(a->Edit->selectedText(), QStringLiteral("A01"));

    auto *gone = new QLineEdit(fContainer);
    DelayedSetFocus(gone);
    delete gone;
    TUiQueue::Drain();  // target gone: nothing happens
    QVERIFY(a->Edit->hasFocus());
  }

  // A field that cannot take the focus when the request runs (disabled while
  // busy, hidden under an overlay) takes it once it is usable again, unless a
  // newer request or the user chose another field meanwhile.
  void delayedSetFocusOnAFieldNotUsableYet_data()
  {
    QTest::addColumn<bool>("hidden");        // else disabled
    QTest::addColumn<QString>("meanwhile");  // "", "newer request", "user"
    QTest::addColumn<bool>("takesFocus");
    QTest::newRow("disabled") << false << QString() << true;
    QTest::newRow("hidden") << true << QString() << true;
    QTest::newRow("disabled, newer request for another field") << false << QStringLiteral("newer request") << false;
    QTest::newRow("hidden, user chose another field") << true << QStringLiteral("user") << false;
  }

  void delayedSetFocusOnAFieldNotUsableYet()
  {
    QFETCH(bool, hidden);
    QFETCH(QString, meanwhile);
    QFETCH(bool, takesFocus);

    auto *a = fLayers->Add(new TTestScreen(fWindow.get()));
    auto *other = new QLineEdit(a->Content);
    other->show();
    fWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
    other->setFocus();
    if (hidden)
      a->Edit->hide();
    else
      a->Edit->setEnabled(false);

    DelayedSetFocus(a->Edit);
    TUiQueue::Drain();
    QVERIFY(other->hasFocus());  // not usable: nothing yet

    if (meanwhile == QStringLiteral("newer request")) {
      DelayedSetFocus(other);
    } else if (meanwhile == QStringLiteral("user")) {
      other->clearFocus();  // then a touch on the other field gives it the focus
      QTest::mouseClick(other, Qt::LeftButton);
      QVERIFY(other->hasFocus());
    }
    TUiQueue::Drain();

    if (hidden)
      a->Edit->show();
    else
      a->Edit->setEnabled(true);
    TUiQueue::Drain();
    QCOMPARE(a->Edit->hasFocus(), takesFocus);
    QCOMPARE(other->hasFocus(), !takesFocus);
  }

  void delayedRelease()
  {
    QPointer<QObject> object = new QObject();
    DelayedReleaseComponent(object);
    QVERIFY(object);
    TUiQueue::Drain();
    QVERIFY(!object);
    DelayedReleaseComponent(nullptr);
    TUiQueue::Drain();
  }

  void errorReportShowsABoxAndTheProgramGoesOn()
  {
    InstallErrorReport();
    bool laterStepRan = false;
    TUiQueue::Post([] { throw std::runtime_error("Disk on fire"); });
    TUiQueue::Post([&laterStepRan] { laterStepRan = true; });
    TUiQueue::Drain();
    QVERIFY(laterStepRan);
    QMessageBox *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *b = qobject_cast<QMessageBox *>(w); b && b->objectName() == QStringLiteral("ErrorReport"))
        box = b;
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Disk on fire"));
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    box->close();  // deletes itself
    TErrorReport::Set(nullptr);
  }
};

TARNSCAN_GUI_TEST_MAIN(TLayersTest)
#include "tst_layers.moc"
