#pragma once

#include "scan/entry.h"
#include "scan/keyburst.h"
#include "shell/screen.h"

#include <QList>
#include <QPointer>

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
// A Max Quantity that is not a whole 32-bit number stops the apply step with
// "'<text>' is not a valid integer value for Integer type" before anything is
// applied, and so does a Scanner Port that is no device path ("'<text>' is not
// a device path such as /dev/ttyACM0"): the settings stay as they were, nothing is saved and the client is
// not reset. Otherwise the client is reset whatever Save answered (a settings
// file or Secret Service failure still leaves the new settings in memory, and
// the old client must not keep talking to the old server). Failures go to
// the general error report; no exception leaves the destructor.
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
  // Asks the server for its description with the values as typed (see
  // TConnectionTest); the answer shows in ConnectionLabel.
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
  // Throws on the first failure; the client is reset before a Save failure
  // is thrown.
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
  void ScanTestEditKeyUp(QObject *sender, const TEntry &entry);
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
