// The settings screen: filled from the settings, applied when it goes or its
// window closes (saved to the file and the Secret Service, server client
// dropped), the password kept only for its own server, and a Max Quantity
// that is not a whole number reported with nothing applied.
#include "devserverprocess.h"
#include "base/errorreport.h"
#include "guitestmain.h"
#include "ptypair.h"
#include "recordingserver.h"
#include "scannerinput.h"
#include "xserver.h"

#include "events/client.h"
#include "events/uiqueue.h"
#include "settings/config.h"
#include "settings/configurationform.h"
#include "settings/passwordstore.h"
#include "shell/errorreport.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "shell/serialscanner.h"
#include "mainwindow/mainform.h"
#include "web/iwebmobileclient.h"
#include "web/webmobileclient.h"
#include "web/webproduct.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

class TConfigurationFormTest : public QObject
{
  Q_OBJECT

private:
  QTemporaryDir fFolder;
  QTemporaryDir fSounds;  // the main window's sound files
  std::unique_ptr<QWidget> fWindow;
  std::unique_ptr<TLayers> fLayers;
  QPointer<TConfigurationForm> fForm;
  QStringList fReports;
  int fClients = 0;

  static bool HaveSecretService() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

  QString FilePath() const { return fFolder.filePath(u"config/Tarnscan.config"_s); }

  void Open()
  {
    fForm = fLayers->Add(new TConfigurationForm(fWindow.get()));
    TUiQueue::Drain();
  }

  void Close()
  {
    fLayers->RemoveAll();
    TUiQueue::Drain();
    QVERIFY(fForm.isNull());
  }

