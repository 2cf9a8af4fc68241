// The rules every scan screen applies to what is typed into its fields: the
// next product code, whole number parsing, forced capitals and the edit
// field behaviour (focus entry, Enter, key release).
#include "events/uiqueue.h"
#include "guitestmain.h"
#include "shell/editbehaviour.h"
#include "screens/nextproductcode.h"
#include "shell/regional.h"
#include "shell/uppercasevalidator.h"
#include "settings/config.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

class TScanFieldRulesTest : public QObject
{
  Q_OBJECT

private slots:
  void nextProductCode_data()
  {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("code");
    const QString en = QStringLiteral("en_US");
    const QString de = QStringLiteral("de_DE");
    // A 16-digit barcode keeps its leading zeros and every digit.
    QTest::newRow("barcode") << en << u"0004006381333931"_qs << u"0004006381333931"_qs;
    QTest::newRow("beyond 64 bits") << en << u"123456789012345678901234"_qs << u"123456789012345678901234"_qs;
    QTest::newRow("fraction dropped") << en << u"150.7"_qs << u"150"_qs;
    QTest::newRow("negative") << en << u"-12.5"_qs << u"-12"_qs;
    QTest::newRow("plus is only the sign") << en << u"+0004006381333931"_qs << u"0004006381333931"_qs;
    QTest::newRow("German separator") << de << u"-12,5"_qs << u"-12"_qs;
    QTest::newRow("German point is grouping") << de << u"1.234,5"_qs << u"1234"_qs;
    QTest::newRow("blanks around") << en << u" 5012 "_qs << u"5012"_qs;
    QTest::newRow("grouping dropped") << en << u"1,234.5"_qs << u"1234"_qs;
    QTest::newRow("zero whole part") << en << u"0.5"_qs << QString();
    QTest::newRow("zeros only") << en << u"000"_qs << QString();
    QTest::newRow("fraction only") << en << u".5"_qs << QString();
    QTest::newRow("empty") << en << QString() << QString();
    QTest::newRow("not a number") << en << u"12A"_qs << QString();
    QTest::newRow("exponent") << en << u"1e5"_qs << u"100000"_qs;
  }

  void nextProductCode()
  {
    QFETCH(QString, locale);
    QFETCH(QString, entered);
    QFETCH(QString, code);
    QCOMPARE(NextProductCode(entered, QLocale(locale)), code);
  }

