#pragma once

#include "windows/secondary_window.h"

class QLabel;
class QPushButton;
class QTextEdit;

// "Info", the about box: the program's icon, name, version text and description, the link to
// the maker's page about the program, the licence text, and buttons to close the box and to
// show the release history. Nothing of it survives its close.
class InfoWindow final : public SecondaryWindow
{
    Q_OBJECT

public:
    static constexpr QSize DesignSize{518, 414};
    static constexpr QSize MinimumSize{384, 372};
    static constexpr QSize MaximumSize{1024, 768};

    // The maker's page about the program, set when the program is built (CMake cache variable
    // QUELMAR_UPDATE_PAGE_URL). Opened only when it is an http or https address.
    static constexpr const char* UpdatePageURL = QUELMAR_UPDATE_PAGE_URL;

    // The live about box; a new one, placed over the main window and shown, when there is none.
    static InfoWindow* Instance();

    // The licence text as it is stored: four lines, CR LF after each.
    static QString licenceText();

    // Builds the window from its design (Instance() also shows and opens it).
    InfoWindow();
    Q_DISABLE_COPY_MOVE(InfoWindow)

    // Controls, in their order of creation.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Lable_version = nullptr;
    QPushButton* PushButton1 = nullptr;
    QLabel* Canvas1 = nullptr;
    QTextEdit* TextArea1 = nullptr;
    QPushButton* PushButton2 = nullptr;

    bool Label1_MouseDown(QLabel* label, int x, int y);
    bool Label3_MouseDown(QLabel* label, int x, int y);
    void PushButton1_Action(QPushButton* button);
    void PushButton2_Action(QPushButton* button);
    void Event_Open();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void CreateControls0() override;
};
