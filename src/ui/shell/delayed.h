#pragma once

class QObject;
class QWidget;

// Steps on the ordered UI queue (TUiQueue). Each runs after the current
// handler has returned, also when called on the UI thread, and does nothing
// when its target has been destroyed in the meantime. UI thread only.

// Give the widget the keyboard focus (and activate its window). A line edit
// that has the focus already gets its text selected, as on focus entry. A
// widget that is disabled or hidden when the step runs takes the focus once
// it is enabled and shown again, unless a newer request came or the user
// put the focus into another field meanwhile.
void DelayedSetFocus(QWidget *control);

// Delete the object. Use this (never deleteLater) to release a screen from
// inside one of its own handlers: the step keeps its place in posting order
// with every other queued step.
void DelayedReleaseComponent(QObject *component);
