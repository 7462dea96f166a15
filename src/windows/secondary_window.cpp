/*
 * Shared base for the secondary windows. It registers each window in its class's live slot,
 * deletes the window on close and clears the slot then, runs an optional creation hook, and keeps
 * the window placed. Each placement call remembers how to redo itself, along with the frame
 * margins at that moment. On the first activation after a show, if the margins have changed since,
 * the placement is redone so the window lands where intended with its real frame.
 */
#include "windows/secondary_window.h"

#include "windows/window_placement.h"

#include <QCloseEvent>
#include <QEvent>
#include <QShowEvent>

namespace {
// The hook runs only while its context object lives, since QPointer reads null once that object is
// destroyed.
struct CreationHook
{
    QPointer<QObject> context;
    std::function<void(SecondaryWindow*)> hook;
};

// Set and read on the GUI thread only, as windows are.
CreationHook& creationHook()
{
    static CreationHook hook;
    return hook;
}
} // namespace

SecondaryWindow::SecondaryWindow(QPointer<QWidget>& liveSlot, Activation activation, QSize designSize)
    : m_anchors(designSize)
    , m_liveSlot(&liveSlot)
    , m_activation(activation)
{
    // Registered before anything else, so that Instance() during creation finds this window.
    liveSlot = this;
    // The close box ends the window; the next Instance() builds a new one.
    setAttribute(Qt::WA_DeleteOnClose, true);
    const CreationHook& hook = creationHook();
    // Runs after the slot is set and before the subclass constructor builds its controls.
    if (hook.context && hook.hook)
        hook.hook(this);
}

SecondaryWindow::~SecondaryWindow()
{
    leaveLiveSlot();
}

void SecondaryWindow::leaveLiveSlot()
{
    // Clears the slot only while it still points to this window, so a newer window already
    // registered stays in it.
    if (*m_liveSlot == this)
        *m_liveSlot = nullptr;
}

void SecondaryWindow::setCreationHook(QObject* context, std::function<void(SecondaryWindow*)> hook)
{
    // Replaces any earlier hook; a null context turns it off.
    creationHook() = {context, std::move(hook)};
}

void SecondaryWindow::Event_Deactivate()
{
    Q_EMIT deactivated();
}

void SecondaryWindow::PlaceOverMainWindow()
{
    // With no source for the main window's geometry, or an invalid rectangle, the window stays
    // where it is.
    if (!m_mainGeometry)
        return;
    const QRect main = m_mainGeometry();
    if (!main.isValid())
        return;
    // The window is centred horizontally over the main window and set 85 pixels below its top.
    move(design::centredLeft(main.x(), main.width(), width()), y());
    move(x(), main.y() + 85);
    design::fitToScreen(this);
    // Remembered so that a frame change at activation can redo this placement.
    m_placement = [this] { PlaceOverMainWindow(); };
    m_placedWithFrame = frameShare();
}

void SecondaryWindow::placeAt(QPoint topLeft)
{
    move(topLeft.x(), y());
    move(x(), topLeft.y());
    design::fitToScreen(this);
    m_placement = [this, topLeft] { placeAt(topLeft); };
    m_placedWithFrame = frameShare();
}

QMargins SecondaryWindow::frameShare() const
{
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // The width of the frame beyond the client area on each side.
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

bool SecondaryWindow::event(QEvent* event)
{
    // Only the first activation after each show compares frames.
    if (event->type() == QEvent::WindowActivate && m_framePending) {
        m_framePending = false;
        if (m_placement && frameShare() != m_placedWithFrame)
            m_placement();
    }
    if (m_activation == Activation::Handled) {
        if (event->type() == QEvent::WindowActivate)
            Event_Activate();
        else if (event->type() == QEvent::WindowDeactivate)
            Event_Deactivate();
    }
    return QWidget::event(event);
}

void SecondaryWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // A closed window only waits for its deletion; from now on the accessor builds a new one.
    if (event->isAccepted())
        leaveLiveSlot();
}

void SecondaryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    design::fitToScreen(this);
    // A plain show only fits the window to the screen; any placement made afterwards replaces
    // this.
    m_placement = [this] { design::fitToScreen(this); };
    m_placedWithFrame = frameShare();
    m_framePending = true;
}

void SecondaryWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Each resize recomputes every anchored control from its design rectangle.
    m_anchors.apply(size());
}