  static void Type(QLineEdit *edit, const QString &text)
  {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  // An entry whose keys sit where `us` is on the US keyboard, and whose
  // texts are what a terminal layout made of them (`arrived`, a character a
  // key).
  static TEntry UsEntry(const QString &us, const QString &arrived, TEntryKind kind, bool capsLock = false)
  {
    TEntry entry{arrived, kind, TEntryEnd::Enter, {}};
    for (qsizetype i = 0; i < us.size(); ++i) {
      const std::optional<TXServer::TUsKey> key = TXServer::UsKey(us[i]);
      if (!key)
        qFatal("no US key for %s", qPrintable(us.mid(i, 1)));
      Qt::KeyboardModifiers modifiers;
      if (key->Shift)
        modifiers |= Qt::ShiftModifier;
      if (key->Control)
        modifiers |= Qt::ControlModifier;
      entry.Keys << TEntryKey{key->Code, modifiers, capsLock, arrived.mid(i, 1)};
    }
    return entry;
  }

  // A key press and release with an X time stamp, as the xcb platform sends
  // them.
  static void TimedKey(QWidget *widget, int key, const QString &text, quint64 time)
  {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    press.setTimestamp(time);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    release.setTimestamp(time + 1);
    QApplication::sendEvent(widget, &release);
  }

  // One request through the runner; returns the server's request count.
  static void Request()
  {
    TClient::Execute([](IWebMobileClient &client) { (void)client.GetProduct(u"A1"_s); });
  }

private slots:
  void initTestCase()
  {
    TBeeper::SetSoundFolder(fSounds.path());
    TErrorReport::Set([this](const QString &message) { fReports << message; });
    // Count the server clients the runner makes from the settings.
    TClient::SetFactory([this] {
      ++fClients;
      TConfig &config = Config();
      return std::make_shared<TWebMobileClient>(config.ServerAddress(), config.ServerUsername(),
                                                config.ServerPassword());
    });
  }

  void init()
  {
    qputenv("XDG_CONFIG_HOME", fFolder.filePath(u"config"_s).toLocal8Bit());
    QFile::remove(FilePath());
    TConfig::ResetInstance();
    TClient::Reset();
    fReports.clear();
    fClients = 0;

    fWindow = std::make_unique<QWidget>();
    fWindow->resize(360, 720);
    auto *container = new QWidget(fWindow.get());
    (new QVBoxLayout(fWindow.get()))->addWidget(container);
    fLayers = std::make_unique<TLayers>(container);
    fWindow->show();
    fWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
  }

  void cleanup()
  {
    fLayers.reset();
    fWindow.reset();
    TUiQueue::Drain();
    TClient::Reset();
  }

  void fieldsAndKeyboards()
  {
    Open();
    QCOMPARE(fForm->Caption(), u"Configuration"_s);
    QCOMPARE(fForm->MaxQuantityEdit()->text(), u"0"_s);
    QCOMPARE(fForm->ServerPasswordEdit()->echoMode(), QLineEdit::Password);
    QVERIFY(fForm->ServerAddressEdit()->inputMethodHints().testFlag(Qt::ImhUrlCharactersOnly));
    QVERIFY(fForm->MaxQuantityEdit()->inputMethodHints().testFlag(Qt::ImhDigitsOnly));
    QVERIFY(fForm->ServerPasswordEdit()->inputMethodHints().testFlag(Qt::ImhHiddenText));
    QVERIFY(!fWindow->focusWidget() || !qobject_cast<QLineEdit *>(fWindow->focusWidget()));  // no field focused

    // Capitals as typed in the user and branch codes only.
    Type(fForm->UserCodeEdit(), u"ab1"_s);
    Type(fForm->BranchCodeEdit(), u"b2"_s);
    Type(fForm->LocationMaskEdit(), u"^[a-z]"_s);
    QCOMPARE(fForm->UserCodeEdit()->text(), u"AB1"_s);
    QCOMPARE(fForm->BranchCodeEdit()->text(), u"B2"_s);
    QCOMPARE(fForm->LocationMaskEdit()->text(), u"^[a-z]"_s);

    // Focus entry selects the whole text.
    fForm->ServerUsernameEdit()->setFocus();
    fForm->MaxQuantityEdit()->setFocus();
    TUiQueue::Drain();
    QCOMPARE(fForm->MaxQuantityEdit()->selectedText(), u"0"_s);
    fLayers->RemoveAll();
    fReports.clear();  // without a Secret Service the save may report
    TUiQueue::Drain();
  }

  // The two-column rows line up with the full-width fields: the screen's
  // stack is 340 wide (as in the main window), the columns 160 wide, the
  // second starting at 180. With a scroll bar (a shorter window) the columns
  // share what is left the same way.
  void twoColumnRowsLineUp_data()
  {
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("all of it in view") << 1000 << false;
    QTest::newRow("scrolled") << 400 << true;
  }

  void twoColumnRowsLineUp()
  {
    QFETCH(int, height);
    QFETCH(bool, scrolls);
    fWindow->resize(360, height);
    fWindow->layout()->setContentsMargins(10, 0, 10, 0);
    Open();
    QWidget *stack = fWindow->layout()->itemAt(0)->widget();  // what the screen is shown in
    QTRY_COMPARE(stack->width(), 340);
    QTRY_VERIFY(fForm->ScanTestEdit()->isVisible());
    QTRY_COMPARE(fForm->ScrollArea()->verticalScrollBar()->isVisible(), scrolls);
    const int full = scrolls ? 340 - fForm->ScrollArea()->verticalScrollBar()->width() : 340;
    const int half = (full - 20) / 2;
    const auto span = [stack](QWidget *field) {
      const QPoint left = field->mapTo(stack, QPoint(0, 0));
      return QString::number(left.x()) + u'+' + QString::number(field->width());
    };
    const QString fullSpan = u"0+"_s + QString::number(full);
    const QString leftSpan = u"0+"_s + QString::number(half);
    const QString rightSpan = QString::number(full - half) + u'+' + QString::number(half);
    for (QWidget *field :
         {static_cast<QWidget *>(fForm->ServerAddressEdit()), static_cast<QWidget *>(fForm->ServerPasswordEdit()),
          static_cast<QWidget *>(fForm->ScannerPortEdit()), static_cast<QWidget *>(fForm->ScanTestEdit())})
      QCOMPARE(span(field), fullSpan);
    for (QWidget *field :
         {static_cast<QWidget *>(fForm->UserCodeEdit()), static_cast<QWidget *>(fForm->LocationMaskEdit()),
          static_cast<QWidget *>(fForm->ScannerKeyboardCombo())})
      QCOMPARE(span(field), leftSpan);
    for (QWidget *field :
         {static_cast<QWidget *>(fForm->BranchCodeEdit()), static_cast<QWidget *>(fForm->MaxQuantityEdit()),
          static_cast<QWidget *>(fForm->ScannerSuffixCombo())})
      QCOMPARE(span(field), rightSpan);
    if (!scrolls)
      QCOMPARE(leftSpan + u' ' + rightSpan, u"0+160 180+160"_s);
    fLayers->RemoveAll();
    fReports.clear();  // without a Secret Service the save may report
    TUiQueue::Drain();
  }

  // A field that takes the focus below what is in view is scrolled to, and
  // so is the Scan Test's answer.
  void scrollsToTheFocusedField()
  {
    fWindow->resize(360, 400);
    Open();
    QTRY_VERIFY(fForm->ScrollArea()->verticalScrollBar()->isVisible());
    QCOMPARE(fForm->ScrollArea()->verticalScrollBar()->value(), 0);
    QVERIFY(fForm->ScanTestEdit()->visibleRegion().isEmpty());
    fForm->ScanTestEdit()->setFocus();
    QTRY_VERIFY(!fForm->ScanTestEdit()->visibleRegion().isEmpty());
    ScannerInput::TypeScan(fForm->ScanTestEdit(), u"4006381333931"_s);
    QTest::keyClick(fForm->ScanTestEdit(), Qt::Key_Return);
    QTRY_VERIFY(!fForm->ScanTestResultLabel()->visibleRegion().isEmpty());
    fLayers->RemoveAll();
    fReports.clear();
    TUiQueue::Drain();
  }

  // Scan Test: what arrived (the separator made visible), the symbology, the
  // fields and what a scan screen would send, in capitals like a scan field;
  // nothing of it is saved.
  void scanTest_data()
  {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("shown");
    QTest::newRow("GS1-128 with separator")
      << u"]c1"
         "0205012345678900"
         "10ab\x1d"
         "3724"_s
      << u"Received: ]C1020501234567890010AB⟨GS⟩3724\nInput: Typed, ends with Enter\nSymbology: GS1-128 (]C1)\n"
         "(02) CONTENT: 05012345678900\n(10) BATCH/LOT: AB\n(37) COUNT: 24\nSent: 5012345678900"_s;
    QTest::newRow("EAN-13 with identifier")
      << u"]E05012345678900"_s
      << u"Received: ]E05012345678900\nInput: Typed, ends with Enter\nSymbology: EAN-13/UPC-A (]E0)\n"
         "Sent: 5012345678900"_s;
    QTest::newRow("separator missing")
      << u"]C1010501234567890010AB3724"_s
      << u"Received: ]C1010501234567890010AB3724\nInput: Typed, ends with Enter\nSymbology: GS1-128 (]C1)\n"
         "(01) GTIN: 05012345678900\n(10) BATCH/LOT: AB3724\nSent: 5012345678900"_s;
    QTest::newRow("wrong check digit") << u"(01)05012345678901"_s
                                       << u"Received: (01)05012345678901\nInput: Typed, ends with Enter\n"
                                          "Symbology: GS1 (printed form)\n"
                                          "Not Sent: Invalid GS1 Code: Wrong Check Digit In (01)"_s;
  }

  void scanTest()
  {
    QFETCH(QString, scanned);
    QFETCH(QString, shown);
    Open();
    QLineEdit *edit = fForm->ScanTestEdit();
    edit->setFocus();
    ScannerInput::TypeScan(edit, scanned);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(fForm->ScanTestResultLabel()->text(), shown);
    QCOMPARE(edit->selectedText(), edit->text());
    fLayers->RemoveAll();
    fReports.clear();  // without a Secret Service the save may report
    TUiQueue::Drain();
    QFile file(FilePath());
    QVERIFY(!file.open(QIODevice::ReadOnly) || !file.readAll().contains("5012345678900"));
  }

  // The Scan Test with keys: the US reading when it differs from what the
  // terminal's layout made of them, which setting fixes it, what Scanner
  // Keyboard US does with it, Caps Lock.
  void scanTestKeyboard_data()
  {
    QTest::addColumn<QString>("keyboard");  // the choice on the screen
    QTest::addColumn<TEntry>("entry");
    QTest::addColumn<QString>("shown");
    const QString us = u"]C10105012345678900\x1d"
                       "10AB-YZ"_s;
    const QString de = u"+C10105012345678900+10ABßZY"_s;
    QTest::newRow("German layout")
      << u"Terminal layout"_s << UsEntry(us, de, TEntryKind::Scanned)
      << u"Received: +C10105012345678900+10ABßZY\nInput: Scanned, ends with Enter\nSymbology: None\n"
         "Sent: +C10105012345678900+10ABßZY\nUS Keyboard: ]C10105012345678900⟨GS⟩10AB-YZ\n"
         "Fix: if that is the code, set Scanner Keyboard to US"_s;
    QTest::newRow("German layout, read as US")
      << u"US"_s << UsEntry(us, de, TEntryKind::Scanned)
      << u"Received: ]C10105012345678900⟨GS⟩10AB-YZ\nInput: Scanned, ends with Enter\nSymbology: GS1-128 (]C1)\n"
         "(01) GTIN: 05012345678900\n(10) BATCH/LOT: AB-YZ\nSent: 5012345678900\n"
         "Terminal Layout: +C10105012345678900+10ABßZY (read on the US keyboard instead: Scanner Keyboard US)"_s;
    QTest::newRow("typed, so not read as US")
      << u"US"_s << UsEntry(u"-Y"_s, u"ßZ"_s, TEntryKind::Typed)
      << u"Received: ßZ\nInput: Typed, ends with Enter\nSymbology: None\nSent: ßZ\n"
         "US Keyboard: -Y (not used: typed keys keep the terminal's layout)"_s;
    QTest::newRow("slow scanner on the German layout")
      << u"Terminal layout"_s << UsEntry(u"-Y"_s, u"ßZ"_s, TEntryKind::Typed)
      << u"Received: ßZ\nInput: Typed, ends with Enter\nSymbology: None\nSent: ßZ\nUS Keyboard: -Y\n"
         "Fix: if that is the code, set Scanner Keyboard to US; the scanner must also send faster, it arrived as "
         "typed"_s;
    QTest::newRow("US layout, Caps Lock on")
      << u"Terminal layout"_s << UsEntry(u"ab12"_s, u"AB12"_s, TEntryKind::Scanned, true)
      << u"Received: AB12\nInput: Scanned, ends with Enter\nSymbology: None\nSent: AB12\n"
         "Caps Lock: on, letters come in the wrong case; turn it off"_s;
    QTest::newRow("serial port")
      << u"US"_s << TEntry{u"4006381333931"_s, TEntryKind::Scanned, TEntryEnd::Enter, {}}
      << u"Received: 4006381333931\nInput: Scanned from the serial port\nSymbology: None\nSent: 4006381333931"_s;
  }

  void scanTestKeyboard()
  {
    QFETCH(QString, keyboard);
    QFETCH(TEntry, entry);
    QFETCH(QString, shown);
    Open();
    fForm->ScannerKeyboardCombo()->setCurrentText(keyboard);
    QCOMPARE(fForm->ScannerKeyboardCombo()->currentText(), keyboard);
    fForm->ScanTestEntry(entry);
    QCOMPARE(fForm->ScanTestResultLabel()->text(), shown);
    QCOMPARE(fForm->ScanTestEdit()->text(), entry.Text.toUpper());  // in capitals, as scanned into it
    fLayers->RemoveAll();
    fReports.clear();
    TUiQueue::Drain();
  }

  // Keys typed into the Scan Test are told apart by their time stamps (the
  // burst rule), and a scanner's Tab ends the entry there without taking the
  // focus away.
  void scanTestTellsScansFromTyping_data()
  {
    QTest::addColumn<int>("gap");  // ms between keys
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("input");
    QTest::newRow("5 ms, Enter") << 5 << int(Qt::Key_Return) << u"Input: Scanned, ends with Enter"_s;
    QTest::newRow("40 ms, Tab") << 40 << int(Qt::Key_Tab) << u"Input: Scanned, ends with Tab"_s;
    QTest::newRow("130 ms, Enter") << 130 << int(Qt::Key_Return) << u"Input: Typed, ends with Enter"_s;
  }

  void scanTestTellsScansFromTyping()
  {
    QFETCH(int, gap);
    QFETCH(int, end);
    QFETCH(QString, input);
    Open();
    QLineEdit *edit = fForm->ScanTestEdit();
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    quint64 time = 1000000;
    for (const QChar c : u"4006381333931"_s) {
      TimedKey(edit, Qt::Key_0 + c.digitValue(), QString(c), time);
      time += quint64(gap);
    }
    TimedKey(edit, end, end == Qt::Key_Tab ? u"\t"_s : u"\r"_s, time);
    TUiQueue::Drain();
    const QStringList lines = fForm->ScanTestResultLabel()->text().split(u'\n');
    QVERIFY2(lines.size() > 2, qPrintable(lines.join(u'|')));
    QCOMPARE(lines.at(0), u"Received: 4006381333931"_s);
    QCOMPARE(lines.at(1), input);
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), u"4006381333931"_s);
    fLayers->RemoveAll();
    fReports.clear();
    TUiQueue::Drain();
  }

  // The scanner settings: shown from the settings, saved after the seven
  // others, shown again.
  void scannerSettings()
  {
    Open();
    QCOMPARE(fForm->ScannerKeyboardCombo()->currentText(), u"Terminal layout"_s);
    QCOMPARE(fForm->ScannerSuffixCombo()->currentText(), u"Enter or Tab"_s);
    QCOMPARE(fForm->ScannerPortEdit()->text(), QString());
    QCOMPARE(fForm->ScannerPortState()->text(), u"No serial scanner"_s);
    fForm->ScannerKeyboardCombo()->setCurrentText(u"US"_s);
    fForm->ScannerSuffixCombo()->setCurrentText(u"None"_s);
    Type(fForm->ScannerPortEdit(), u"/dev/ttyTarnscanNone7"_s);
    QCOMPARE(fForm->ScannerPortState()->text(),
             u"Serial scanner not found: /dev/ttyTarnscanNone7 (tried again every few seconds)"_s);
    Close();
    fReports.clear();  // without a Secret Service the save may report

    QCOMPARE(Config().ScannerKeyboard(), TScannerKeyboard::Us);
    QCOMPARE(Config().ScannerSuffix(), TScannerSuffix::None);
    QCOMPARE(Config().ScannerPort(), u"/dev/ttyTarnscanNone7"_s);
    QFile file(FilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.endsWith(R"("MaxQuantity":0,"ScannerSuffix":"None","ScannerKeyboard":"US",)"
                           R"("ScannerPort":"/dev/ttyTarnscanNone7"})"),
             text.constData());

    TConfig::ResetInstance();
    Open();
    QCOMPARE(fForm->ScannerKeyboardCombo()->currentText(), u"US"_s);
    QCOMPARE(fForm->ScannerSuffixCombo()->currentText(), u"None"_s);
    QCOMPARE(fForm->ScannerPortEdit()->text(), u"/dev/ttyTarnscanNone7"_s);
    Close();
    fReports.clear();
  }

  // A port that is no device path: said under the field at once, and on
  // closing reported; the saved port stays, the other edits are saved.
  void portNotADevicePath()
  {
    Open();
    Type(fForm->UserCodeEdit(), u"NEW"_s);
    Type(fForm->ScannerPortEdit(), u"ttyACM0"_s);
    QCOMPARE(fForm->ScannerPortState()->text(), u"Not a device path such as /dev/ttyACM0"_s);
    QCOMPARE(fForm->SerialScanner()->State(), TSerialScanner::TState::NotSet);
    Close();
    QCOMPARE(fReports, QStringList{u"Scanner Port was not saved: \u201CttyACM0\u201D is not a device path such as "
                                   u"/dev/ttyACM0. It stays empty; the other settings were saved."_s});
    QCOMPARE(Config().UserCode(), u"NEW"_s);
    QVERIFY(Config().ScannerPort().isEmpty());
  }

  // A serial scanner on the port as typed: its state under the field, its
  // scans in the Scan Test, GS intact.
  void serialScannerInTheScanTest()
  {
    if (!TPtyPair::IsAvailable())
      QSKIP("socat is not installed (scripts/setup.sh installs the package socat)");
    TPtyPair pty(fFolder.path());
    QVERIFY(pty.Start());
    Open();
    Type(fForm->ScannerPortEdit(), pty.ScannerEnd());
    QCOMPARE(fForm->ScannerPortState()->text(), u"Serial scanner open: "_s + pty.ScannerEnd());
    QVERIFY(pty.Send("]C10105012345678900\x1d"
                     "10AB-12\r\n"));
    QTRY_VERIFY(fForm->ScanTestResultLabel()->text().startsWith(u"Received: ]C10105012345678900⟨GS⟩10AB-12\n"_s));
    QVERIFY2(fForm->ScanTestResultLabel()->text().endsWith(u"\nSent: 5012345678900"_s),
             qPrintable(fForm->ScanTestResultLabel()->text()));
    QCOMPARE(fForm->ScanTestEdit()->text(),
             u"]C10105012345678900\x1d"
             "10AB-12"_s);
    pty.Stop();
    QTRY_COMPARE(fForm->ScannerPortState()->text(),
                 u"Serial scanner not found: "_s + pty.ScannerEnd() + u" (tried again every few seconds)"_s);
    Close();
    fReports.clear();
  }

  // Typed values go to the file and the Secret Service when the screen goes,
  // and come back into the fields when the settings are read again.
  void roundTrip()
  {
    if (!HaveSecretService())
      QSKIP("needs the D-Bus session with a keyring that scripts/test.sh provides");
    Open();
    Type(fForm->ServerAddressEdit(), u"http://127.0.0.1:9"_s);
    Type(fForm->ServerUsernameEdit(), u"clerk"_s);
    Type(fForm->ServerPasswordEdit(), u"s3cret pw"_s);
    Type(fForm->UserCodeEdit(), u"jd"_s);
    Type(fForm->BranchCodeEdit(), u"b1"_s);
    Type(fForm->LocationMaskEdit(), u"^A[0-9]+$"_s);
    Type(fForm->MaxQuantityEdit(), u"250"_s);
    Close();
    QVERIFY2(fReports.isEmpty(), qPrintable(fReports.join(u'\n')));

    QFile file(FilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(!text.contains("s3cret"), "the password must not be in the file");
    const QJsonObject json = QJsonDocument::fromJson(text).object();
    QCOMPARE(json.value(u"UserCode"_s).toString(), u"JD"_s);

    TConfig::ResetInstance();
    Open();
    QCOMPARE(fForm->ServerAddressEdit()->text(), u"http://127.0.0.1:9"_s);
    QCOMPARE(fForm->ServerUsernameEdit()->text(), u"clerk"_s);
    QCOMPARE(fForm->ServerPasswordEdit()->text(), u"s3cret pw"_s);
    QCOMPARE(fForm->UserCodeEdit()->text(), u"JD"_s);
    QCOMPARE(fForm->BranchCodeEdit()->text(), u"B1"_s);
    QCOMPARE(fForm->LocationMaskEdit()->text(), u"^A[0-9]+$"_s);
    QCOMPARE(fForm->MaxQuantityEdit()->text(), u"250"_s);
    QCOMPARE(Config().MaxQuantity(), 250);
    // Empty the password again so the keyring entry goes.
    Type(fForm->ServerPasswordEdit(), QString());
    fForm->ServerPasswordEdit()->clear();
    Close();
    QVERIFY2(fReports.isEmpty(), qPrintable(fReports.join(u'\n')));
  }

  // Max Quantity takes a whole number, a sign allowed: letters and blanks
  // are not taken as they are typed; a fraction stays visible and is named
  // under the field. Applying a text that is no whole 32-bit number keeps
  // the saved maximum, saves every other edit (the client is reset for them)
  // and reports the value in plain words.
  void maxQuantity_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");  // in the field
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("report");  // empty: none
    const QString noLimit = u"0 = no limit"_s;
    const QString notSaved = u"Max Quantity was not saved: \u201C%1\u201D is not a whole number from -2147483648 to "
                             "2147483647. It stays 25; the other settings were saved."_s;
    QTest::newRow("whole number") << u"40"_s << u"40"_s << noLimit << 40 << QString();
    QTest::newRow("negative") << u"-5"_s << u"-5"_s << noLimit << -5 << QString();
    QTest::newRow("signed") << u"+7"_s << u"+7"_s << noLimit << 7 << QString();
    QTest::newRow("zero") << u"0"_s << u"0"_s << noLimit << 0 << QString();
    QTest::newRow("letters not taken") << u"ten"_s << u"25"_s << noLimit << 25 << QString();
    QTest::newRow("letters among digits") << u"1o0"_s << u"10"_s << noLimit << 10 << QString();
    QTest::newRow("fraction") << u"2.5"_s << u"2.5"_s << u"Not a whole number"_s << 25 << notSaved.arg(u"2.5"_s);
    QTest::newRow("sign alone") << u"-"_s << u"-"_s << u"Not a whole number"_s << 25 << notSaved.arg(u"-"_s);
    QTest::newRow("beyond 32 bits") << u"2147483648"_s << u"2147483648"_s << u"Too large: at most 2147483647"_s << 25
                                    << notSaved.arg(u"2147483648"_s);
    QTest::newRow("below 32 bits") << u"-2147483649"_s << u"-2147483649"_s << u"Too small: at least -2147483648"_s << 25
                                   << notSaved.arg(u"-2147483649"_s);
    QTest::newRow("empty") << QString() << QString() << u"Enter a whole number (0 = no limit)"_s << 25
                           << u"Max Quantity was not saved: the field was empty. It stays 25; the other settings "
                              "were saved."_s;
  }

  void maxQuantity()
  {
    if (!HaveSecretService())
      QSKIP("needs the D-Bus session with a keyring that scripts/test.sh provides");
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, hint);
    QFETCH(int, saved);
    QFETCH(QString, report);
    TRecordingServer server;
    Config().SetServerAddress(server.BaseURL());
    Config().SetMaxQuantity(25);
    Request();
    QCOMPARE(fClients, 1);

    Open();
    Type(fForm->UserCodeEdit(), u"NEW"_s);
    fForm->MaxQuantityEdit()->setFocus();
    fForm->MaxQuantityEdit()->selectAll();
    if (typed.isEmpty())
      QTest::keyClick(fForm->MaxQuantityEdit(), Qt::Key_Backspace);
    else
      QTest::keyClicks(fForm->MaxQuantityEdit(), typed);
    QCOMPARE(fForm->MaxQuantityEdit()->text(), shown);
    QCOMPARE(fForm->MaxQuantityHint()->text(), hint);
    QCOMPARE(fForm->MaxQuantityHint()->property("warning").toBool(), hint != u"0 = no limit"_s);
    Close();

    QCOMPARE(fReports, report.isEmpty() ? QStringList() : QStringList{report});
    QCOMPARE(Config().MaxQuantity(), saved);
    QCOMPARE(Config().UserCode(), u"NEW"_s);  // the other edits were not lost
    QVERIFY(QFile::exists(FilePath()));
    TConfig::ResetInstance();
    QCOMPARE(Config().MaxQuantity(), saved);
    QCOMPARE(Config().UserCode(), u"NEW"_s);
    Request();
    QCOMPARE(fClients, 2);  // reset for the new settings
    TClient::Reset();
  }

  // The first request after the screen has gone uses the new address, also
  // when a client had been made before; closing untouched saves again.
  void resetUsesNewAddress()
  {
    if (!HaveSecretService())
      QSKIP("needs the D-Bus session with a keyring that scripts/test.sh provides");
    TRecordingServer first;
    TRecordingServer second;
    Config().SetServerAddress(first.BaseURL());
    Request();
    QCOMPARE(first.RequestCount(), 1);

    Open();
    Type(fForm->ServerAddressEdit(), second.BaseURL());
    Close();
    QVERIFY2(fReports.isEmpty(), qPrintable(fReports.join(u'\n')));
    Request();
    QCOMPARE(first.RequestCount(), 1);
    QCOMPARE(second.RequestCount(), 1);
    QCOMPARE(fClients, 2);

    // Untouched: the file is written again and the client dropped.
    QVERIFY(QFile::remove(FilePath()));
    Open();
    Close();
    QVERIFY(QFile::exists(FilePath()));
    Request();
    QCOMPARE(fClients, 3);
    TClient::Reset();
  }

  // A settings folder that cannot be made: the file error is reported, and
  // the client is dropped all the same (the settings in memory are the new
  // ones).
  void saveFailureReported()
  {
    QFile blocker(fFolder.filePath(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", fFolder.filePath(u"blocker/config"_s).toLocal8Bit());
    TConfig::ResetInstance();
    TRecordingServer server;
    Config().SetServerAddress(server.BaseURL());
    Request();
    Open();
    Close();
    QCOMPARE(fReports.size(), 1);
    QVERIFY2(fReports.first().contains(u"Tarnscan.config"_s), qPrintable(fReports.first()));
    Request();
    QCOMPARE(fClients, 2);
    TClient::Reset();
  }

  // The password belongs to the server and user it was typed for. Pointing
  // the terminal at another host (or user) without typing the password shows
  // the field empty, clears the saved password, and the new host's first 401
  // gets no password.
  void passwordStaysWithItsServer_data()
  {
    QTest::addColumn<bool>("touchedFirst");  // a letter added to the saved password and taken away
    QTest::addColumn<bool>("otherAddress");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("typed");  // null: no password typed after the change
    QTest::addColumn<QString>("kept");
    QTest::newRow("other address") << false << true << u"clerk"_s << QString() << QString();
    QTest::newRow("other user") << false << false << u"eve"_s << QString() << QString();
    QTest::newRow("other address, password typed") << false << true << u"clerk"_s << u"new-pw"_s << u"new-pw"_s;
    QTest::newRow("user changed and back") << false << false << u"clerk"_s << QString() << u"old-pw"_s;
    QTest::newRow("password touched, then other address") << true << true << u"clerk"_s << QString() << QString();
  }

  void passwordStaysWithItsServer()
  {
    if (!HaveSecretService())
      QSKIP("needs the D-Bus session with a keyring that scripts/test.sh provides");
    QFETCH(bool, touchedFirst);
    QFETCH(bool, otherAddress);
    QFETCH(QString, user);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TRecordingServer home;
    TRecordingServer other;
    other.SetDefaultReply(TRecordingServer::Status(401));
    Config().SetServerAddress(home.BaseURL());
    Config().SetServerUsername(u"clerk"_s);
    Config().SetServerPassword(u"old-pw"_s);
    Config().Save();

    Open();
    QCOMPARE(fForm->ServerPasswordEdit()->text(), u"old-pw"_s);
    if (touchedFirst) {
      QTest::keyClick(fForm->ServerPasswordEdit(), Qt::Key_End);
      QTest::keyClicks(fForm->ServerPasswordEdit(), u"x"_s);
      QTest::keyClick(fForm->ServerPasswordEdit(), Qt::Key_Backspace);
      QCOMPARE(fForm->ServerPasswordEdit()->text(), u"old-pw"_s);
    }
    if (otherAddress)
      Type(fForm->ServerAddressEdit(), other.BaseURL());
    Type(fForm->ServerUsernameEdit(), u"somebody"_s);
    QCOMPARE(fForm->ServerPasswordEdit()->text(), QString());
    Type(fForm->ServerUsernameEdit(), user);
    if (!typed.isNull())
      Type(fForm->ServerPasswordEdit(), typed);
    QCOMPARE(fForm->ServerPasswordEdit()->text(), kept);
    Close();
    QVERIFY2(fReports.isEmpty(), qPrintable(fReports.join(u'\n')));

    QCOMPARE(Config().ServerPassword(), kept);
    const TPasswordStore::TResult stored = TPasswordStore(TConfig::kPasswordService, TConfig::kPasswordKey).Read();
    QCOMPARE(stored.Password, kept);
    TConfig::ResetInstance();
    QCOMPARE(Config().ServerPassword(), kept);

    if (otherAddress) {
      try {
        Request();
      } catch (const std::exception &) {
        // 401: refused, as the other host wants
      }
      QVERIFY(other.RequestCount() > 0);
      for (const TRecordingServer::TRequest &r : other.Requests())
        QVERIFY2(!QByteArray::fromBase64(r.Header("Authorization").mid(6)).contains("old-pw"),
                 r.Header("Authorization").constData());
    }
    // Leave no password in the keyring for the next test.
    Config().SetServerPassword(QString());
    Config().Save();
    TClient::Reset();
  }

  // The main window closes with the screen open: the settings are applied
  // before it goes, once.
  void appliedWhenTheWindowCloses()
  {
    Open();
    Type(fForm->UserCodeEdit(), u"late"_s);
    fWindow->close();
    // No queued step has run: this happened inside the close.
    QCOMPARE(Config().UserCode(), u"LATE"_s);
    QVERIFY(QFile::exists(FilePath()));
    QVERIFY(!fForm.isNull());
    fReports.clear();  // without a Secret Service the save may report

    // Not applied (or saved) a second time when the screen goes.
    QVERIFY(QFile::remove(FilePath()));
    Close();
    QVERIFY(!QFile::exists(FilePath()));
    QVERIFY(fReports.isEmpty());
  }

  // The same through the program's own window: opened from its menu, applied
  // when the window is closed with the screen still open.
  void appliedWhenTheMainWindowCloses()
  {
    const int greeting = TMainForm::SetGreetingDelay(0);
    {
      TMainForm window;
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      QTRY_VERIFY(window.findChild<QPushButton *>(u"CloseButton"_s)->isVisibleTo(&window));
      window.ConfigurationButtonClick();
      auto *form = qobject_cast<TConfigurationForm *>(window.Layers()->GetLayer());
      QVERIFY(form);
      Type(form->UserCodeEdit(), u"main"_s);
      window.close();
      QCOMPARE(Config().UserCode(), u"MAIN"_s);
      QVERIFY(QFile::exists(FilePath()));
    }
    TMainForm::SetGreetingDelay(greeting);
    TUiQueue::Drain();
    QVERIFY2(fReports.isEmpty() || !HaveSecretService(), qPrintable(fReports.join(u'\n')));
  }

  // The warning under the address: http:// to another machine only. This
  // machine is localhost, 127.0.0.0/8 and ::1; a name that merely starts
  // like one is another machine.
  void plainHttpWarning_data()
  {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("warned");
    QTest::newRow("http, a server") << u"http://backoffice.example:8080"_s << true;
    QTest::newRow("scheme in capitals") << u"HTTP://Backoffice"_s << true;
    QTest::newRow("https") << u"https://backoffice.example"_s << false;
    QTest::newRow("an address in the network") << u"http://10.0.0.5"_s << true;
    QTest::newRow("localhost") << u"http://localhost:8080"_s << false;
    QTest::newRow("localhost in capitals") << u"http://LOCALHOST/tarnwick"_s << false;
    QTest::newRow("127.0.0.1") << u"http://127.0.0.1:9"_s << false;
    QTest::newRow("elsewhere in 127/8") << u"http://127.200.3.4:81/x"_s << false;
    QTest::newRow("::1") << u"http://[::1]:8080"_s << false;
    QTest::newRow("128.0.0.1") << u"http://128.0.0.1"_s << true;
    QTest::newRow("a name starting 127.0.0.1") << u"http://127.0.0.1.example.com"_s << true;
    QTest::newRow("a name starting localhost") << u"http://localhost.example.com"_s << true;
    // Without a scheme the address is read as http://.
    QTest::newRow("no scheme") << u"backoffice:8080"_s << true;
    QTest::newRow("no scheme, this machine") << u"127.0.0.1:41447"_s << false;
    QTest::newRow("empty") << QString() << false;
  }

  void plainHttpWarning()
  {
    QFETCH(QString, address);
    QFETCH(bool, warned);
    Open();
    Type(fForm->ServerAddressEdit(), u"https://start.example"_s);
    QVERIFY(!fForm->ServerAddressHint()->isVisibleTo(fForm->Body()));
    fForm->ServerAddressEdit()->setText(address);
    QCOMPARE(fForm->ServerAddressHint()->isVisibleTo(fForm->Body()), warned);
    if (warned)
      QCOMPARE(fForm->ServerAddressHint()->text(),
               u"The password will travel unencrypted: use https:// for this server."_s);
    Close();
    fReports.clear();  // without a Secret Service the save may report
  }

  // Under Location Mask, a code the mask as typed accepts (by the very rule
  // the screens check locations with); under Max Quantity what 0 means.
  void locationMaskExample_data()
  {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("hint");  // exact, or empty: "e.g. " and a code the mask accepts
    QTest::newRow("no mask") << QString() << u"any location"_s;
    QTest::newRow("letter and two digits") << u"^[A-Z][0-9]{2}$"_s << u"e.g. A00"_s;
    QTest::newRow("one digit anywhere") << u"\\d"_s << u"e.g. 1"_s;
    QTest::newRow("alternatives and a dash") << u"^(A|B)-\\d+$"_s << u"e.g. A-1"_s;
    QTest::newRow("repeated literal") << u"^Z{3}\\d$"_s << u"e.g. ZZZ1"_s;
    QTest::newRow("negated class") << u"^[^0-9]+$"_s << QString();
    QTest::newRow("named group, lazy") << u"^(?<aisle>[B-D]\\d+?)\\.[0-9]{2}$"_s << u"e.g. B1.00"_s;
    QTest::newRow("lookahead") << u"^(?=A)A\\w{2}$"_s << QString();
    QTest::newRow("case-insensitive") << u"(?i)^a\\d$"_s << QString();
  }

  void locationMaskExample()
  {
    QFETCH(QString, mask);
    QFETCH(QString, hint);
    Open();
    QCOMPARE(fForm->MaxQuantityHint()->text(), u"0 = no limit"_s);
    fForm->LocationMaskEdit()->setText(mask);
    const QString shown = fForm->LocationMaskHint()->text();
    if (!hint.isEmpty())
      QCOMPARE(shown, hint);
    if (!mask.isEmpty()) {
      QVERIFY2(shown.startsWith(u"e.g. "_s), qPrintable(shown));
      Config().SetLocationMask(mask);
      QVERIFY2(Config().IsValidLocation(shown.mid(5)), qPrintable(shown));
    }
    Close();
    fReports.clear();
  }

  void locationMaskNotAnExpression()
  {
    Open();
    fForm->LocationMaskEdit()->setText(u"^[A-"_s);
    QVERIFY2(fForm->LocationMaskHint()->text().startsWith(u"not a valid expression: "_s),
             qPrintable(fForm->LocationMaskHint()->text()));
    // Fixing it brings the example back.
    fForm->LocationMaskEdit()->setText(u"^[A-Z]"_s);
    QCOMPARE(fForm->LocationMaskHint()->text(), u"e.g. A"_s);
    Close();
    fReports.clear();
  }

  // Test Connection against the development server in each login mode, with
  // the values as typed and not saved: the login is checked, not only that
  // something answers; an address without a scheme is read as http://; a
  // port where nothing listens is named in one sentence. The saved settings
  // and the runner's client stay as they were. The label shows the sentence
  // (with the detail in brackets when it fits), the tool tip both.
  void testConnection_data()
  {
    QTest::addColumn<QString>("mode");      // the server's --auth, or empty: nothing listens
    QTest::addColumn<QString>("address");   // %1: the server's port
    QTest::addColumn<QString>("password");  // typed
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("shown");  // a pattern of the answer (the tool tip)
    const QString http = u"http://127.0.0.1:%1"_s;
    const QString right = u"Pa55:word"_s;
    const QString wrong = u"pa55:word"_s;
    const QString refused = u"^Wrong user name or password \\(HTTP Error 401 Unauthorized\\)$"_s;
    QTest::newRow("no login") << u"none"_s << http << right << true << u"^Connected: \\S.* \\S+, no login needed$"_s;
    QTest::newRow("no login, any password") << u"none"_s << http << wrong << true << u", no login needed$"_s;
    QTest::newRow("basic") << u"basic"_s << http << right << true << u"^Connected: \\S.* \\S+, login OK \\(Basic\\)$"_s;
    QTest::newRow("basic, wrong password") << u"basic"_s << http << wrong << false << refused;
    QTest::newRow("token") << u"jwt"_s << http << right << true
                           << u"^Connected: \\S.* \\S+, login OK \\(Json Web Token\\)$"_s;
    QTest::newRow("token, wrong password") << u"jwt"_s << http << wrong << false << refused;
    QTest::newRow("no scheme") << u"basic"_s << u"127.0.0.1:%1"_s << right << true << u"login OK \\(Basic\\)$"_s;
    QTest::newRow("closed port") << QString() << http << right << false
                                 << u"^Cannot reach 127\\.0\\.0\\.1:\\d+: nothing answers on that port \\(.+\\)$"_s;
    QTest::newRow("closed port, no scheme") << QString() << u" 127.0.0.1:%1 "_s << right << false
                                            << u"^Cannot reach 127\\.0\\.0\\.1:\\d+: nothing answers on that port"_s;
    QTest::newRow("no address") << QString() << u" "_s << right << false << u"^Enter the server's address first$"_s;
  }

  void testConnection()
  {
    QFETCH(QString, mode);
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(bool, connected);
    QFETCH(QString, shown);

    TDevServerProcess server;
    QVERIFY2(server.Start({u"--auth"_s, mode.isEmpty() ? u"none"_s : mode, u"--user"_s, u"anna"_s, u"--password"_s,
                           u"Pa55:word"_s}),
             qPrintable(TDevServerProcess::Program()));
    const QString typed = address.contains(u"%1"_s) ? address.arg(server.Port()) : address;
    if (mode.isEmpty())
      QCOMPARE(server.Stop(), 0);

    Config().SetServerAddress(u"https://saved.example"_s);
    Open();
    QLabel *label = fForm->ConnectionLabel();
    const QRect room = label->geometry();
    Type(fForm->ServerAddressEdit(), typed);
    Type(fForm->ServerUsernameEdit(), u"anna"_s);
    Type(fForm->ServerPasswordEdit(), password);
    QTest::mouseClick(fForm->TestConnectionButton(), Qt::LeftButton);
    QVERIFY(!fForm->TestConnectionButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(fForm->TestConnectionButton()->isEnabled(), 60000);
    const QString answer = label->toolTip();
    QVERIFY2(QRegularExpression(shown).match(answer).hasMatch(), qPrintable(answer));
    QCOMPARE(label->property("connected").toBool(), connected);
    // The label shows the answer, or its sentence, or as much as fits.
    const QString text = label->text();
    QVERIFY2(text == answer || answer.startsWith(text.chopped(text.endsWith(QChar(0x2026)) ? 1 : 0)), qPrintable(text));
    QCOMPARE(label->geometry(), room);  // the rows below did not move
    QCOMPARE(Config().ServerAddress(), u"https://saved.example"_s);
    QCOMPARE(fClients, 0);
    fLayers->RemoveAll();
    TUiQueue::Drain();
    fReports.clear();
  }

  // An address typed without a scheme is saved with http:// and used so;
  // one that names the saved server in another form is the saved server
  // (its password stays).
  void addressWithoutScheme()
  {
    if (!HaveSecretService())
      QSKIP("needs the D-Bus session with a keyring that scripts/test.sh provides");
    TRecordingServer server;
    const QString bare = server.BaseURL().mid(QStringLiteral("http://").size());
    Open();
    Type(fForm->ServerAddressEdit(), bare);
    QVERIFY(!fForm->ServerAddressHint()->isVisibleTo(fForm->Body()));  // this machine: no warning
    Type(fForm->ServerUsernameEdit(), u"clerk"_s);
    Type(fForm->ServerPasswordEdit(), u"pw"_s);
    Close();
    QVERIFY2(fReports.isEmpty(), qPrintable(fReports.join(u'\n')));
    QCOMPARE(Config().ServerAddress(), server.BaseURL());
    Request();
    QCOMPARE(server.RequestCount(), 1);

    // The same server typed without its scheme keeps the password.
    Open();
    Type(fForm->ServerAddressEdit(), bare);
    QCOMPARE(fForm->ServerPasswordEdit()->text(), u"pw"_s);
    Close();
    QCOMPARE(Config().ServerAddress(), server.BaseURL());
    QCOMPARE(Config().ServerPassword(), u"pw"_s);
    // Leave no password in the keyring for the next test.
    Config().SetServerPassword(QString());
    Config().Save();
    TClient::Reset();
  }

  // A field that does not have the focus shows the start of its text: a
  // long location mask its beginning, also after it was edited.
  void fieldsShowTheirStart()
  {
    const QString mask = u"^(?:[A-F][0-9]{2}-[0-9]{2}|[G-K][0-9]{3}|ZONE-[0-9]+)$"_s;
    Config().SetLocationMask(mask);
    Open();
    QLineEdit *edit = fForm->LocationMaskEdit();
    QTRY_VERIFY(edit->isVisible());
    QVERIFY(edit->fontMetrics().horizontalAdvance(mask) > edit->width());  // longer than the field
    QCOMPARE(edit->cursorPosition(), 0);
    edit->setFocus();
    QTRY_COMPARE(edit->selectedText(), mask);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, u"|X"_s);
    fForm->UserCodeEdit()->setFocus();
    QTRY_VERIFY(!edit->hasFocus());
    QCOMPARE(edit->cursorPosition(), 0);
    QVERIFY(!edit->hasSelectedText());
    QCOMPARE(edit->text(), mask + u"|X"_s);
    // What is painted is the start: the text's first character sits at the
    // left of the field.
    QVERIFY(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < edit->width() / 4);
    fLayers->RemoveAll();
    TUiQueue::Drain();
    fReports.clear();
  }

  // The menu's line names the user, the branch and the server's host, and
  // follows the settings once Configuration has saved them.
  void menuSessionLine()
  {
    Config().SetUserCode(u"U7"_s);
    Config().SetBranchCode(u"B1"_s);
    Config().SetServerAddress(u"https://backoffice.example:8443/tarnwick"_s);
    const int greeting = TMainForm::SetGreetingDelay(0);
    {
      TMainForm window;
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      QTRY_VERIFY(window.Layers()->IsEmpty() && window.SessionLabel()->isVisibleTo(&window));
      QTRY_COMPARE(window.SessionLabel()->text(), u"User U7 \u00B7 Branch B1 \u00B7 backoffice.example"_s);

      window.ConfigurationButtonClick();
      QVERIFY(!window.SessionLabel()->isVisibleTo(&window));
      auto *form = qobject_cast<TConfigurationForm *>(window.Layers()->GetLayer());
      QVERIFY(form);
      Type(form->UserCodeEdit(), u"u9"_s);
      Type(form->ServerAddressEdit(), u"http://[::1]:8080"_s);
      window.Button2Click();
      QTRY_COMPARE(window.SessionLabel()->text(), u"User U9 \u00B7 Branch B1 \u00B7 ::1"_s);
      QVERIFY(window.SessionLabel()->isVisibleTo(&window));

      // An address without a scheme names its host too.
      window.ConfigurationButtonClick();
      form = qobject_cast<TConfigurationForm *>(window.Layers()->GetLayer());
      QVERIFY(form);
      Type(form->ServerAddressEdit(), u"backoffice.example:8081"_s);
      window.Button2Click();
      QTRY_COMPARE(window.SessionLabel()->text(), u"User U9 \u00B7 Branch B1 \u00B7 backoffice.example"_s);
      QCOMPARE(Config().ServerAddress(), u"http://backoffice.example:8081"_s);
    }
    TMainForm::SetGreetingDelay(greeting);
    TUiQueue::Drain();
    fReports.clear();
  }

  // A window destroyed without being closed takes the screen's fields with
  // it first: nothing is read from them, and the loss is reported.
  void destroyedWithItsWindow()
  {
    Open();
    Type(fForm->UserCodeEdit(), u"gone"_s);
    fLayers.reset();
    fWindow.reset();
    QVERIFY(fForm.isNull());
    QCOMPARE(fReports, QStringList{u"The settings were not applied: the Configuration screen had already gone"_s});
    QVERIFY(Config().UserCode().isEmpty());
  }

  // A failure while the window closes is shown by the general error report,
  // and the window waits until the user has closed it.
  void failureSeenBeforeTheWindowGoes()
  {
    if (!HaveSecretService())
      QSKIP("needs the D-Bus session with a keyring that scripts/test.sh provides");
    const TErrorReport::TReport testReport = TErrorReport::Set({});
    InstallErrorReport();
    Open();
    Type(fForm->MaxQuantityEdit(), u"1.5"_s);

    QString shown;
    bool windowStillThere = false;
    QTimer user;  // the user reads the box and presses OK
    connect(&user, &QTimer::timeout, this, [&] {
      for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible()) {
          shown = box->text();
          windowStillThere = fWindow->isVisible();
          box->button(QMessageBox::Ok)->click();
        }
      }
    });
    user.start(20);
    fWindow->close();
    user.stop();
    TErrorReport::Set(testReport);

    QCOMPARE(shown,
             u"Max Quantity was not saved: \u201C1.5\u201D is not a whole number from -2147483648 to "
             "2147483647. It stays 0; the other settings were saved."_s);
    QVERIFY(windowStillThere);
    QVERIFY(!fWindow->isVisible());
    QVERIFY(QFile::exists(FilePath()));
    Close();
    QVERIFY(fReports.isEmpty());  // reported once, not again when the screen goes
  }
};

TARNSCAN_GUI_TEST_MAIN(TConfigurationFormTest)

#include "tst_configurationform.moc"
