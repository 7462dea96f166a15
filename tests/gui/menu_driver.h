#pragma once

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>

namespace testsupport {

// Waits for the next popup menu, notes its captions and chooses the entry with `caption`, or
// closes the menu without a choice when no entry has it. Runs inside the menu's own loop, and
// runs `whileOpen` there first (what happens while the user looks at the menu).
class MenuDriver : public QObject
{
public:
    QStringList captions;
    bool shown = false;

    void chooseWhenShown(const QString& caption, std::function<void()> whileOpen = {})
    {
        m_caption = caption;
        m_whileOpen = std::move(whileOpen);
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
        if (m_whileOpen)
            std::exchange(m_whileOpen, {})();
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
    std::function<void()> m_whileOpen;
    QElapsedTimer m_waiting;
};

} // namespace testsupport
