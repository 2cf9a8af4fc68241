#pragma once

#include "shell/screen.h"

#include <memory>

namespace Ui {
class TConfigurationForm;
}
class QLineEdit;

// The settings screen: the seven settings in labelled fields.
//
// Filled from the settings object when it is created; nothing changes while
// the user types. When the screen is destroyed (the main window's close
// button releases it, or the program ends) every field is written back, the
// settings are saved and the cached server client is dropped, so the next
// request uses the new address and credentials.
//
// A Max Quantity that is not a whole 32-bit number stops the apply step with
// "'<text>' is not a valid integer value for Integer type" before anything is
// applied: the settings stay as they were, nothing is saved and the client is
// not reset. That failure, and a failing Save, go to the general error report;
// no exception leaves the destructor.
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

  // The apply step of the destructor (copy back, Save, reset the client).
  // Throws on the first failure.
  void Apply();

private:
  void FormCreate();
  void FormDestroy();

  std::unique_ptr<Ui::TConfigurationForm> ui;
};
