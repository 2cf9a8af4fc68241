#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <string_view>

// Server description (reply of /api/system). An invalid (null) DateTime is
// the zero value and is written as JSON null.
class TSystemInfo
{
public:
  QString Application;
  QString Version;
  QDateTime DateTime;
  QString Name;
  qint32 MaxRequestSize = 0;
  QString Authentication;

  static constexpr std::string_view kTypeName = "TSystemInfo";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("Application", "Application", self.Application);
    field("Version", "Version", self.Version);
    field("DateTime", "DateTime", self.DateTime);
    field("Name", "Name", self.Name);
    field("MaxRequestSize", "MaxRequestSize", self.MaxRequestSize);
    field("Authentication", "Authentication", self.Authentication);
  }
};
