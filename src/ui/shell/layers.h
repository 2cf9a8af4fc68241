#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

class TScreen;

// Thrown by TLayers::Add when a screen has no direct child named "BodyLayout".
class ELayersError : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// A stack of screens over one container widget.
//
// Pushing a screen moves its content ("BodyLayout", see screen.h) into the
// container and hides the content below; removing it shows the content below
// again and releases the screen after the current event (through the UI
// queue, see delayed.h). So a screen may remove itself from inside one of its
// own handlers.
//
// Ownership: the stack owns neither its container nor its screens. Screens are
// owned by whoever created them (their QObject parent); the stack only
// releases the ones it removes. Destroying the stack releases nothing.
//
// Layout: contents are added to the container's layout; when the container
// has none, the stack gives it a zero-margin QVBoxLayout. Hidden contents take
// no space, so the visible one fills the container. Other widgets of the
// container (the main window's menu) may share that layout.
//
// UI thread only.
class TLayers
{
public:
  using TChangeHandler = std::function<void(TLayers *sender)>;

  explicit TLayers(QWidget *container);
  ~TLayers();
  TLayers(const TLayers &) = delete;
  TLayers &operator=(const TLayers &) = delete;

  // Push a screen and show its content; returns the same screen.
  // Throws ELayersError("Unable to find BodyLayout") when the screen has no
  // content; the screen is then not pushed and the previous top content is
  // shown again.
  template <class T> T *Add(T *screen)
  {
    AddScreen(screen);
    return screen;
  }

  // Pop the given screen wherever it is in the stack and release it after the
  // current event. A screen that is not on the stack is ignored (no OnChange).
  void Remove(const QObject *screen);

  // Release every screen of the stack; always calls OnChange.
  void RemoveAll();

  // Calls OnChange with this stack as sender, if set.
  void Changed();

  // True if that very object is one of the stack's screens.
  bool Contains(const QObject *object) const;
  bool IsEmpty() const;
  int Count() const;

  // The top screen, or null when the stack is empty.
  TScreen *GetLayer() const;

  // Called after every Add, every Remove that found its screen and every
  // RemoveAll.
  void OnChange(TChangeHandler handler) { fOnChange = std::move(handler); }

  QWidget *Container() const { return fContainer; }

private:
  void AddScreen(TScreen *screen);
  void Prune();

  QPointer<QWidget> fContainer;
  std::vector<std::pair<QPointer<TScreen>, QPointer<QWidget>>> fList;
  TChangeHandler fOnChange;
};
