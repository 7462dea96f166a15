#pragma once

// Answers as the devices send them, and the device list as the user reads it: shared by the
// device-list tests, the network tests and the benchmarks.

#include <QByteArray>
#include <QStringList>
#include <QTreeWidget>

namespace testsupport {

// A controller CPU's answer: the 32-byte header with its port, then its name.
inline QByteArray cpuAnswer(const QByteArray& name, quint16 port = 8080)
{
    QByteArray a(32, '\0');
    a[0] = char(0x88);
    a[1] = char(0xC0);
    a[3] = 1;
    a[24] = char(port >> 8);
    a[25] = char(port & 0xFF);
    a[26] = 1;
    a[31] = char(name.size());
    return a + name;
}

// An answer of `length` bytes with `code` at offset 10 and zeros elsewhere.
inline QByteArray panelAnswer(int length, const QByteArray& code)
{
    QByteArray a(length, '\0');
    a.replace(10, code.size(), code);
    return a;
}

// The list as "address|port|unit" lines, top to bottom.
inline QStringList listRows(const QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2);
    }
    return rows;
}

} // namespace testsupport
