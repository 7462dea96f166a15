#pragma once

#include "windows/secondary_window.h"

#include <QStringList>

class QPushButton;
class QTreeWidget;

// "List of PC own IP addresses": the PC's own IPv4 addresses with the adapter that carries
// each. The main window says what to list; this window only places itself over the main window
// and asks for the main window's refresh while it is the active window.
class Window_DiagData final : public SecondaryWindow
{
    Q_OBJECT

public:
    static constexpr QSize DesignSize{464, 185};
    static constexpr QSize MaximumSize{800, 600};

    // The live window, shown or hidden; a new one, shown, when there is none. A call made
    // while the window is being created returns that window.
    static Window_DiagData* Instance();

    // Builds the window from its design (Instance() also shows it).
    Window_DiagData();
    Q_DISABLE_COPY_MOVE(Window_DiagData)

    QPushButton* PushButton_close = nullptr;
    QTreeWidget* Listbox_Own_IP_Interfaces = nullptr;

    // Shows `addresses` with the adapter (`types`, one per address) that carries each, in place
    // of what the list held.
    void showAddresses(const QStringList& addresses, const QStringList& types);

    void PushButton_close_Action(QPushButton* button);
    void Event_Activate() override;

private:
    void Layout();
    void CreateControls0() override;
};
