#pragma once

#include "values/currency.h"

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <mutex>

// What a scanner sends after each scan ("ScannerSuffix").
enum class TScannerSuffix {
  Enter,  // "Enter" (the default): Enter ends a scan, and so does Tab
  None,   // "None": nothing; in a code field a short silence ends a scan
};

// The layout a scanner's keys are read with ("ScannerKeyboard").
enum class TScannerKeyboard {
  Terminal,  // "" (the default): what the terminal's own layout says
  Us,        // "US": scanned keys read by their position on the US layout
};

// The terminal's settings: how to reach and log in to the server, who the user
// is, the branch, the location mask and the largest quantity that may be
// entered, and how the scanner is set up; and the three entry rules built on
// them.
//
// There is one settings object per process, returned by Config(). It is read
// from "Tarnscan.config" in the user's configuration folder on first use and
// written back by Save(). The server password is never kept in that file: Save
// writes it as "" and puts the password into the user's Secret Service, and
// Load moves a password found there into the Secret Service at once.
//
// Every member may be called from any thread. Reads and writes of a property
// are atomic with respect to each other (a reader sees the old text or the
// new one, never a mix). The settings screen is the only writer, on the UI
// thread; request tasks read on pool threads.
class TConfig final
{
public:
  // The production settings: DefaultPath() and the password entry
  // kPasswordService / kPasswordKey.
  TConfig();
  // Settings kept in another file and password entry (tests, tools).
  TConfig(QString filePath, QString passwordKey);

  TConfig(const TConfig &) = delete;
  TConfig &operator=(const TConfig &) = delete;

  static inline const QString kFileName = QStringLiteral("Tarnscan.config");
  static inline const QString kPasswordService = QStringLiteral("Tarnscan");
  static inline const QString kPasswordKey = QStringLiteral("ServerPassword");

  // "Tarnscan.config" directly in the user's configuration folder
  // ($XDG_CONFIG_HOME, normally ~/.config, on Linux).
  static QString DefaultPath();
  QString FilePath() const { return fFilePath; }

  // The password belongs to the server address and user name it was given
  // for. Setting a different address or user name clears it, and the next
  // Save removes it from the Secret Service as well, so the password never
  // goes to another server unless it is typed for it: set the password after
  // the address and the user name. Setting an unchanged value keeps it.
  QString ServerAddress() const;
  void SetServerAddress(const QString &value);
  QString ServerUsername() const;
  void SetServerUsername(const QString &value);
  QString ServerPassword() const;
  void SetServerPassword(const QString &value);
  // These are the current address and user name: setting them keeps the
  // password.
  bool IsCurrentLogin(const QString &address, const QString &username) const;
  QString BranchCode() const;
  void SetBranchCode(const QString &value);
  QString UserCode() const;
  void SetUserCode(const QString &value);
  QString LocationMask() const;
  void SetLocationMask(const QString &value);
  qint32 MaxQuantity() const;
  void SetMaxQuantity(qint32 value);
  TScannerSuffix ScannerSuffix() const;
  void SetScannerSuffix(TScannerSuffix value);
  TScannerKeyboard ScannerKeyboard() const;
  void SetScannerKeyboard(TScannerKeyboard value);
  // The serial port a scanner is read from ("/dev/ttyACM0"); empty: none.
  // Setting a value that IsValidScannerPort refuses throws EConvertError.
  QString ScannerPort() const;
  void SetScannerPort(const QString &value);

  // Throws EConvertError "'<value>' is not a device path such as
  // /dev/ttyACM0" when IsValidScannerPort refuses the value.
  static void CheckScannerPort(const QString &value);
  // Empty, or a plain absolute device path: "/" and names of letters,
  // digits and . _ + - : = @ # (what udev puts in /dev/serial/by-id), no
  // empty, "." or ".." part, at most 255 characters. Opening the port checks
  // the rest (see TSerialScanner).
  static bool IsValidScannerPort(const QString &value);

  // Read the settings file. No file: the defaults stay, nothing is created.
  // An unreadable or unparseable file throws EConfigFileError; the settings
  // keep their defaults and whatever was read before the fault. The password
  // comes from the Secret Service; an unreachable Secret Service leaves it
  // empty and is no error, so the program still starts. A file that still
  // holds a password in clear text (an older version's, or written by hand):
  // that password is used, put into the Secret Service at once, and the file
  // is rewritten with "ServerPassword" "" and everything else as it was. If
  // the Secret Service does not take it, the file is left untouched and the
  // failure goes to the general error report (TErrorReport::Report); so
  // does a failure to rewrite the file.
  // Config() runs this once on the object it creates.
  void Load();

