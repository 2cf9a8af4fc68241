#pragma once

#include <QString>

// The general error report: a failure that no code handles (an exception
// caught by TUiQueue) is shown in a message box with the error text, and the
// program carries on. The box is not modal and does not block: it is shown
// with show(), never exec(), and deletes itself when closed. The text is
// shown as plain text, whatever it looks like.

// Install the message box as TUiQueue's error report. Safe to call again.
void InstallErrorReport();

// Show one report box now. UI thread; other threads go through the report
// installed above, which hands the text to the UI thread.
void ShowErrorReport(const QString &message);
