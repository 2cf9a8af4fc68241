#include "layers.h"

#include "delayed.h"
#include "screen.h"

#include <QLayout>
#include <QVBoxLayout>

#include <algorithm>

TLayers::TLayers(QWidget *container) : fContainer(container)
{
  if (fContainer && !fContainer->layout()) {
    auto *layout = new QVBoxLayout(fContainer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
}

TLayers::~TLayers()
{
  // The screens outlive the stack (their owner frees them); they must not
  // call back into it when closed.
  for (auto &[screen, content] : fList)
    if (screen)
      screen->SetCloseHandler(nullptr);
}

void TLayers::Prune()
{
  // A screen destroyed with its owner while still on the stack leaves a dead
  // pair behind; it is simply forgotten.
  fList.erase(std::remove_if(fList.begin(), fList.end(), [](const auto &pair) { return pair.first.isNull(); }),
              fList.end());
}

void TLayers::AddScreen(TScreen *screen)
{
  Prune();
  QWidget *previous = fList.empty() ? nullptr : fList.back().second.data();
  if (previous)
    previous->hide();

  QWidget *content = screen ? screen->Body() : nullptr;
  if (!content) {
    // Not pushed: the screen below stays the top and is shown again.
    if (previous)
      previous->show();
    throw ELayersError("Unable to find BodyLayout");
  }

  fList.emplace_back(screen, content);
  screen->SetCloseHandler([this](TScreen *closed) { Remove(closed); });

  if (content->parentWidget() != fContainer)
    content->setParent(fContainer);
  if (QLayout *layout = fContainer->layout(); layout && layout->indexOf(content) < 0)
    layout->addWidget(content);
  content->show();
  content->raise();
  Changed();
}

void TLayers::Remove(const QObject *screen)
{
  Prune();
  auto it = std::find_if(fList.begin(), fList.end(), [screen](const auto &pair) { return pair.first == screen; });
  if (it == fList.end())
    return;
  TScreen *form = it->first;
  QPointer<QWidget> content = it->second;
  fList.erase(it);

  const bool wasVisible = content && content->isVisibleTo(fContainer);
  form->SetCloseHandler(nullptr);
  // The content stays in the container until the release step deletes it
  // with its screen, but hidden, so it does not share the container with the
  // screen below in the meantime.
  if (content)
    content->hide();
  DelayedReleaseComponent(form);

  if (wasVisible && !fList.empty() && fList.back().second)
    fList.back().second->show();
  Changed();
}

void TLayers::RemoveAll()
{
  Prune();
  std::vector<std::pair<QPointer<TScreen>, QPointer<QWidget>>> list;
  list.swap(fList);
  for (auto &[screen, content] : list) {
    screen->SetCloseHandler(nullptr);
    if (content)
      content->hide();
    DelayedReleaseComponent(screen);
  }
  Changed();
}

void TLayers::Changed()
{
  if (fOnChange) {
    TChangeHandler handler = fOnChange;
    handler(this);
  }
}

bool TLayers::Contains(const QObject *object) const
{
  if (!object)
    return false;
  return std::any_of(fList.begin(), fList.end(), [object](const auto &pair) { return pair.first == object; });
}

bool TLayers::IsEmpty() const
{
  return Count() == 0;
}

int TLayers::Count() const
{
  return static_cast<int>(
    std::count_if(fList.begin(), fList.end(), [](const auto &pair) { return !pair.first.isNull(); }));
}

TScreen *TLayers::GetLayer() const
{
  for (auto it = fList.rbegin(); it != fList.rend(); ++it)
    if (it->first)
      return it->first;
  return nullptr;
}
