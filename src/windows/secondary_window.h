#pragma once

#include "windows/design.h"

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

// What the secondary windows have in common: each is the one live window of its class
// (registered in its class's LiveWindow slot from the start of its construction, and out of
// it once closed), and each reports to the main window instead of reaching into it. The main
// window learns of every secondary window as it is created (setCreationHook) and connects
// to its signals; a window with nobody listening simply reports into the void.
//
// Each window builds itself as its design says: Layout() (the window's own values), then
// CreateControls(), which runs its CreateControls0(): its controls in their design order.
class SecondaryWindow : public QWidget
{
    Q_OBJECT

public:
    // Whether the window's activation and deactivation run Event_Activate / Event_Deactivate.
    enum class Activation { Ignored, Handled };

    ~SecondaryWindow() override;
    Q_DISABLE_COPY_MOVE(SecondaryWindow)

    // Runs for every secondary window as its construction begins (before its controls
    // exist), for as long as `context` lives. The main window sets it to connect the signals
    // below and to hand over its geometry for placement.
    static void setCreationHook(QObject* context, std::function<void(SecondaryWindow*)> hook);

    // Where placement reads the main window's position (frame included, as pos() gives it)
    // and size; without it, or when it gives an empty rectangle, nothing moves.
    void setMainWindowGeometry(std::function<QRect()> geometry) { m_mainGeometry = std::move(geometry); }

    // The shared deactivation handler of the own-address, release-history and please-wait
    // windows: it reports the loss of activation, and the main window empties its feedback
    // label and stops its refresh timer. Nothing of the window itself is used.
    void Event_Deactivate();

    // The window's own activation handler (where its design has one).
    virtual void Event_Activate() {}

Q_SIGNALS:
    // The window became the active window and wants the main window's once-a-second refresh.
    void refreshWanted();
    // The window stopped being the active window.
    void deactivated();

protected:
    // `liveSlot` is the class's LiveWindow slot; `designSize` the size the controls' design
    // rectangles are given for.
    SecondaryWindow(QPointer<QWidget>& liveSlot, Activation activation, QSize designSize);

    // Centres the window over the main window's middle, main top + 85: left first (truncated
    // toward zero), then top; then fits it to the screen (design::fitToScreen). Nothing happens
    // without a main window.
    void PlaceOverMainWindow();

    // Moves the window's frame to `topLeft`, then fits it to the screen.
    void placeAt(QPoint topLeft);

    // Builds the controls: the design's control list of the window's class.
    void CreateControls() { CreateControls0(); }
    virtual void CreateControls0() = 0;

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A window shown where it would leave the screen is fitted to it.
    void showEvent(QShowEvent* event) override;

    // Keeps the controls at their design distances to the edges they are anchored to.
    design::Anchors m_anchors;

private:
    // Takes the window out of its class's live slot, if it still stands there.
    void leaveLiveSlot();

    // The frame's share of the window, as the window system reports it now.
    QMargins frameShare() const;

    QPointer<QWidget>* m_liveSlot;
    Activation m_activation;
    // A window manager frames a window only after it is shown: a place taken before that was
    // taken for a window without a frame. The latest placement since the show, and the frame it
    // was taken with, so that it is taken again once the frame is there (at the activation).
    std::function<void()> m_placement;
    QMargins m_placedWithFrame;
    bool m_framePending = false;
    std::function<QRect()> m_mainGeometry;
};
