#include "windows/window_ipconfig.h"

#include "platform/message_box.h"
#include "platform/shell_command_runner.h"
#include "windows/live_window.h"
#include "windows/window_placement.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>

namespace {
const QString CopyCaption = QStringLiteral("Copy");

// The number a failed run is reported with. The error code says why a run did not come to
// its end; a command that ran to its end and failed has error code 0, and then its exit
// status is the number that shows the failure.
int failureNumber(const platform::ShellCommandRunner& runner)
{
    return runner.errorCode() != 0 ? runner.errorCode() : runner.exitStatus();
}
} // namespace

Window_ipconfig* Window_ipconfig::Instance()
{
    return LiveWindow<Window_ipconfig>::instance();
}

Window_ipconfig::Window_ipconfig()
    : SecondaryWindow(LiveWindow<Window_ipconfig>::slot(), Activation::Ignored, DesignSize)
{
    Layout();
    CreateControls();
}

void Window_ipconfig::Layout()
{
    design::applyWindowDesign(this, "Window_ipconfig", QStringLiteral("ipconfig"), design::FullTitleBar,
                              DesignSize, MinimumSize, MaximumSize);
}

void Window_ipconfig::CreateControls0()
{
    using namespace design;

    TextArea_ipconfig = new QTextEdit(this);
    TextArea_ipconfig->setObjectName(QStringLiteral("TextArea_ipconfig"));
    setUpTextArea(TextArea_ipconfig, Qt::white, Qt::black);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter); // a fixed-width face where Courier New is missing
    font.setFixedPitch(true);
    // The design's sizes are pixels at 100 % scale; the layout is cut to them.
    font.setPixelSize(14);
    font.setBold(true);
    font.setItalic(false);
    font.setUnderline(false);
    TextArea_ipconfig->setFont(font);
    TextArea_ipconfig->setReadOnly(false);
    TextArea_ipconfig->setAcceptRichText(true);
    TextArea_ipconfig->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TextArea_ipconfig, &QTextEdit::customContextMenuRequested, this, &Window_ipconfig::showTextContextMenu);
    m_anchors.place(TextArea_ipconfig, {0, 0, 696, 846}, Left | Top | Right | Bottom);

    PushButton_Refresh = makeButton(this, "PushButton_Refresh", QStringLiteral("&Refresh"));
    m_anchors.place(PushButton_Refresh, {20, 858, 80, 22}, Left | Bottom);
    connect(PushButton_Refresh, &QPushButton::clicked, this,
            [this] { PushButton_Refresh_Action(PushButton_Refresh); });

    PushButton_Close = makeButton(this, "PushButton_Close", QStringLiteral("&Close"));
    m_anchors.place(PushButton_Close, {596, 858, 80, 22}, Right | Bottom);
    connect(PushButton_Close, &QPushButton::clicked, this, [this] { PushButton_Close_Action(PushButton_Close); });

    setTabOrder(TextArea_ipconfig, PushButton_Refresh);
    setTabOrder(PushButton_Refresh, PushButton_Close);
}

void Window_ipconfig::runIpconfig()
{
    platform::ShellCommandRunner runner;
    runner.execute(QStringLiteral("ipconfig"));
    if (runner.exitStatus() != 0) {
        platform::showMessage(QStringLiteral("Error code: ") + QString::number(failureNumber(runner)));
        return;
    }
    // Shown as it came: adapter names that look like markup stay as typed.
    TextArea_ipconfig->setPlainText(runner.result());
}

void Window_ipconfig::PushButton_Refresh_Action(QPushButton*)
{
    Window_ipconfig* window = Instance();
    window->TextArea_ipconfig->clear();
    window->runIpconfig();
}

void Window_ipconfig::PushButton_Close_Action(QPushButton*)
{
    Instance()->setVisible(false);
}

void Window_ipconfig::Event_Open()
{
    placeAt(QPoint(0, 40));
}

bool Window_ipconfig::TextArea_ipconfig_ConstructContextualMenu(QTextEdit*, QMenu* base, int, int)
{
    base->addAction(CopyCaption);
    return false;
}

bool Window_ipconfig::TextArea_ipconfig_ContextualMenuAction(QTextEdit* area, QAction* hitItem)
{
    if (hitItem && hitItem->text().compare(CopyCaption, Qt::CaseInsensitive) == 0)
        area->copy();
    return true;
}

void Window_ipconfig::showTextContextMenu(const QPoint& position)
{
    QMenu menu(this);
    TextArea_ipconfig_ConstructContextualMenu(TextArea_ipconfig, &menu, position.x(), position.y());
    QAction* chosen = menu.exec(TextArea_ipconfig->viewport()->mapToGlobal(position));
    if (chosen)
        TextArea_ipconfig_ContextualMenuAction(TextArea_ipconfig, chosen);
}

