#pragma once

#include <QLabel>

// A label that draws a faint mirror image of its text below the text (the
// main window's title). The label must be taller than its text for the
// reflection to show; the text itself is drawn at the top.
class TReflectionLabel : public QLabel
{
  Q_OBJECT

public:
  explicit TReflectionLabel(QWidget *parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
};
