#pragma once

#include "windows/secondary_window.h"

class QLabel;
class QPushButton;

// "Please wait": stands over the main window while a ping sweep runs, names the swept range in
// its title and the address being pinged in its status line, and offers the one way to end a
// sweep early. The sweep shows it, tells it what to show and hides it; the window only places itself over
// the main window at each activation and reports Cancel (the button or Escape).
class Window_Wait_for_Ping final : public SecondaryWindow
{
    Q_OBJECT

public:
    // Shown at its design size: it cannot be resized, and its controls are laid out for it
    // (the design's larger minimum size is not applied).
    static constexpr QSize DesignSize{386, 121};

    // The live window, shown or hidden; a new one, shown, when there is none.
    static Window_Wait_for_Ping* Instance();

    // Builds the window from its design (Instance() also shows it).
    Window_Wait_for_Ping();
    Q_DISABLE_COPY_MOVE(Window_Wait_for_Ping)

    QLabel* Label_ScanStatus = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* PushButton1 = nullptr;

    // The swept range, as the title.
    void showRange(const QString& range);
    // The address being pinged, in the status line (empty: none yet).
    void showStatus(const QString& address);

    void PushButton1_Action(QPushButton* button);
    void Event_Activate() override;

Q_SIGNALS:
    // The user asked to end the sweep (Cancel or Escape); the window itself stays as it is.
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Layout();
    void CreateControls0() override;
};
