#pragma once

#include <QString>

#include <functional>

// The general error report: where a failure that no code handles ends up
// (a failed step of the UI queue, a click handler that threw, a settings file
// that could not be written back). The widget layer installs a message box;
// until then, and in programs without widgets, the text goes to qWarning.
//
// Report is safe from any thread; the installed report decides on which
// thread it shows the text. It never throws.
class TErrorReport final
{
public:
  TErrorReport() = delete;

  using TReport = std::function<void(const QString &message)>;

  // Install `report` (empty: back to qWarning). Returns the previous one.
  static TReport Set(TReport report);
  static void Report(const QString &message);
};
