#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// Base class of every screen, card and message overlay.
//
// A screen is a QWidget that is never shown as a window of its own. Its
// visible content is its one direct child widget named "BodyLayout"; a
// TLayers stack moves that content into the stack's container when the screen
// is pushed (see layers.h).
//
// Ownership:
// - The screen is owned by its QObject parent, the "owner" given to the
//   constructor (the main window, or the screen that pushes it on its own
//   stack). A stack never owns screens; it only releases them on Remove.
// - The content stays owned by its screen after it has been reparented into a
//   container: the destructor deletes it, so the content never outlives its
//   screen.
//
// Once pushed, the content's widgets are no longer QObject children of the
// screen: look them up through Body() (or keep the Designer ui pointers), not
// with findChild on the screen.
//
// Subclasses build their controls (usually with a Designer form whose
// top-level widget holds a "BodyLayout" child) in their constructor and set
// their caption with setWindowTitle() or in the form. The subclass destructor
// runs before the content is deleted, so it may still touch its controls.
class TScreen : public QWidget
{
  Q_OBJECT

public:
  using TCloseHandler = std::function<void(TScreen *screen)>;

  // The screen starts hidden and stays hidden; only its content is shown.
  explicit TScreen(QWidget *owner);
  ~TScreen() override;

  // The screen's caption; empty when it has none. The main window shows the
  // caption of its top screen as its title.
  QString Caption() const { return windowTitle(); }

  // The content: the first direct child named exactly "BodyLayout"
  // (case-sensitive; children of children are not searched). Once found it is
  // remembered, also after it has been moved into a container. Null when the
  // screen has none.
  QWidget *Body();

  // The user asks to close the task this screen belongs to (the main
  // window's close button). True: it may close now. False: the screen has
  // asked the user first (work not booked) and calls `close` itself once the
  // user agrees. The screen on top of a stack answers for what it shows.
  virtual bool QueryClose(const std::function<void()> &close)
  {
    Q_UNUSED(close);
    return true;
  }

  // Close the screen: calls the close handler, which the stack that holds the
  // screen sets to remove it from that stack. QWidget::close() does the same.
  void Close() { close(); }

  // Set by TLayers::Add; cleared when the screen leaves the stack or the stack
  // goes. Not for other callers.
  void SetCloseHandler(TCloseHandler handler) { fCloseHandler = std::move(handler); }

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  QPointer<QWidget> fBody;
  TCloseHandler fCloseHandler;
};
