// The outcome line as painted with the program's look: each kind in its
// colour with its mark, readable at arm's length (high contrast, at least as
// tall as the same text at 18 px), left-aligned; a server's text stays plain
// and bounded.
#include "guitestmain.h"
#include "ink.h"

#include "shell/appsetup.h"
#include "shell/outcomeline.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TOutcomeKind)

namespace {}  // namespace

class TOutcomeLineTest : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase() { SetUpApplication(*qApp); }

  void painted_data()
  {
    QTest::addColumn<TOutcomeKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<int>("hue");  // of the text colour, roughly
    QTest::newRow("done") << TOutcomeKind::Success << u"Booked 3 \u00D7 A100 Blue Pen OUT of A01"_s << u"\u2713"_s
                          << 140;
    QTest::newRow("refused") << TOutcomeKind::Refused << u"Not booked: Location BAD is closed"_s << u"\u2717"_s << 0;
    QTest::newRow("uncertain") << TOutcomeKind::Uncertain << u"May have been booked: check before booking again"_s
                               << u"?"_s << 45;
  }

  void painted()
  {
    QFETCH(TOutcomeKind, kind);
    QFETCH(QString, text);
    QFETCH(QString, mark);
    QFETCH(int, hue);

    QWidget window;
    window.resize(1000, 120);
    window.setObjectName(u"Panel"_s);
    window.setStyleSheet(u"#Panel { background: #696969; }"_s);  // the screens' grey panel
    auto *layout = new QVBoxLayout(&window);
    auto *line = new TOutcomeLine(&window);
    layout->addWidget(line);
    layout->addStretch();
    line->Show(kind, text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(line->text(), mark + u' ' + text);
    QCOMPARE(line->Kind(), kind);

    const QImage image = line->grab().toImage();
    // Inside the frame: past the coloured bar on the left.
    const GuiTest::TInk ink = GuiTest::ReadInk(image, image.rect().adjusted(8, 4, -4, -4));
    const double contrast = GuiTest::Contrast(ink.Text, ink.Background);
    QVERIFY2(contrast >= 7, qPrintable(u"contrast %1"_s.arg(contrast)));
    const int textHue = QColor(ink.Text).hsvHue();
    QVERIFY2(qAbs(textHue - hue) <= 25 || qAbs(textHue - hue) >= 335, qPrintable(QString::number(textHue)));
    QVERIFY2(ink.Box.left() <= 40, qPrintable(QString::number(ink.Box.left())));  // left-aligned

    // At least as tall as the same words at 18 px (on one line: the window
    // is wide enough).
    QLabel reference(mark + u' ' + text);
    reference.setStyleSheet(u"font-size: 18px; color: white; background: black;"_s);
    reference.adjustSize();
    const QImage plain = reference.grab().toImage();
    const GuiTest::TInk plainInk = GuiTest::ReadInk(plain, plain.rect());
    QVERIFY2(ink.Box.height() >= plainInk.Box.height(),
             qPrintable(u"%1 px against %2 px"_s.arg(ink.Box.height()).arg(plainInk.Box.height())));
  }

  // A message from a server stays text, on one line of words, and bounded.
  void serverText()
  {
    QWidget window;
    auto *line = new TOutcomeLine(&window);
    line->Show(TOutcomeKind::Refused, u"Not booked: <b>bold</b>\nnext"_s);
    QCOMPARE(line->textFormat(), Qt::PlainText);
    QCOMPARE(line->text(), u"\u2717 Not booked: <b>bold</b> next"_s);

    line->Show(TOutcomeKind::Refused, QString(100000, u'x'));
    QCOMPARE(line->Sentence().size(), TOutcomeLine::kMaxChars);
    QVERIFY(line->Sentence().endsWith(QChar(0x2026)));

    line->Clear();
    QVERIFY(!line->HasOutcome());
    QVERIFY(line->text().isEmpty());
  }
};

TARNSCAN_GUI_TEST_MAIN(TOutcomeLineTest)

#include "tst_outcomeline.moc"
