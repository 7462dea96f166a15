#pragma once

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QTest>
#include <QTimer>

namespace testsupport {

// Waits for the next popup menu, notes its captions and chooses the entry with `caption`, or
// closes the menu without a choice when no entry has it. Runs inside the menu's own loop.
class MenuDriver : public QObject
{
public:
    QStringList captions;
    bool shown = false;

    void chooseWhenShown(const QString& caption)
    {
        m_caption = caption;
        captions.clear();
        shown = false;
        m_waiting.start();
        QTimer::singleShot(10, this, [this] { poll(); });
    }

private:
    void poll()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (m_waiting.elapsed() < 5000)
                QTimer::singleShot(10, this, [this] { poll(); });
            return;
        }
        shown = true;
        QAction* pick = nullptr;
        for (QAction* action : menu->actions()) {
            captions << action->text();
            if (action->text() == m_caption)
                pick = action;
        }
        if (pick) {
            menu->setActiveAction(pick);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    }

    QString m_caption;
    QElapsedTimer m_waiting;
};

} // namespace testsupport
