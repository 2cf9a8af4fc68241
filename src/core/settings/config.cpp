#include "settings/config.h"
#include "base/errorreport.h"

#include "settings/econfigfileerror.h"
#include "settings/elocationmaskerror.h"
#include "settings/epasswordstoreerror.h"
#include "settings/passwordstore.h"
#include "values/econverterror.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpressionMatchIterator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <array>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace {

using TJson = nlohmann::ordered_json;

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

const char *const kServerAddressKey = "ServerAddress";
const char *const kServerUsernameKey = "ServerUsername";
const char *const kServerPasswordKey = "ServerPassword";
const char *const kBranchCodeKey = "BranchCode";
const char *const kUserCodeKey = "UserCode";
const char *const kLocationMaskKey = "LocationMask";
const char *const kMaxQuantityKey = "MaxQuantity";
const char *const kScannerSuffixKey = "ScannerSuffix";
const char *const kScannerKeyboardKey = "ScannerKeyboard";
const char *const kScannerPortKey = "ScannerPort";

// How the scanner settings are spelled in the file.
template <class E> using TNames = std::array<std::pair<E, const char *>, 2>;
constexpr TNames<TScannerSuffix> kSuffixNames{{{TScannerSuffix::Enter, "Enter"}, {TScannerSuffix::None, "None"}}};
constexpr TNames<TScannerKeyboard> kKeyboardNames{{{TScannerKeyboard::Terminal, ""}, {TScannerKeyboard::Us, "US"}}};
constexpr const TNames<TScannerSuffix> &NamesOf(TScannerSuffix)
{
  return kSuffixNames;
}
constexpr const TNames<TScannerKeyboard> &NamesOf(TScannerKeyboard)
{
  return kKeyboardNames;
}

// Highest price that may be entered: 9999.0000.
constexpr TCurrency kMaxPrice = TCurrency::FromInt(9999);

[[noreturn]] void ThrowFileError(const QString &message)
{
  throw EConfigFileError(message.toStdString());
}

QString WithDetail(const QString &message, const QString &detail)
{
  return detail.isEmpty() ? message : message + QStringLiteral(" (%1)").arg(detail);
}

std::mutex gInstanceMutex;                  // serialises creation and reset
std::atomic<TConfig *> gInstance{nullptr};  // set once the first load has run
std::atomic<int> gInstanceLoads{0};

}  // namespace

TConfig::TConfig() : TConfig(DefaultPath(), kPasswordKey) {}

TConfig::TConfig(QString filePath, QString passwordKey)
  : fFilePath(std::move(filePath))
  , fPasswordKey(std::move(passwordKey))
{}

QString TConfig::DefaultPath()
{
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (folder.isEmpty())
    folder = QDir::homePath();
  return QDir(folder).filePath(kFileName);
}

// --- Properties -------------------------------------------------------------

QString TConfig::ServerAddress() const
{
  std::lock_guard lock(fLock);
  return fServerAddress;
}

void TConfig::SetServerAddress(const QString &value)
{
  std::lock_guard lock(fLock);
  if (value == fServerAddress)
    return;
  fServerAddress = value;
  ForgetPasswordLocked();
}

QString TConfig::ServerUsername() const
{
  std::lock_guard lock(fLock);
  return fServerUsername;
}

void TConfig::SetServerUsername(const QString &value)
{
  std::lock_guard lock(fLock);
  if (value == fServerUsername)
    return;
  fServerUsername = value;
  ForgetPasswordLocked();
}

QString TConfig::ServerPassword() const
{
  std::lock_guard lock(fLock);
  return fServerPassword;
}

void TConfig::SetServerPassword(const QString &value)
{
  std::lock_guard lock(fLock);
  fServerPassword = value;
}

bool TConfig::IsCurrentLogin(const QString &address, const QString &username) const
{
  std::lock_guard lock(fLock);
  return address == fServerAddress && username == fServerUsername;
}

void TConfig::ForgetPasswordLocked()
{
  // Whoever may point the terminal at another server must not have the
  // password sent there on the first 401.
  fServerPassword.clear();
  fForgetStoredPassword = true;
}

QString TConfig::BranchCode() const
{
  std::lock_guard lock(fLock);
  return fBranchCode;
}

void TConfig::SetBranchCode(const QString &value)
{
  std::lock_guard lock(fLock);
  fBranchCode = value;
}

QString TConfig::UserCode() const
{
  std::lock_guard lock(fLock);
  return fUserCode;
}

