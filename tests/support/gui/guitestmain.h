#pragma once

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>
#include <QTest>

// The one way a widget test starts: the same regional settings, time zone
// and per-user folders on every machine, the offscreen platform, then the
// test object run as QTEST_MAIN would.
//
//   TARNSCAN_GUI_TEST_MAIN(TLayersTest)                  // "en_US"
//   TARNSCAN_GUI_TEST_MAIN_LOCALE(TLocateStockTest, "de_DE")
//
// The screens read the regional settings once, from QLocale::system()
// (TRegional), which on Linux follows LC_ALL: it is set before the
// application object, and QLocale::setDefault matches it for code that uses
// a default-constructed QLocale.
namespace GuiTest {

// Pins what the test depends on for its lifetime: LC_ALL/LANG and the
// default QLocale, TZ=UTC, the settings, data and cache folders
// (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME) in a temporary folder of
// this run, so the user's own settings are never read or written, and the
// offscreen platform. Made before the application object.
class TEnvironment
{
public:
  explicit TEnvironment(const char *locale);
  TEnvironment(const TEnvironment &) = delete;
  TEnvironment &operator=(const TEnvironment &) = delete;

  // The temporary home of this run (the XDG folders are below it).
  QString Home() const { return fHome.path(); }

private:
  QTemporaryDir fHome;
};

}  // namespace GuiTest

// Before is a statement run after the environment is pinned and before the
// application object is made (a test that has to change the environment
// further, e.g. take the session bus away); the pinned environment is in
// scope there as `environment`.
#define TARNSCAN_GUI_TEST_MAIN_PREPARED(TestObject, locale, before)                                                    \
  int main(int argc, char *argv[])                                                                                     \
  {                                                                                                                    \
    GuiTest::TEnvironment environment(locale);                                                                         \
    before;                                                                                                            \
    QApplication app(argc, argv);                                                                                      \
    app.setAttribute(Qt::AA_Use96Dpi, true);                                                                           \
    TestObject test;                                                                                                   \
    QTEST_SET_MAIN_SOURCE_PATH                                                                                         \
    return QTest::qExec(&test, argc, argv);                                                                            \
  }

#define TARNSCAN_GUI_TEST_MAIN_LOCALE(TestObject, locale) TARNSCAN_GUI_TEST_MAIN_PREPARED(TestObject, locale, (void)0)
#define TARNSCAN_GUI_TEST_MAIN(TestObject) TARNSCAN_GUI_TEST_MAIN_LOCALE(TestObject, "en_US")
