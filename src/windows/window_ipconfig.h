#pragma once

#include "windows/secondary_window.h"

class QAction;
class QMenu;
class QPushButton;
class QTextEdit;

// "ipconfig": the whole output of the IP-configuration command in white on black, with
// Refresh, Close and a context menu that copies the selection. It parses nothing and never
// touches the main window's refresh.
class Window_ipconfig final : public SecondaryWindow
{
    Q_OBJECT

public:
    static constexpr QSize DesignSize{696, 892};
    static constexpr QSize MinimumSize{64, 64};
    static constexpr QSize MaximumSize{32000, 32000};

    // The live window, shown or hidden; a new one, shown at left 0, top 40, when there is none.
    static Window_ipconfig* Instance();

    // Builds the window from its design (Instance() also shows and opens it).
    Window_ipconfig();
    Q_DISABLE_COPY_MOVE(Window_ipconfig)

    QTextEdit* TextArea_ipconfig = nullptr;
    QPushButton* PushButton_Refresh = nullptr;
    QPushButton* PushButton_Close = nullptr;

    bool TextArea_ipconfig_ConstructContextualMenu(QTextEdit* area, QMenu* base, int x, int y);
    bool TextArea_ipconfig_ContextualMenuAction(QTextEdit* area, QAction* hitItem);
    void PushButton_Refresh_Action(QPushButton* button);
    void PushButton_Close_Action(QPushButton* button);
    void Event_Open();

    // Runs "ipconfig": its whole output replaces the text. A failed run leaves the text as it
    // is and says so in a message box.
    void runIpconfig();

private:
    void Layout();
    void CreateControls0() override;
    void showTextContextMenu(const QPoint& position);
};
