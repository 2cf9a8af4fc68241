// The general error report: texts from a server or a file that look like
// markup are shown as they are.
#include "events/uiqueue.h"
#include "base/errorreport.h"
#include "guitestmain.h"
#include "shell/errorreport.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>

#include <thread>

class TErrorReportTest : public QObject
{
  Q_OBJECT

private:
  static QList<QMessageBox *> Reports()
  {
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
      if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->objectName() == QStringLiteral("ErrorReport"))
        boxes << box;
    }
    return boxes;
  }

private slots:
  void initTestCase() { InstallErrorReport(); }

  void cleanup()
  {
    for (QMessageBox *box : Reports())
      delete box;
  }

  void showsMarkupAsText_data()
  {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("fromAnotherThread");
    QTest::newRow("bold") << QStringLiteral("<b>HTTP Error 500</b> the server said so") << false;
    QTest::newRow("image") << QStringLiteral("<img src=\"http://192.0.2.1/x.png\">Cannot read the reply") << false;
    QTest::newRow("link, from another thread")
      << QStringLiteral("<a href=\"http://192.0.2.1/\">Click here</a> to log in") << true;
  }

  void showsMarkupAsText()
  {
    QFETCH(QString, message);
    QFETCH(bool, fromAnotherThread);
    // Qt would take each of these for rich text if left to guess.
    QVERIFY(Qt::mightBeRichText(message));
    if (fromAnotherThread)
      std::thread([&message] { TErrorReport::Report(message); }).join();
    else
      TErrorReport::Report(message);
    QTRY_COMPARE(Reports().size(), 1);
    QMessageBox *box = Reports().at(0);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), message);
  }
};

TARNSCAN_GUI_TEST_MAIN(TErrorReportTest)
#include "tst_errorreport.moc"
