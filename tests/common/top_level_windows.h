#pragma once

#include <QApplication>
#include <QList>
#include <QWidget>

namespace testsupport {

// The application's top-level windows of type T, in the application's order.
template<typename T>
QList<T*> topLevelWindows()
{
    QList<T*> windows;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets) {
        if (auto* window = qobject_cast<T*>(w))
            windows.append(window);
    }
    return windows;
}

} // namespace testsupport