  // Write all settings to the file, replacing it atomically (a crash while
  // writing leaves the previous file in place), with "ServerPassword" always
  // "". Then put the password into the Secret Service (only when it changed
  // or still lives in the file; an empty password removes the entry). After a
  // change of address or user name the old entry is removed or replaced
  // whatever the store said when the settings were read; when that fails, the
  // failure is reported and the next Save tries again.
  // Throws EConfigFileError when the file cannot be written (the store is
  // then left alone), and EPasswordStoreError when the file was written but
  // the password could not be stored; the password stays in memory for this
  // run in that case.
  void Save();

  // MaxQuantity 0: any quantity. Otherwise valid when not above MaxQuantity.
  // No lower bound.
  bool IsValidQty(TCurrency quantity) const;
  // 0 to 9999.0000, both ends included.
  bool IsValidPrice(TCurrency price) const;
  // LocationMask empty: any location. Otherwise valid when the mask (a
  // Perl-compatible, case-sensitive, unanchored regular expression) finds a
  // non-empty match anywhere in the location. Throws ELocationMaskError with
  // the engine's message when the mask is not a valid expression.
  bool IsValidLocation(const QString &location) const;

  // The process-wide settings object: created and loaded on the first call,
  // exactly once even when several threads make that call together. If that
  // load throws, the first call throws its error and every later call returns
  // the object (defaults plus whatever was read) without reading again. The
  // object lives until the program ends. Config() is the short name.
  static TConfig &Instance();

  // For tests only: forget the process-wide object so that the next
  // Instance() creates and loads a new one, and how many objects Instance()
  // has created since start or the last reset. No other thread may be using
  // the object while it is reset.
  static void ResetInstance();
  static int InstanceLoads();

private:
  // What the Secret Service is known to hold for our entry.
  enum class TStoreState {
    Unknown,  // not looked at: Save may write or remove freely
    Synced,   // holds fStoredPassword ("" means no entry)
    Unread,   // could not be read (or the file failed): Save writes a
              // non-empty password but never removes an entry it has not seen
  };

  // How a key's field is kept.
  enum class TKeyKind {
    Plain,
    Password,      // read from an older file, always written as ""
    LocationMask,  // set through SetLocationMaskLocked (compiles the mask)
    ScannerPort,   // must pass IsValidScannerPort
  };

  // What Save hands from the fields to the Secret Service step.
  struct TPasswordToSave
  {
    QString Password;
    TStoreState StoreState = TStoreState::Unknown;
    QString StoredPassword;
    bool Forget = false;
  };

  void SetLocationMaskLocked(const QString &value);
  // A changed address or user name: the password given for the old ones goes.
  void ForgetPasswordLocked();

  // The keys of the settings file with their fields, in the order they are
  // written: calls key(name, field, kind) for each. Load and Save both go
  // through this one list.
  template <class Self, class Visitor> static void Keys(Self &self, Visitor &&key);
  // Copies each known key present in `document` into its field, one at a
  // time, so a fault in a later key keeps the values read before it.
  template <class Document> void CopyFrom(const Document &document);
  // Every known key from its field. Caller holds fLock.
  template <class Document> void CopyToLocked(Document &document) const;
  // The password step of Load for a file with a non-empty password: into the
  // Secret Service and out of the file. False when the file held none.
  template <class Document> bool MovePasswordOutOfFile(Document &document);
  // The password step of Load otherwise: the Secret Service's entry.
  void LoadPassword();
  // The password step of Save, after the file was written.
  void SavePassword(const TPasswordToSave &toSave);

  const QString fFilePath;
  const QString fPasswordKey;

  mutable std::mutex fLock;  // guards every field below
  QString fServerAddress;
  QString fServerUsername;
  QString fServerPassword;
  QString fBranchCode;
  QString fUserCode;
  QString fLocationMask;
  qint32 fMaxQuantity = 0;
  TScannerSuffix fScannerSuffix = TScannerSuffix::Enter;
  TScannerKeyboard fScannerKeyboard = TScannerKeyboard::Terminal;
  QString fScannerPort;
  QRegularExpression fLocationRegex;  // fLocationMask, compiled when it changes
  TStoreState fStoreState = TStoreState::Unknown;
  QString fStoredPassword;
  // The address or user name changed since the entry was stored: whatever
  // the Secret Service holds belongs to the old server and must go.
  bool fForgetStoredPassword = false;

  std::mutex fSaveLock;  // one Save at a time
};

// The process-wide settings object (TConfig::Instance()).
TConfig &Config();
