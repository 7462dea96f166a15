/*
 * Centres a given window over the main window at main top + 85, or empties the main window's
 * feedback label and stops its refresh timer.
 */
#include "windows/shared_window_handlers.h"

#include "main_window/window1.h"
#include "discovery/window_placement.h"

#include <QLabel>
#include <QTimer>

void PlaceOverMainWindow(QWidget* window)
{
    Window1* main = Window1::Instance();
    // Left is set first with the window's current top kept; for example, main left 100, width 800
    // and own width 464 give 268.
    window->move(discovery::centredLeft(main->x(), main->width(), window->width()), window->y());
    window->move(window->x(), main->y() + 85);
}

void Event_Deactivate()
{
    Window1* main = Window1::Instance();
    main->Label1_for_Diag_feedback->setText(QString());
    main->Timer_Window1->stop();
}
