#include "shell/appsetup.h"
#include "mainwindow/mainform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
  QApplication app(argc, argv);
  SetUpApplication(app);
  TMainForm mainForm;
  mainForm.show();
  return app.exec();
}
