/*
 * Shows the release history from a compiled-in Qt resource in a read-only text area, with a Close
 * button that hides the live window. Layout then CreateControls build it. An activation only asks
 * for the main window's refresh and never moves the window.
 */
#include "windows/window_history.h"

#include "windows/live_window.h"

#include <QPushButton>
#include <QTextEdit>

Window_History* Window_History::Instance()
{
    return LiveWindow<Window_History>::instance();
}

QString Window_History::releaseHistory()
{
    return design::resourceText(QStringLiteral(":/texts/release_history.txt"));
}

Window_History::Window_History()
    : SecondaryWindow(LiveWindow<Window_History>::slot(), Activation::Handled, DesignSize)
{
    Layout();
    CreateControls();
}

void Window_History::Layout()
{
    // Unlike the address window, it can shrink from its 630 by 303 design to 464 by 185 and grow
    // to 800 by 600.
    design::applyWindowDesign(this, "Window_History", QStringLiteral("History"), design::CloseBoxOnly,
                              DesignSize, MinimumSize, MaximumSize);
}

void Window_History::CreateControls0()
{
    using namespace design;

    PushButton_close = makeButton(this, "PushButton_close", QStringLiteral("&Close"), QStringLiteral("Close this window"));
    // Anchoring keeps 20 to the right (630 - 530 - 80) and 18 to the bottom (303 - 263 - 22).
    m_anchors.place(PushButton_close, {530, 263, 80, 22}, Right | Bottom);
    connect(PushButton_close, &QPushButton::clicked, this, [this] { PushButton_close_Action(PushButton_close); });

    TextArea1 = new QTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setToolTip(QStringLiteral("Releases history"));
    setUpReadOnlyTextArea(TextArea1);
    // The text is set only here, when the window is built.
    TextArea1->setPlainText(releaseHistory());
    m_anchors.place(TextArea1, {20, 20, 590, 231}, Left | Top | Right | Bottom);

    setTabOrder(PushButton_close, TextArea1);
}

void Window_History::PushButton_close_Action(QPushButton*)
{
    // Hiding keeps the window in its live slot for the next Instance().
    Instance()->setVisible(false);
}

void Window_History::Event_Activate()
{
    // With no placement here, the window stays wherever the user left it.
    Q_EMIT refreshWanted();
}

