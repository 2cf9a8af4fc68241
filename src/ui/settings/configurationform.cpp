#include "configurationform.h"

#include "events/client.h"
#include "events/uiqueue.h"
#include "screens/editbehaviour.h"
#include "screens/regional.h"
#include "settings/config.h"
#include "ui_configurationform.h"
#include "web/econverterror.h"

#include <exception>

TConfigurationForm::TConfigurationForm(QWidget *owner)
  : TScreen(owner)
  , ui(std::make_unique<Ui::TConfigurationForm>())
{
  ui->setupUi(this);

  TEditBehaviour::SetKeyboard(ui->ServerAddressEdit, TKeyboardKind::Url);
  TEditBehaviour::SetKeyboard(ui->ServerUsernameEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::SetKeyboard(ui->ServerPasswordEdit, TKeyboardKind::Password);
  TEditBehaviour::SetKeyboard(ui->UserCodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->UserCodeEdit);
  TEditBehaviour::SetKeyboard(ui->BranchCodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->BranchCodeEdit);
  TEditBehaviour::SetKeyboard(ui->LocationMaskEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::SetKeyboard(ui->MaxQuantityEdit, TKeyboardKind::NumberPad);
  for (QLineEdit *edit : {ui->ServerAddressEdit, ui->ServerUsernameEdit, ui->ServerPasswordEdit, ui->UserCodeEdit,
                          ui->BranchCodeEdit, ui->LocationMaskEdit, ui->MaxQuantityEdit})
    TEditBehaviour::Attach(edit)->OnEnter(this, &TConfigurationForm::EditSelectAll);

  FormCreate();
}

TConfigurationForm::~TConfigurationForm()
{
  FormDestroy();
}

void TConfigurationForm::FormCreate()
{
  // Config() loads the settings on first use and throws when they cannot be
  // read; the screen is then not created.
  TConfig &config = Config();
  ui->ServerAddressEdit->setText(config.ServerAddress());
  ui->ServerUsernameEdit->setText(config.ServerUsername());
  ui->ServerPasswordEdit->setText(config.ServerPassword());
  ui->UserCodeEdit->setText(config.UserCode());
  ui->BranchCodeEdit->setText(config.BranchCode());
  ui->LocationMaskEdit->setText(config.LocationMask());
  ui->MaxQuantityEdit->setText(QString::number(config.MaxQuantity()));
}

void TConfigurationForm::FormDestroy()
{
  // Called from the destructor: nothing may leave it.
  try {
    Apply();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    QString message = QStringLiteral("Unknown error");
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception &e) {
      message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    TUiQueue::ReportError(message);
  }
}

void TConfigurationForm::Apply()
{
  // Max Quantity is read first: a text that is not a whole number stops the
  // apply step before anything has changed, so the settings in memory never
  // differ from the saved file by half an edit.
  const QString maxQuantity = ui->MaxQuantityEdit->text();
  const std::optional<qint32> value = TRegional::ParseInteger(maxQuantity);
  if (!value)
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value for %2 type")
                          .arg(maxQuantity, QStringLiteral("Integer"))
                          .toStdString());

  TConfig &config = Config();
  config.SetServerAddress(ui->ServerAddressEdit->text());
  config.SetServerUsername(ui->ServerUsernameEdit->text());
  config.SetServerPassword(ui->ServerPasswordEdit->text());
  config.SetUserCode(ui->UserCodeEdit->text());
  config.SetBranchCode(ui->BranchCodeEdit->text());
  config.SetLocationMask(ui->LocationMaskEdit->text());
  config.SetMaxQuantity(*value);
  config.Save();
  TClient::Reset();
}

void TConfigurationForm::EditSelectAll(QObject *sender)
{
  TEditBehaviour::SelectAll(sender);
}

QLineEdit *TConfigurationForm::ServerAddressEdit() const { return ui->ServerAddressEdit; }
QLineEdit *TConfigurationForm::ServerUsernameEdit() const { return ui->ServerUsernameEdit; }
QLineEdit *TConfigurationForm::ServerPasswordEdit() const { return ui->ServerPasswordEdit; }
QLineEdit *TConfigurationForm::UserCodeEdit() const { return ui->UserCodeEdit; }
QLineEdit *TConfigurationForm::BranchCodeEdit() const { return ui->BranchCodeEdit; }
QLineEdit *TConfigurationForm::LocationMaskEdit() const { return ui->LocationMaskEdit; }
QLineEdit *TConfigurationForm::MaxQuantityEdit() const { return ui->MaxQuantityEdit; }
