#include "appsetup.h"

#include "errorreport.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>

void SetUpApplication(QApplication &app)
{
  QApplication::setApplicationName(QStringLiteral("Tarnscan"));
  QApplication::setOrganizationName(QString());
  if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(style);
  QFile sheet(QStringLiteral(":/style/tarnscan.qss"));
  if (sheet.open(QIODevice::ReadOnly))
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
  InstallErrorReport();
}
