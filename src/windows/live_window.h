#pragma once

#include <QPointer>
#include <QWidget>

// The one live window of a class, shown or hidden, behind that class's Instance().
//
// A window registers itself (enter) as the first thing in its constructor, so that an
// Instance() call made while it is being built returns the window under construction, and
// leaves when it is closed, so that the next Instance() builds a new one at once rather
// than handing out a window that only waits for its deletion.
template <typename W>
class LiveWindow final
{
public:
    LiveWindow() = delete;

    static W* live() { return static_cast<W*>(slot().data()); }

    // The live window, or a new one built from its design and shown; a window with an
    // Event_Open handler runs it after the first show, only when it was built here.
    static W* instance() { return liveOrBuilt(true); }

    // The same, but a new window is left hidden: for a window wanted only hidden, showing it
    // and hiding it again at once would cost a native window for nothing.
    static W* hiddenInstance() { return liveOrBuilt(false); }

    // The slot itself: windows hand it to the shared secondary-window base, which stores
    // itself in it and clears it.
    static QPointer<QWidget>& slot()
    {
        static QPointer<QWidget> window;
        return window;
    }

    static void enter(QWidget* window) { slot() = window; }
    static void leave(QWidget* window)
    {
        if (slot() == window)
            slot() = nullptr;
    }

private:
    static W* liveOrBuilt(bool shown)
    {
        if (W* window = live())
            return window;
        auto* window = new W;
        if (shown)
            window->show();
        if constexpr (requires { window->Event_Open(); })
            window->Event_Open();
        return window;
    }
};