void TConfig::SetUserCode(const QString &value)
{
  std::lock_guard lock(fLock);
  fUserCode = value;
}

QString TConfig::LocationMask() const
{
  std::lock_guard lock(fLock);
  return fLocationMask;
}

void TConfig::SetLocationMask(const QString &value)
{
  std::lock_guard lock(fLock);
  SetLocationMaskLocked(value);
}

void TConfig::SetLocationMaskLocked(const QString &value)
{
  if (value == fLocationMask)
    return;  // already compiled
  fLocationMask = value;
  fLocationRegex = QRegularExpression(value);
  // Compile now, once per mask, rather than on the first location checked.
  if (!value.isEmpty())
    fLocationRegex.optimize();
}

qint32 TConfig::MaxQuantity() const
{
  std::lock_guard lock(fLock);
  return fMaxQuantity;
}

void TConfig::SetMaxQuantity(qint32 value)
{
  std::lock_guard lock(fLock);
  fMaxQuantity = value;
}

TScannerSuffix TConfig::ScannerSuffix() const
{
  std::lock_guard lock(fLock);
  return fScannerSuffix;
}

void TConfig::SetScannerSuffix(TScannerSuffix value)
{
  std::lock_guard lock(fLock);
  fScannerSuffix = value;
}

TScannerKeyboard TConfig::ScannerKeyboard() const
{
  std::lock_guard lock(fLock);
  return fScannerKeyboard;
}

void TConfig::SetScannerKeyboard(TScannerKeyboard value)
{
  std::lock_guard lock(fLock);
  fScannerKeyboard = value;
}

QString TConfig::ScannerPort() const
{
  std::lock_guard lock(fLock);
  return fScannerPort;
}

void TConfig::SetScannerPort(const QString &value)
{
  CheckScannerPort(value);
  std::lock_guard lock(fLock);
  fScannerPort = value;
}

void TConfig::CheckScannerPort(const QString &value)
{
  if (!IsValidScannerPort(value))
    throw EConvertError(
      QStringLiteral("'%1' is not a device path such as /dev/ttyACM0").arg(value.left(300)).toStdString());
}

bool TConfig::IsValidScannerPort(const QString &value)
{
  if (value.isEmpty())
    return true;
  constexpr qsizetype kMaxLength = 255;
  if (value.size() > kMaxLength || !value.startsWith(u'/'))
    return false;
  const QStringList parts = value.mid(1).split(u'/');
  for (const QString &part : parts) {
    if (part.isEmpty() || part == u"." || part == u"..")
      return false;
    for (const QChar c : part) {
      const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
        QStringView(u"._+-:=@#").contains(c);
      if (!plain)
        return false;
    }
  }
  return true;
}

// --- File -------------------------------------------------------------------

namespace {

QString ShownPath(const QString &filePath)
{
  return QDir::toNativeSeparators(filePath);
}

[[noreturn]] void ThrowReadError(const QString &filePath, const QString &reason)
{
  ThrowFileError(QStringLiteral("The settings file %1 could not be read: %2").arg(ShownPath(filePath), reason));
}

[[noreturn]] void ThrowWriteError(const QString &filePath, const QString &reason)
{
  ThrowFileError(QStringLiteral("The settings file %1 could not be written: %2").arg(ShownPath(filePath), reason));
}

// The settings file as a JSON object (a leading UTF-8 byte order mark is
// skipped). Throws EConfigFileError when it cannot be read or is no object.
TJson ReadFile(const QString &filePath)
{
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly))
    ThrowReadError(filePath, file.errorString());
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError)
    ThrowReadError(filePath, file.errorString());
  file.close();
  if (data.startsWith(kUtf8Bom))
    data.remove(0, kUtf8Bom.size());

  TJson document;
  try {
    document = TJson::parse(data.cbegin(), data.cend());
  } catch (const nlohmann::json::exception &e) {
    ThrowReadError(filePath, QString::fromUtf8(e.what()));
  }
  if (!document.is_object())
    ThrowReadError(filePath, QStringLiteral("it does not hold a JSON object"));
  return document;
}

