#pragma once

#include "scan/entry.h"
#include "scan/keyburst.h"
#include "shell/screen.h"

#include <QList>
#include <QPointer>
#include <QVariant>

#include <memory>

namespace Ui {
class TConfigurationForm;
}
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TSerialScanner;

// The settings screen: the seven settings of the server and the shop, and the
// scanner's three (keyboard layout, suffix, serial port), in labelled fields
// in a scroll area (the screen is taller than the window).
//
// Filled from the settings object when it is created; nothing changes while
// the user types. When the screen is destroyed (the main window's close
// button releases it) every field is written back, the settings are saved and
// the cached server client is dropped, so the next request uses the new
// address and credentials. When the window itself closes with the screen
// open, this happens before the window goes (see below).
//
// The password belongs to the server and user it was typed for: the moment
// the address or the user name differs from the saved one, the password field
// empties, and applying clears the saved password (in memory and in the
// Secret Service) unless a password was typed after that. With the address
// and user name back as saved, the saved password shows again (unless one was
// typed).
//
// The server address is read as everywhere (TServerAddress): typed without a
// scheme it is saved with "http://"; one that names the saved server in
// another way ("127.0.0.1:9" for "http://127.0.0.1:9") is the saved server,
// and its password stays.
//
// Max Quantity takes a whole number, a sign allowed (a negative maximum has
// a meaning): letters and blanks are not taken at all, and while the text is
// not a whole 32-bit number (empty, "-", "2.5", too large) the hint under the
// field says so. Applying such a text keeps the saved maximum and applies and
// saves every other field; the report then names the value in plain words
// ("Max Quantity was not saved: “2.5” is not a whole number from
// -2147483648 to 2147483647. It stays 25; the other settings were saved.").
// A Scanner Port that is no device path is kept the same way ("Scanner Port
// was not saved: “ttyACM0” is not a device path such as /dev/ttyACM0. It
// stays empty; the other settings were saved.").
// The client is reset whatever Save
// answered (a settings file or Secret Service failure still leaves the new
// settings in memory, and the old client must not keep talking to the old
// server). Failures go to the general error report; no exception leaves the
// destructor.
//
// A field without the focus shows the start of its text (a long location
// mask its beginning, not its end).
//
// Window closing: the screen watches its window's close. The settings are
// applied then, while the window and the event loop are still there, and a
// failure is reported before the window goes: the close waits until the user
// has dismissed the report.
//
// The serial port: while the screen is open it reads the port as typed
// itself (its own TSerialScanner), shows the port's state under the field,
// and a scan read from it goes to the Scan Test. Whatever else reads that port
// must let go of it while the screen is open: a port is opened by one reader
// at a time.
//
// Creating the screen reads the settings (Config()); when they cannot be
// loaded the constructor throws and no screen is opened.
class TConfigurationForm : public TScreen
{
  Q_OBJECT

public:
  explicit TConfigurationForm(QWidget *owner);
  ~TConfigurationForm() override;

  // Focus-entry handler of every field: selects its whole text.
  void EditSelectAll(QObject *sender);

  QLineEdit *ServerAddressEdit() const;
  QLineEdit *ServerUsernameEdit() const;
  QLineEdit *ServerPasswordEdit() const;
  QLineEdit *UserCodeEdit() const;
  QLineEdit *BranchCodeEdit() const;
  QLineEdit *LocationMaskEdit() const;
  QLineEdit *MaxQuantityEdit() const;
  // Under the address: the warning for http:// to another machine (hidden
  // otherwise). Under the location mask: an example it accepts. Under the
  // maximum quantity: what 0 means.
  QLabel *ServerAddressHint() const;
  QLabel *LocationMaskHint() const;
  QLabel *MaxQuantityHint() const;
  // Asks the server for its description and checks the login with the
  // values as typed (see TConnectionTest); the answer shows in
  // ConnectionLabel, whose room is fixed (kResultLines lines) so the rows
  // below never move: the sentence, with the technical detail in brackets
  // when it fits (always in the tool tip), cut with "…" when even the
  // sentence does not fit.
  static constexpr int kResultLines = 3;
  QPushButton *TestConnectionButton() const;
  QLabel *ConnectionLabel() const;
  void TestConnectionButtonClick();
  // Scanner settings: the layout scanned keys are read with, what ends a
  // scan, the serial port and its state.
  QComboBox *ScannerKeyboardCombo() const;
  QComboBox *ScannerSuffixCombo() const;
  QLineEdit *ScannerPortEdit() const;
  QLabel *ScannerPortState() const;
  TSerialScanner *SerialScanner() const { return fSerialScanner; }
  QScrollArea *ScrollArea() const;
  // The hint under Max Quantity for a text: "0 = no limit" for a whole
  // number, else what is wrong with it; empty for a whole number.
  static QString MaxQuantityProblem(const QString &text);
  // The report of an apply step that kept the saved maximum `kept`.
  static QString MaxQuantityNotSaved(const QString &text, qint32 kept);
  // The report of an apply step that kept the saved port `kept`.
  static QString ScannerPortNotSaved(const QString &text, const QString &kept);
  // Scan Test: what a scan into it gave, shown in ScanTestResultLabel; never
  // saved.
  QLineEdit *ScanTestEdit() const;
  QLabel *ScanTestResultLabel() const;
  // Shows an entry in the Scan Test (the field gets its text): what it reads
  // as, whether the US keyboard reads it otherwise and which setting fixes
  // that, Caps Lock. Keys typed into the field come here with Enter or Tab;
  // so do the serial port's scans.
  void ScanTestEntry(const TEntry &entry);

  // The apply step of the destructor (copy back, Save, reset the client).
  // Throws a Save failure after resetting the client; a Max Quantity that
  // is no whole number (MaxQuantityNotSaved) or a Scanner Port that is no
  // device path (ScannerPortNotSaved) is thrown after everything else was
  // applied and saved.
  void Apply();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void FormCreate();
  void FormDestroy();
  // Apply once, reporting a failure; waitForReport keeps the caller here
  // until the user has closed the report.
  void ApplyOnce(bool waitForReport);
  void LoginEdited();
  void ServerAddressChanged();
  void LocationMaskChanged();
  void ScannerPortChanged();
  void ScannerStateChanged();
  void MaxQuantityChanged();
  // Connected: true (green), false (red), or no answer yet.
  void ShowConnectionResult(const QVariant &connected, const QString &text, const QString &detail);
  // The address as the settings keep it: the saved text when the typed one
  // names the same server, else the typed one with its scheme.
  QString SavedFormOf(const QString &address) const;
  void ScanTestEditKeyUp(QObject *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift);
  // Keeps the keys typed into the Scan Test field; true for a Tab, which
  // ends the entry there instead of moving the focus.
  bool ScanTestKeyPress(const QKeyEvent &event);
  void ScanTestEnded(TEntryEnd end);

  std::unique_ptr<Ui::TConfigurationForm> ui;
  QPointer<QWidget> fWindow;     // the window whose close applies the settings
  bool fPasswordEdited = false;  // the user typed in the password field
  bool fOtherLogin = false;      // the address or user name differs from the saved one
  bool fApplied = false;
  TSerialScanner *fSerialScanner;  // child: the port as typed, while the screen is open
  // The Scan Test's keys since its last entry, and their timing.
  QList<TEntryKey> fScanTestKeys;
  bool fScanTestKeysLost = false;  // more keys than kept: no US reading
  TKeyBurst fScanTestBurst;
};
