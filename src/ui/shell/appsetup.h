#pragma once

class QApplication;

// Application-wide set-up shared by the program and its start-up benchmark:
// application name "Tarnscan" (no organisation), the Fusion style with the
// Tarnscan style sheet, and the general error report.
void SetUpApplication(QApplication &app);