// Writes `document` with a UTF-8 byte order mark, replacing the file
// atomically. Throws EConfigFileError when it cannot be written.
void WriteFile(const QString &filePath, const TJson &document)
{
  // Compact, in insertion order, UTF-8 kept as it is (no \u escapes).
  const std::string text = document.dump(-1, ' ', false, TJson::error_handler_t::replace);
  const QByteArray bytes = kUtf8Bom + QByteArray::fromStdString(text);

  // Write a new file beside the old one and rename it over the old one only
  // when complete, so a crash or full disk never leaves a half-written file.
  QDir().mkpath(QFileInfo(filePath).absolutePath());
  QSaveFile file(filePath);
  if (!file.open(QIODevice::WriteOnly))
    ThrowWriteError(filePath, file.errorString());
  // QSaveFile buffers small writes and, in Qt 6.4, commits even when pushing
  // that buffer out fails part-way (a full disk): flush first and check.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    ThrowWriteError(filePath, reason);
  }
  if (!file.commit())
    ThrowWriteError(filePath, file.errorString());
}

}  // namespace

template <class Self, class Visitor> void TConfig::Keys(Self &self, Visitor &&key)
{
  key(kServerAddressKey, self.fServerAddress, TKeyKind::Plain);
  key(kServerUsernameKey, self.fServerUsername, TKeyKind::Plain);
  key(kServerPasswordKey, self.fServerPassword, TKeyKind::Password);
  key(kBranchCodeKey, self.fBranchCode, TKeyKind::Plain);
  key(kUserCodeKey, self.fUserCode, TKeyKind::Plain);
  key(kLocationMaskKey, self.fLocationMask, TKeyKind::LocationMask);
  key(kMaxQuantityKey, self.fMaxQuantity, TKeyKind::Plain);
  key(kScannerSuffixKey, self.fScannerSuffix, TKeyKind::Plain);
  key(kScannerKeyboardKey, self.fScannerKeyboard, TKeyKind::Plain);
  key(kScannerPortKey, self.fScannerPort, TKeyKind::ScannerPort);
}

template <class Document> void TConfig::CopyFrom(const Document &document)
{
  Keys(*this, [&](const char *name, auto &field, TKeyKind kind) {
    const auto it = document.find(name);
    if (it == document.end())
      return;
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, QString>) {
      if (!it->is_string())
        ThrowReadError(fFilePath, QStringLiteral("\"%1\" is not a text").arg(QString::fromUtf8(name)));
      const QString value = QString::fromStdString(it->template get_ref<const std::string &>());
      if (kind == TKeyKind::ScannerPort && !IsValidScannerPort(value))
        ThrowReadError(fFilePath,
                       QStringLiteral("\"%1\" is not a device path such as /dev/ttyACM0").arg(QString::fromUtf8(name)));
      std::lock_guard lock(fLock);
      if (kind == TKeyKind::LocationMask)
        SetLocationMaskLocked(value);
      else
        field = value;
    } else if constexpr (std::is_enum_v<std::decay_t<decltype(field)>>) {
      const auto &names = NamesOf(field);
      const auto known = [&] {
        if (it->is_string()) {
          for (const auto &[value, spelling] : names) {
            if (it->template get_ref<const std::string &>() == spelling)
              return std::optional(value);
          }
        }
        return std::optional<std::decay_t<decltype(field)>>();
      }();
      if (!known) {
        QStringList spellings;
        for (const auto &entry : names)
          spellings << u'"' + QString::fromUtf8(entry.second) + u'"';
        ThrowReadError(
          fFilePath,
          QStringLiteral("\"%1\" is not one of %2").arg(QString::fromUtf8(name), spellings.join(QStringLiteral(", "))));
      }
      std::lock_guard lock(fLock);
      field = *known;
    } else {
      static_assert(std::is_same_v<std::decay_t<decltype(field)>, qint32>);
      const bool inRange = (it->is_number_integer() && !it->is_number_unsigned() &&
                            it->template get<std::int64_t>() >= std::numeric_limits<qint32>::min() &&
                            it->template get<std::int64_t>() <= std::numeric_limits<qint32>::max()) ||
        (it->is_number_unsigned() &&
         it->template get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint32>::max()));
      if (!inRange)
        ThrowReadError(
          fFilePath,
          QStringLiteral("\"%1\" is not a whole number from -2147483648 to 2147483647").arg(QString::fromUtf8(name)));
      std::lock_guard lock(fLock);
      field = static_cast<qint32>(it->template get<std::int64_t>());
    }
  });
}

