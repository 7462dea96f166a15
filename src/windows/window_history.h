#pragma once

#include "windows/secondary_window.h"

class QPushButton;
class QTextEdit;

// "History": the program's release history, read-only. While it is the active window it asks
// for the main window's once-a-second refresh; it stays where it was put.
class Window_History final : public SecondaryWindow
{
    Q_OBJECT

public:
    static constexpr QSize DesignSize{630, 303};
    static constexpr QSize MinimumSize{464, 185};
    static constexpr QSize MaximumSize{800, 600};

    // The live window, shown or hidden; a new one, shown, when there is none.
    static Window_History* Instance();

    // The release history as it is stored: ASCII, CR LF after every line.
    static QString releaseHistory();

    // Builds the window from its design (Instance() also shows it).
    Window_History();
    Q_DISABLE_COPY_MOVE(Window_History)

    QPushButton* PushButton_close = nullptr;
    QTextEdit* TextArea1 = nullptr;

    void PushButton_close_Action(QPushButton* button);
    void Event_Activate() override;

private:
    void Layout();
    void CreateControls0() override;
};
