#pragma once

#include "shell/messageform.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class TMainForm;
}
class QLabel;
class TLayers;
class TMagnifier;
class TTypeAhead;

// The program's only window: a fixed 360 x 720 portrait panel with a top bar
// (title, keypad button, close button), the menu of seven tasks, the screen
// stack over MainLayout, the version label and a magnifying glass.
//
// After the window is first shown it pushes the greeting overlay; a few
// seconds later (5 s) the greeting goes, the menu and the close button show.
// A menu button creates its task screen (owner: this window) and pushes it on
// fLayers; while a screen is open the menu is hidden and the title shows the
// screen's caption. The close button empties the stack, or on the menu closes
// the window. Keys typed while the open task cannot take them wait for it
// (TTypeAhead); closing the task drops them.
class TMainForm : public QWidget
{
  Q_OBJECT

public:
  explicit TMainForm(QWidget *parent = nullptr);
  ~TMainForm() override;

  // How long the greeting stays, in milliseconds (5000). For tests; returns
  // the previous value. Applies to windows shown afterwards.
  static int SetGreetingDelay(int milliseconds);

  TLayers *Layers() const { return fLayers.get(); }
  TMessageForm *Greeting() const { return fGreeting; }
  TMagnifier *Magnifier() const { return fMagnifier; }
  // Keeps the keys typed while the open task cannot take them.
  TTypeAhead *TypeAhead() const { return fTypeAhead; }
  // Above the version, with the menu: "User <UserCode> · Branch <BranchCode>
  // · <server host>", from the settings as they are when the menu shows.
  QLabel *SessionLabel() const;

  // Menu buttons.
  void ProductLookupButtonClick();
  void ScannerLinkButtonClick();
  void DeliverPurchaseOrderButtonClick();
  void LocateStockButtonClick();
  void PickingListButtonClick();
  void LabelPrintingButtonClick();
  void ConfigurationButtonClick();
  // Close button: back to the menu, or on the menu end the program; but the
  // second tap of a double tap (two taps within 0.6 s) that closed a task
  // does nothing on the menu.
  void Button2Click();
  // Show the on-screen keyboard, or hide it when it is showing.
  void KeypadButtonClick();

  // Long tap: show the magnifier at the point (window coordinates).
  void FormGesture(const QPoint &point);
  // Finger moves and lifts: a move with exactly one finger centres the
  // magnifier under it, lifting hides it, everything else changes nothing.
  enum class TTouchAction { None, Down, Move, Up, Cancel };
  void FormTouch(TTouchAction action, int touchPoints, const QPoint &point);

protected:
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void FormCreate();
  void FormDestroy();
  void FormShow();
  void LayersChanged(TLayers *sender);
  void ShowSession();
  void TypeAheadOverflow();
  void GreetingFinished();
  void LoadTopBarIcons();
  bool InThisWindow(QObject *object) const;

  std::unique_ptr<Ui::TMainForm> ui;
  std::unique_ptr<TLayers> fLayers;
  TMagnifier *fMagnifier = nullptr;
  TTypeAhead *fTypeAhead = nullptr;
  QPointer<TMessageForm> fGreeting;
  bool fShown = false;
  bool fMousePressed = false;
  // Event times (ms) of the tap being handled on the close button, and of
  // the tap that last closed a task.
  std::optional<quint64> fCloseTap;
  std::optional<quint64> fTaskClosingTap;
};
