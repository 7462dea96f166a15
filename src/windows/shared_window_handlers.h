#pragma once

class QWidget;

// Handlers that several secondary windows share; they act on the main window.

// Puts `window` centred over the main window's current middle, main top + 85 (left first,
// then top). Not clamped to the screen.
void PlaceOverMainWindow(QWidget* window);

// The deactivation of the own-address, release-history and please-wait windows: the main
// window's feedback label is emptied and its refresh timer stopped. Nothing of the window
// being deactivated is used, so all three behave alike.
void Event_Deactivate();
