/*
 * Builds the about box from fixed design rectangles: labels for the name, description, update link
 * and version, the program icon, the licence text and two buttons. The anchors keep the right-hand
 * labels and Close with the right edge and let the licence text stretch both ways. The version
 * label shows its placeholder until Event_Open runs, which the live-window accessor does after the
 * first show. Presses on the name and link labels reach their handlers through this window's event
 * filter, which never consumes them.
 */
#include "windows/info_window.h"

#include "app/quelmar.h"
#include "windows/live_window.h"
#include "windows/web_address.h"
#include "windows/window_history.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>

namespace {
// A label of the box on the window's own background, in the system's text colour (black in
// a light theme; readable in a dark one). `pixels` 0 keeps the system font's size; the
// design's sizes are pixels at 100 % scale, and the labels' boxes are cut to them.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int pixels, bool bold)
{
    // Plain-text format keeps any markup-like characters literal.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // A positive size replaces the font's size with a pixel size; the bold flag is applied either
    // way.
    if (pixels > 0)
        font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    // No background fill, so the label shows the window's own background.
    label->setAutoFillBackground(false);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}
} // namespace

InfoWindow* InfoWindow::Instance()
{
    // Returns the live window, or a new one that is shown and then opened.
    return LiveWindow<InfoWindow>::instance();
}

QString InfoWindow::licenceText()
{
    // Empty when the resource is missing; otherwise the text as stored.
    return design::resourceText(QStringLiteral(":/texts/licence.txt"));
}

// Activation::Ignored makes the base's event handling call no Event_Activate or Event_Deactivate
// for this window.
InfoWindow::InfoWindow()
    : SecondaryWindow(LiveWindow<InfoWindow>::slot(), Activation::Ignored, DesignSize)
{
    Layout();
    CreateControls();
}

void InfoWindow::Layout()
{
    // CloseBoxOnly gives a title and a close box only. The window starts at the design size, held
    // between MinimumSize and MaximumSize.
    design::applyWindowDesign(this, "InfoWindow", QStringLiteral("Info"), design::CloseBoxOnly,
                              DesignSize, MinimumSize, MaximumSize);
}

void InfoWindow::CreateControls0()
{
    using namespace design;

    Label1 = makeLabel(this, "Label1", QStringLiteral("Quelmar"), 16, true);
    Label1->setWordWrap(false);
    // Anchored Top|Right, the label keeps its distance to the right edge: at window width 600 it
    // moves from x 257 to 339.
    m_anchors.place(Label1, {257, 20, 82, 27}, Top | Right);
    // Lets this window's event filter see the label's presses, so that Label1_MouseDown runs.
    Label1->installEventFilter(this);

    Label2 = makeLabel(this, "Label2", QStringLiteral("Looking for Panasonic Ethernet\r\nComponents by using UDP"), 0,
                       false);
    // The two-line text wraps within the label's 240-pixel width.
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_anchors.place(Label2, {258, 45, 240, 43}, Top | Right);

    Label3 = makeLabel(this, "Label3", QStringLiteral("Update available?"), 12, false);
    // The link colour is set for the active and inactive groups only, so a disabled label keeps
    // the palette's own colour.
    QPalette linkPalette = Label3->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        linkPalette.setColor(group, QPalette::WindowText, QColor(0x00, 0x80, 0xFF));
    Label3->setPalette(linkPalette);
    // The tooltip shows the configured address as it stands, before webPageUrl checks it.
    Label3->setToolTip(QString::fromUtf8(UpdatePageURL));
    // Mouse selection lets the text be copied; the event filter still sees each press first.
    Label3->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label3->setFocusPolicy(Qt::NoFocus); // selectable with the mouse, yet no stop for the keyboard
    m_anchors.place(Label3, {257, 100, 137, 20}, Top | Right);
    Label3->installEventFilter(this);

    Lable_version = makeLabel(this, "Lable_version", QStringLiteral("x.x.x"), 12, false);
    Lable_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_anchors.place(Lable_version, {335, 24, 141, 20}, Top | Right);

    // The & in the caption makes Alt+C press Close.
    PushButton1 = makeButton(this, "PushButton1", QStringLiteral("&Close"), QStringLiteral("Close this window"));
    m_anchors.place(PushButton1, {418, 377, 80, 22}, Right | Bottom);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(PushButton1); });

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Canvas1->setAutoFillBackground(false);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    const QImage icon = AppIconImage();
    // A null icon leaves the canvas empty.
    if (!icon.isNull())
        Canvas1->setPixmap(QPixmap::fromImage(icon));
    m_anchors.place(Canvas1, {20, 20, 100, 100}, Left | Top);

    TextArea1 = new QTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setToolTip(QStringLiteral("MIT Licence"));
    setUpReadOnlyTextArea(TextArea1);
    TextArea1->setPlainText(licenceText());
    // Anchored on all four sides, the licence text stretches both ways with the window.
    m_anchors.place(TextArea1, {20, 135, 478, 231}, Left | Top | Right | Bottom);

    PushButton2 = makeButton(this, "PushButton2", QStringLiteral("&History"),
                             QStringLiteral("Show history of Quelmar"));
    m_anchors.place(PushButton2, {20, 377, 80, 22}, Left | Bottom);
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(PushButton2); });

    // Labels and the icon take no focus: the licence text, then History, then Close.
    setTabOrder(TextArea1, PushButton2);
    setTabOrder(PushButton2, PushButton1);
}

bool InfoWindow::Label1_MouseDown(QLabel*, int, int)
{
    // Returns false, and a press on the name label does nothing.
    return false;
}

bool InfoWindow::Label3_MouseDown(QLabel*, int, int)
{
    // webPageUrl decides whether the address is usable. An invalid result opens nothing, and
    // openUrl's result is not checked.
    const QUrl page = web::webPageUrl(QString::fromUtf8(UpdatePageURL));
    if (page.isValid())
        QDesktopServices::openUrl(page);
    return false;
}

void InfoWindow::PushButton1_Action(QPushButton*)
{
    // The base sets WA_DeleteOnClose, so closing deletes the window and its accepted close clears
    // the live slot.
    close();
}

void InfoWindow::PushButton2_Action(QPushButton*)
{
    // The history window's Instance() builds and shows one if none is live; showInFront also
    // raises one already open.
    design::showInFront(Window_History::Instance());
}

void InfoWindow::Event_Open()
{
    // Both steps run once, after the first show, when the accessor built the window.
    PlaceOverMainWindow();
    Lable_version->setText(App()->versionText());
}

bool InfoWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The second press of a double click is a press too.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press && (watched == Label1 || watched == Label3)) {
        auto* label = static_cast<QLabel*>(watched);
        // The position is in the label's own coordinates, truncated to whole pixels.
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Neither handler consumes the press: the label's own handling (selection) goes on.
        if (label == Label1)
            Label1_MouseDown(label, p.x(), p.y());
        else
            Label3_MouseDown(label, p.x(), p.y());
    }
    // The base filter still gets every event, presses on the labels included.
    return SecondaryWindow::eventFilter(watched, event);
}
