#pragma once
// Starts the version check job for the main window: the job turns the given
// menu item off while it runs and opens web addresses with the default handler.
class QAction;

void startVersionCheck(QAction* menuItem);
