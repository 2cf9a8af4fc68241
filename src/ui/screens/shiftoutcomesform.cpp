/*
 * Lays the list view over the outcomes model and switches between the list and a label for the
 * empty case. The model's signals drive that switch through UpdateEmpty. Open and
 * CloseListButtonClick only show and hide the widget, so the model keeps following the log while
 * it is hidden.
 */
#include "shiftoutcomesform.h"
#include "ui_shiftoutcomesform.h"

#include "shiftoutcomesmodel.h"

#include "events/uiqueue.h"

#include <QListView>
#include <QPushButton>
#include <QScroller>

TShiftOutcomesForm::TShiftOutcomesForm(QWidget *parent)
  : QWidget(parent)
  , ui(std::make_unique<Ui::TShiftOutcomesForm>())
{
  ui->setupUi(this);
  // Opaque: nothing of the task below shows through (the style sheet's
  // background needs this on a plain QWidget).
  setAttribute(Qt::WA_StyledBackground);
  fModel = new TShiftOutcomesModel(this);
  ui->OutcomesList->setModel(fModel);
  // A finger drags the list.
  QScroller::grabGesture(ui->OutcomesList->viewport(), QScroller::TouchGesture);
  connect(ui->CloseListButton, &QPushButton::clicked, this,
          [this] { TUiQueue::Guard([this] { CloseListButtonClick(); }); });
  // Only signals that can alter the row count matter here; dataChanged leaves it as it was.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(fModel, signal, this, [this] { UpdateEmpty(); });
  connect(fModel, &QAbstractItemModel::modelReset, this, [this] { UpdateEmpty(); });
  // The model filled itself in its constructor, before these connections existed, so the first
  // state is set by hand.
  UpdateEmpty();
  setVisible(false);
}

TShiftOutcomesForm::~TShiftOutcomesForm() = default;

QListView *TShiftOutcomesForm::OutcomesList() const
{
  return ui->OutcomesList;
}

QPushButton *TShiftOutcomesForm::CloseListButton() const
{
  return ui->CloseListButton;
}

QLabel *TShiftOutcomesForm::NoteLabel() const
{
  return ui->NoteLabel;
}

QLabel *TShiftOutcomesForm::EmptyLabel() const
{
  return ui->EmptyLabel;
}

void TShiftOutcomesForm::Open()
{
  ui->OutcomesList->scrollToTop();
  show();
  raise();
}

void TShiftOutcomesForm::CloseListButtonClick()
{
  // A second close while hidden does nothing, so Closed is emitted once for each time the list is
  // shown.
  if (isHidden())
    return;
  hide();
  emit Closed();
}

void TShiftOutcomesForm::UpdateEmpty()
{
  const bool empty = fModel->rowCount() == 0;
  ui->EmptyLabel->setVisible(empty);
  ui->OutcomesList->setVisible(!empty);
}
