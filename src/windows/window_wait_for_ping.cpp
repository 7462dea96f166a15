#include "windows/window_wait_for_ping.h"

#include "windows/live_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace {
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #000000; background: transparent;"));
    label->setFocusPolicy(Qt::NoFocus);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    return label;
}
} // namespace

Window_Wait_for_Ping* Window_Wait_for_Ping::Instance()
{
    return LiveWindow<Window_Wait_for_Ping>::instance();
}

Window_Wait_for_Ping::Window_Wait_for_Ping()
    : SecondaryWindow(LiveWindow<Window_Wait_for_Ping>::slot(), Activation::Handled, DesignSize)
{
    Layout();
    CreateControls();
}

void Window_Wait_for_Ping::Layout()
{
    // Movable (a title bar) but without close, minimise or maximise buttons, and of one size;
    // while it is shown the other windows take no input, yet show() returns at once.
    design::applyWindowDesign(this, "Window_Wait_for_Ping", QStringLiteral("Please wait"),
                              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint, DesignSize, DesignSize,
                              DesignSize);
    setWindowModality(Qt::ApplicationModal);
}

void Window_Wait_for_Ping::CreateControls0()
{
    using namespace design;

    Label_ScanStatus = makeLabel(this, "Label_ScanStatus", QStringLiteral("Untitled"));
    m_anchors.place(Label_ScanStatus, {20, 52, 346, 20}, Top | Right);

    Label1 = makeLabel(this, "Label1", QStringLiteral(". . . scanning . . ."));
    QFont large = Label1->font();
    large.setPointSize(16);
    Label1->setFont(large);
    m_anchors.place(Label1, {0, 7, 386, 40}, Left | Top | Right);

    PushButton1 = makeButton(this, "PushButton1", QStringLiteral("Cancel"));
    m_anchors.place(PushButton1, {286, 79, 80, 22}, Left | Top);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(PushButton1); });

    // The cancel button: Escape presses it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, PushButton1, &QPushButton::click);
}

void Window_Wait_for_Ping::showRange(const QString& range)
{
    setWindowTitle(range);
}

void Window_Wait_for_Ping::showStatus(const QString& address)
{
    Label_ScanStatus->setText(address);
}

void Window_Wait_for_Ping::PushButton1_Action(QPushButton*)
{
    Q_EMIT cancelRequested();
}

void Window_Wait_for_Ping::Event_Activate()
{
    PlaceOverMainWindow();
}

void Window_Wait_for_Ping::closeEvent(QCloseEvent* event)
{
    // No close box: the window manager's close (Alt+F4) must not end the window in the middle
    // of a sweep, whose end hides it. Only the program itself closes it.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    SecondaryWindow::closeEvent(event);
}