template <class Document> void TConfig::CopyToLocked(Document &document) const
{
  Keys(*this, [&](const char *name, const auto &field, TKeyKind kind) {
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, QString>) {
      // The password is never written in clear text.
      document[name] = kind == TKeyKind::Password ? std::string() : field.toStdString();
    } else if constexpr (std::is_enum_v<std::decay_t<decltype(field)>>) {
      for (const auto &[value, spelling] : NamesOf(field)) {
        if (value == field)
          document[name] = spelling;
      }
    } else {
      document[name] = field;
    }
  });
}

void TConfig::Load()
{
  if (!QFileInfo::exists(fFilePath))
    return;

  // Until the password has been settled below, Save must not remove an entry
  // from the Secret Service that it has never looked at.
  {
    std::lock_guard lock(fLock);
    fStoreState = TStoreState::Unread;
  }

  TJson document = ReadFile(fFilePath);
  CopyFrom(document);
  if (!MovePasswordOutOfFile(document))
    LoadPassword();
}

void TConfig::Save()
{
  std::lock_guard saveLock(fSaveLock);

  TJson document = TJson::object();
  TPasswordToSave toSave;
  {
    std::lock_guard lock(fLock);
    CopyToLocked(document);
    toSave = {fServerPassword, fStoreState, fStoredPassword, fForgetStoredPassword};
  }
  WriteFile(fFilePath, document);
  SavePassword(toSave);
}

// --- Password ---------------------------------------------------------------

template <class Document> bool TConfig::MovePasswordOutOfFile(Document &document)
{
  // A password in clear text (an older file, or one written by hand) goes
  // into the Secret Service at once and out of the file, rather than wait
  // for the next Save. When the store does not take it, the file is left as
  // it is so nothing is lost: the password is used from memory, Save tries
  // again, and the failure is reported (once: Load runs once a run).
  QString password;
  {
    std::lock_guard lock(fLock);
    if (fServerPassword.isEmpty())
      return false;
    password = fServerPassword;
  }
  const TPasswordStore::TResult written = TPasswordStore(kPasswordService, fPasswordKey).Write(password);
  if (written.Status != TPasswordStore::TStatus::Ok) {
    {
      std::lock_guard lock(fLock);
      fStoreState = TStoreState::Unknown;
    }
    QString reason;
    switch (written.Status) {
    case TPasswordStore::TStatus::Unavailable:
      reason = QStringLiteral("no Secret Service is available (org.freedesktop.secrets)");
      break;
    case TPasswordStore::TStatus::Denied:
      reason = QStringLiteral("the Secret Service refused access (is the keyring locked?)");
      break;
    default: reason = QStringLiteral("the Secret Service (org.freedesktop.secrets) did not take it"); break;
    }
    TErrorReport::Report(
      WithDetail(QStringLiteral("The password in the settings file %1 could not be moved into the Secret Service: %2. "
                                "It stays in the file for now.")
                   .arg(ShownPath(fFilePath), reason),
                 written.Message));
    return true;
  }
  {
    std::lock_guard lock(fLock);
    fStoreState = TStoreState::Synced;
    fStoredPassword = password;
  }
  // Everything else in the file stays as it was read.
  document[kServerPasswordKey] = std::string();
  try {
    WriteFile(fFilePath, document);
  } catch (const EConfigFileError &e) {
    TErrorReport::Report(QString::fromUtf8(e.what()) +
                         QStringLiteral(". The password is in the Secret Service now, but still in the file too."));
  }
  return true;
}

void TConfig::LoadPassword()
{
  // The Secret Service's entry (a password in the file has been moved there
  // before). A store that cannot be reached is no error: the program must
  // start, just without a password.
  const TPasswordStore::TResult stored = TPasswordStore(kPasswordService, fPasswordKey).Read();
  std::lock_guard lock(fLock);
  switch (stored.Status) {
  case TPasswordStore::TStatus::Ok:
    fServerPassword = stored.Password;
    fStoreState = TStoreState::Synced;
    fStoredPassword = stored.Password;
    break;
  case TPasswordStore::TStatus::NotFound:
    fStoreState = TStoreState::Synced;
    fStoredPassword.clear();
    break;
  default: fStoreState = TStoreState::Unread; break;
  }
}

