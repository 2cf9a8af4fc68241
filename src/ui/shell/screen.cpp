#include "screen.h"

#include <QCloseEvent>

TScreen::TScreen(QWidget *owner) : QWidget(owner)
{
  // Never a window and never shown itself: explicitly hidden, so showing the
  // owner does not show it.
  hide();
}

TScreen::~TScreen()
{
  fCloseHandler = nullptr;
  // The content may live in a stack's container by now; it goes with us.
  delete fBody.data();
}

QWidget *TScreen::Body()
{
  if (!fBody)
    fBody = findChild<QWidget *>(QStringLiteral("BodyLayout"), Qt::FindDirectChildrenOnly);
  return fBody;
}

void TScreen::closeEvent(QCloseEvent *event)
{
  // The stack's handler only removes the screen (released later), so the
  // close action itself is left as it is.
  if (fCloseHandler) {
    TCloseHandler handler = fCloseHandler;
    handler(this);
  }
  event->accept();
}
