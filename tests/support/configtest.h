#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QThreadPool>

#include <future>

// What the two settings tests (tst_config, tst_config_nokeyring) share: a
// temporary folder with a settings file of its own for every case, and
// reading and writing those files as bytes.
namespace ConfigTest {

// The byte order mark the settings file starts with.
inline const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

// The file's bytes, or "<missing>" when it cannot be read.
QByteArray ReadAll(const QString &path);

// Writes the bytes as the whole file, making its folders; fails the test when
// it cannot.
void WriteAll(const QString &path, const QByteArray &bytes);

// Runs a call on a pool thread (no event loop running there) and waits.
template <typename F> void RunOnPool(F &&call)
{
  std::promise<void> done;
  QThreadPool::globalInstance()->start([&] {
    call();
    done.set_value();
  });
  done.get_future().wait();
}

// A temporary folder for the test process, removed with it.
class TFolder
{
public:
  TFolder();
  TFolder(const TFolder &) = delete;
  TFolder &operator=(const TFolder &) = delete;

  // A path inside the folder.
  QString FilePath(const QString &name) const { return fDir.filePath(name); }
  // A settings file path that no case has used: "caseN/Tarnscan.config".
  QString NewPath();
  // Points XDG_CONFIG_HOME at the folder's "xdg", so that Config() and
  // TConfig::DefaultPath() use ConfigHomeFile(). Before the first Config().
  void UseAsConfigHome() const;
  QString ConfigHomeFile() const { return FilePath(QStringLiteral("xdg/Tarnscan.config")); }

private:
  QTemporaryDir fDir;
  int fNext = 0;
};

}  // namespace ConfigTest
