// Fuzz target: the settings file loader (TConfig::Load).
//
// Input: the bytes of a settings file. They are written to a scratch file
// that TConfig loads. No application object exists, so the password store
// answers "unavailable" at once and no D-Bus traffic happens (the same path
// as a desktop without a Secret Service).
//
// Checks besides the sanitizers: Load raises nothing but EConfigFileError;
// settings that load are saved (Save may report that the password could not
// be stored) and load again to the same values; the entry rules run on the
// loaded values without raising anything but ELocationMaskError.
#include "settings/config.h"
#include "settings/econfigfileerror.h"
#include "settings/elocationmaskerror.h"
#include "settings/epasswordstoreerror.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

QString gFolder;

QString Scratch(const char *name)
{
  return gFolder + QLatin1Char('/') + QString::fromLatin1(name);
}

void WriteFile(const QString &path, const std::uint8_t *data, std::size_t size)
{
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
    std::fprintf(stderr, "fuzz_config: cannot write %s\n", qPrintable(path));
    std::abort();
  }
}

[[noreturn]] void Fail(const char *what, const QString &first, const QString &second)
{
  std::fprintf(stderr, "fuzz_config: %s\n  first:  %s\n  second: %s\n", what, first.toUtf8().constData(),
               second.toUtf8().constData());
  std::abort();
}

void Same(const char *what, const QString &a, const QString &b)
{
  if (a != b)
    Fail(what, a, b);
}

void ExerciseRules(const TConfig &config)
{
  try {
    (void)config.IsValidLocation(QStringLiteral("A01-02"));
    (void)config.IsValidLocation(QString());
  } catch (const ELocationMaskError &) {
  }
  (void)config.IsValidQty(TCurrency::FromInt(1));
  (void)config.IsValidQty(TCurrency::FromScaled(INT64_MAX));
  (void)config.IsValidQty(TCurrency::FromScaled(INT64_MIN));
  (void)config.IsValidPrice(TCurrency::FromScaled(99990000));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  // A private folder under $TMPDIR (scripts/fuzz.sh points it into memory).
  gFolder = QDir::tempPath() + QStringLiteral("/tarnscan-fuzz-config-") + QString::number(getpid());
  if (!QDir().mkpath(gFolder)) {
    std::fprintf(stderr, "fuzz_config: cannot create %s\n", qPrintable(gFolder));
    std::abort();
  }
  std::atexit([] { QDir(gFolder).removeRecursively(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  const QString input = Scratch("input.config");
  WriteFile(input, data, size);

  TConfig config(input, QStringLiteral("FuzzPassword"));
  try {
    config.Load();
  } catch (const EConfigFileError &) {
    ExerciseRules(config);  // whatever was read before the fault
    return 0;
  }
  ExerciseRules(config);

  // Save and load again: every setting but the password survives.
  const QString saved = Scratch("saved.config");
  QFile::remove(saved);
  {
    TConfig copy(saved, QStringLiteral("FuzzPassword"));
    copy.SetServerAddress(config.ServerAddress());
    copy.SetServerUsername(config.ServerUsername());
    copy.SetBranchCode(config.BranchCode());
    copy.SetUserCode(config.UserCode());
    copy.SetLocationMask(config.LocationMask());
    copy.SetMaxQuantity(config.MaxQuantity());
    copy.SetServerPassword(config.ServerPassword());
    try {
      copy.Save();
    } catch (const EPasswordStoreError &) {
      // No Secret Service here: the file is written all the same.
    }
  }
  TConfig reloaded(saved, QStringLiteral("FuzzPassword"));
  try {
    reloaded.Load();
  } catch (const EConfigFileError &e) {
    Fail("saved settings do not load", QString::fromUtf8(e.what()), QString());
  }
  Same("ServerAddress", config.ServerAddress(), reloaded.ServerAddress());
  Same("ServerUsername", config.ServerUsername(), reloaded.ServerUsername());
  Same("BranchCode", config.BranchCode(), reloaded.BranchCode());
  Same("UserCode", config.UserCode(), reloaded.UserCode());
  Same("LocationMask", config.LocationMask(), reloaded.LocationMask());
  Same("MaxQuantity", QString::number(config.MaxQuantity()), QString::number(reloaded.MaxQuantity()));
  Same("ServerPassword written to the file", QString(), reloaded.ServerPassword());
  return 0;
}
