#pragma once
// The real message box, shown with QMessageBox.

// Makes showMessageBox show real boxes; called once at start.
void installWidgetMessageBox();
