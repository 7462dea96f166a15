#pragma once

// A neighbour table and a vendor file that names its two neighbours, for tests of the MAC
// and vendor cells of device rows. Header only: its users link the windows.

#include "main_window/window1.h"
#include "platform/message_box.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// "arp -a" as Windows prints it, with two neighbours.
inline const QString ArpTable = QStringLiteral("\r\nInterface: 198.18.1.1 --- 0x2\r\n"
                                        "  Internet Address      Physical Address      Type\r\n"
                                        "  198.18.1.2            02-aa-bb-cc-dd-ee     dynamic   \r\n"
                                        "  198.18.1.3            02-cc-dd-00-11-22     dynamic   \r\n");

// Gives the window a vendor file that names both neighbours, read from a folder of its own.
inline bool loadVendorFile(Window1& w)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    QFile file(folder.filePath(QStringLiteral("mac-vendors-export-tab.csv")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("00-1B-21\tIntel Corporate\n02-AA-BB\tExample Devices\n02-CC-DD\tOther Devices\n");
    file.close();
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder.path());
    int messages = 0;
    platform::setMessageHook([&messages](const QString&) { ++messages; });
    w.get_MAC_CSV_file();
    platform::setMessageHook(nullptr);
    QDir::setCurrent(before);
    return messages == 0 && w.MAC_Vendor_Last() == 2;
}

} // namespace testsupport