void TConfig::SavePassword(const TPasswordToSave &toSave)
{
  const QString &password = toSave.Password;
  const TStoreState storeState = toSave.StoreState;
  const bool forget = toSave.Forget;

  // Only when that changes anything.
  if (storeState == TStoreState::Synced && toSave.StoredPassword == password && !forget)
    return;
  const TPasswordStore store(kPasswordService, fPasswordKey);
  const auto stored = [&](const QString &now) {
    std::lock_guard lock(fLock);
    fStoreState = TStoreState::Synced;
    fStoredPassword = now;
    fForgetStoredPassword = false;
  };
  if (password.isEmpty()) {
    // Never remove an entry that could not be read: it may hold the password
    // of a keyring that was merely locked or slow when the settings were read.
    // Unless the server or user changed: then that password is not ours to
    // keep.
    if (storeState == TStoreState::Unread && !forget)
      return;
    const TPasswordStore::TResult removed = store.Remove();
    if (removed.Status == TPasswordStore::TStatus::Ok) {
      stored(QString());
      return;
    }
    // Only worth a report when an old password is known (or may be) left
    // behind.
    if (storeState == TStoreState::Synced || forget)
      throw EPasswordStoreError(
        WithDetail(QStringLiteral("The old password could not be removed from the Secret Service. "
                                  "The other settings were saved."),
                   removed.Message)
          .toStdString());
    return;
  }

  const TPasswordStore::TResult written = store.Write(password);
  if (written.Status == TPasswordStore::TStatus::Ok) {
    stored(password);
    return;
  }
  // The entry may still hold the password of the old server: take it out
  // rather than leave it for the next start (best effort; the failure to
  // store is what gets reported).
  if (forget && store.Remove().Status == TPasswordStore::TStatus::Ok)
    stored(QString());
  QString message;
  switch (written.Status) {
  case TPasswordStore::TStatus::Unavailable:
    message = QStringLiteral("The password could not be stored: no Secret Service is available "
                             "(org.freedesktop.secrets). Settings were saved without it.");
    break;
  case TPasswordStore::TStatus::Denied:
    message = QStringLiteral("The password could not be stored: the Secret Service refused access "
                             "(is the keyring locked?). Settings were saved without it.");
    break;
  default:
    message = QStringLiteral("The password could not be stored in the Secret Service "
                             "(org.freedesktop.secrets). Settings were saved without it.");
    break;
  }
  throw EPasswordStoreError(WithDetail(message, written.Message).toStdString());
}

// --- Entry rules ------------------------------------------------------------

bool TConfig::IsValidQty(TCurrency quantity) const
{
  std::lock_guard lock(fLock);
  if (fMaxQuantity == 0)
    return true;
  return quantity <= TCurrency::FromInt(fMaxQuantity);
}

bool TConfig::IsValidPrice(TCurrency price) const
{
  return price >= TCurrency() && price <= kMaxPrice;
}

bool TConfig::IsValidLocation(const QString &location) const
{
  std::lock_guard lock(fLock);
  if (fLocationMask.isEmpty())
    return true;
  if (!fLocationRegex.isValid()) {
    const QString engineMessage = fLocationRegex.errorString();
    throw ELocationMaskError(
      QStringLiteral("The location mask \"%1\" is not a valid regular expression: %2 (at offset %3)")
        .arg(fLocationMask, engineMessage)
        .arg(fLocationRegex.patternErrorOffset())
        .toStdString(),
      engineMessage);
  }
  // A mask such as "[0-9]*" matches the empty text at the start of any code;
  // only a match that covers at least one character counts.
  QRegularExpressionMatchIterator matches = fLocationRegex.globalMatch(location);
  while (matches.hasNext()) {
    if (matches.next().capturedLength() > 0)
      return true;
  }
  return false;
}

// --- The process-wide object ------------------------------------------------

TConfig &TConfig::Instance()
{
  if (TConfig *config = gInstance.load(std::memory_order_acquire))
    return *config;
  std::lock_guard lock(gInstanceMutex);
  if (TConfig *config = gInstance.load(std::memory_order_acquire))
    return *config;
  // Never freed: pool tasks may still read settings while the program ends.
  auto *config = new TConfig();
  ++gInstanceLoads;
  try {
    config->Load();
  } catch (...) {
    // The object stays, with what could be read; no second attempt.
    gInstance.store(config, std::memory_order_release);
    throw;
  }
  gInstance.store(config, std::memory_order_release);
  return *config;
}

void TConfig::ResetInstance()
{
  std::lock_guard lock(gInstanceMutex);
  delete gInstance.exchange(nullptr, std::memory_order_acq_rel);
  gInstanceLoads = 0;
}

int TConfig::InstanceLoads()
{
  return gInstanceLoads.load();
}

TConfig &Config()
{
  return TConfig::Instance();
}