  void parseInteger_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << u"0"_qs << true << 0;
    QTest::newRow("signed") << u"-25"_qs << true << -25;
    QTest::newRow("plus") << u"+7"_qs << true << 7;
    QTest::newRow("largest") << u"2147483647"_qs << true << 2147483647;
    QTest::newRow("too large") << u"2147483648"_qs << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("fraction") << u"2.5"_qs << false << 0;
    QTest::newRow("blank inside") << u"1 0"_qs << false << 0;
    QTest::newRow("letters") << u"abc"_qs << false << 0;
  }

  void parseInteger()
  {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const std::optional<qint32> parsed = TRegional::ParseInteger(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
      QCOMPARE(*parsed, value);
  }

  // Typing in the middle keeps the cursor behind the typed letter.
  void upperCaseKeepsCursor()
  {
    QLineEdit edit;
    TEditBehaviour::ForceUpperCase(&edit);
    edit.setText(u"AB12"_qs);
    edit.setCursorPosition(2);
    QTest::keyClicks(&edit, u"xy"_qs);
    QCOMPARE(edit.text(), u"ABXY12"_qs);
    QCOMPARE(edit.cursorPosition(), 4);
    QVERIFY(edit.inputMethodHints().testFlag(Qt::ImhPreferUppercase));

    QString text = u"straße"_qs;
    int pos = 6;
    TUpperCaseValidator validator;
    QCOMPARE(validator.validate(text, pos), QValidator::Acceptable);
    QCOMPARE(text, u"STRASSE"_qs);
    QCOMPARE(pos, 7);
  }

  // Focus entry selects all after the focus change; Enter's release ends a
  // typed entry of the field's text (Return and the keypad's Enter, no
  // other key, never an auto-repeat).
  void focusAndKeyUp()
  {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(other);
    layout->addWidget(edit);
    edit->setText(u"A100"_qs);
    QList<TEntry> entries;
    int enters = 0;
    TEditBehaviour::Attach(edit)
      ->OnEnter([&](QLineEdit *sender) {
        ++enters;
        TEditBehaviour::SelectAll(sender);
      })
      ->OnKeyUp([&](QLineEdit *sender, const TEntry &entry) {
        QCOMPARE(sender, edit);
        entries << entry;
      });
    QCOMPARE(TEditBehaviour::Attach(edit), TEditBehaviour::Attach(edit));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    TUiQueue::Drain();

    edit->setFocus();
    QVERIFY(!edit->hasSelectedText());  // not yet: queued
    TUiQueue::Drain();
    QCOMPARE(enters, 1);
    QCOMPARE(edit->selectedText(), u"A100"_qs);

    edit->deselect();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QTest::keyClick(edit, Qt::Key_B);
    QTest::keyRelease(edit, Qt::Key_Return);
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(edit, &repeat);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).Text, u"A100"_qs);
    QCOMPARE(entries.at(2).Text, edit->text());
    QCOMPARE(entries.at(2).Text.first(4), u"A100"_qs);
    for (const TEntry &entry : entries) {
      QCOMPARE(entry.Kind, TEntryKind::Typed);
      QCOMPARE(entry.End, TEntryEnd::Enter);
    }
  }

  // A scan handed to a field replaces its text (capitals where the field
  // forces them; the entry keeps the text as it arrived), and the handler
  // sees what the field held before. A scan without terminator waits in
  // the field for Enter, except in a code field with ScannerSuffix None;
  // typing over it makes the Enter a typed one.
  void scanIntoField_data()
  {
    QTest::addColumn<bool>("codeField");
    QTest::addColumn<bool>("noSuffix");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("handledAtOnce");
    QTest::newRow("Enter") << false << false << int(TEntryEnd::Enter) << true;
    QTest::newRow("Tab") << false << false << int(TEntryEnd::Tab) << true;
    QTest::newRow("no terminator") << false << false << int(TEntryEnd::None) << false;
    QTest::newRow("no terminator, suffix None") << false << true << int(TEntryEnd::None) << false;
    QTest::newRow("no terminator, code field") << true << false << int(TEntryEnd::None) << false;
    QTest::newRow("no terminator, code field, suffix None") << true << true << int(TEntryEnd::None) << true;
  }

  void scanIntoField()
  {
    QFETCH(bool, codeField);
    QFETCH(bool, noSuffix);
    QFETCH(int, end);
    QFETCH(bool, handledAtOnce);
    Config().SetScannerSuffix(noSuffix ? TScannerSuffix::None : TScannerSuffix::Enter);
    QLineEdit edit;
    edit.setText(u"5999"_qs);
    TEditBehaviour::ForceUpperCase(&edit);
    QList<TEntry> entries;
    QStringList before;
    TEditBehaviour *behaviour = TEditBehaviour::Attach(&edit);
    behaviour->OnKeyUp([&](QLineEdit *, const TEntry &entry) {
      entries << entry;
      before << behaviour->TextBefore();
    });
    if (codeField)
      behaviour->AsCodeField();

    TEntry scan{u"5003ab"_qs, TEntryKind::Scanned, TEntryEnd(end)};
    QCOMPARE(TEditBehaviour::Deliver(&edit, scan), handledAtOnce);
    QCOMPARE(edit.text(), u"5003AB"_qs);  // replaced, never appended
    QCOMPARE(edit.selectedText(), u"5003AB"_qs);
    if (!handledAtOnce) {
      QVERIFY(entries.isEmpty());
      QVERIFY(behaviour->HasWaitingScan());
      QTest::keyClick(&edit, Qt::Key_Return);
    }
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).Kind, TEntryKind::Scanned);
    QCOMPARE(entries.at(0).Text, u"5003ab"_qs);
    QCOMPARE(before.at(0), u"5999"_qs);
    QCOMPARE(behaviour->TextBefore(), u"5003AB"_qs);  // outside the handler: the field's text

    // A waiting scan typed over is gone: Enter ends what was typed.
    scan.End = TEntryEnd::None;
    if (!TEditBehaviour::Deliver(&edit, scan)) {
      QTest::keyClicks(&edit, u"7"_qs);
      QTest::keyClick(&edit, Qt::Key_Return);
      QCOMPARE(entries.size(), 2);
      QCOMPARE(entries.at(1).Kind, TEntryKind::Typed);
      QCOMPARE(entries.at(1).Text, u"7"_qs);
    }
    Config().SetScannerSuffix(TScannerSuffix::Enter);
  }
};

TARNSCAN_GUI_TEST_MAIN(TScanFieldRulesTest)
#include "tst_scanfieldrules.moc"
