#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TShiftOutcomesForm;
}
class QLabel;
class QListView;
class QPushButton;
class TShiftOutcomesModel;

// The shift's bookings on one screen, newest first (TShiftOutcomesModel over
// the shift log): what each booking did, and for an uncertain one what the
// check with the server found. Rows change in place as outcomes and checks
// arrive.
//
// Shown over whatever the window shows (an open task or the menu) without
// taking its place: the main window lays it over its area below the top bar
// and hides it again (Close, or the top bar's buttons); nothing below it is
// closed or changed, and keys typed meanwhile wait for the task (the main
// window holds them while the list is visible). It takes no focus: the
// task's field keeps it.
//
// Owned by its Qt parent (the main window); UI thread only.
class TShiftOutcomesForm final : public QWidget
{
  Q_OBJECT

public:
  explicit TShiftOutcomesForm(QWidget *parent);
  ~TShiftOutcomesForm() override;

  TShiftOutcomesModel *Model() const { return fModel; }
  QListView *OutcomesList() const;
  QPushButton *CloseListButton() const;
  QLabel *NoteLabel() const;
  QLabel *EmptyLabel() const;

  // Shows the list from its top (the newest booking).
  void Open();
  // Hides it; Closed follows.
  void CloseListButtonClick();

signals:
  void Closed();

private:
  void UpdateEmpty();

  std::unique_ptr<Ui::TShiftOutcomesForm> ui;
  TShiftOutcomesModel *fModel = nullptr;
};
