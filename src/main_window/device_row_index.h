#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

class QTreeWidget;
class QTreeWidgetItem;

// What a device row asked for as it was added, kept in its column 0 under MacCellsRole: the
// cells that lookups finishing later may fill.
inline constexpr int MacCellsRole = Qt::UserRole + 1;
enum MacCellWants { WantsMac = 1, WantsVendor = 2 };

// The device list's rows by address (the text of column 0, ASCII letters without regard to
// case), so that finding the rows of an address costs a hash lookup instead of a walk over the
// list. It follows the list's model, whoever changes the list: rows added or removed, a
// column-0 text set, the list emptied.
class DeviceRowIndex final : public QObject
{
public:
    explicit DeviceRowIndex(QTreeWidget* list);
    Q_DISABLE_COPY_MOVE(DeviceRowIndex)

    // Stops following the list: called before the list goes.
    void detach();

    // The rows whose address is `address`, in no particular order.
    QList<QTreeWidgetItem*> rowsOf(QStringView address) const;

    // The topmost row other than `except` whose address is `address`; null when there is none.
    QTreeWidgetItem* topmostOtherRow(QStringView address, const QTreeWidgetItem* except) const;

    // Counts how often the list was emptied as a whole: a row added after the n-th time
    // belongs to list n, and what was asked for an earlier list concerns none of its rows.
    quint64 generation() const { return m_generation; }

    // The key rows are found by.
    static QString keyOf(QStringView address);

private:
    void add(int first, int last);
    void remove(int first, int last);
    void rekey(int first, int last);
    void forget(QTreeWidgetItem* item);

    QTreeWidget* m_list;
    // Rows of one address are few: usually one (the scan keeps it so), several only where the
    // sweep, which lists what it finds without removing duplicates, added them.
    QHash<QString, QList<QTreeWidgetItem*>> m_rows;
    QHash<const QTreeWidgetItem*, QString> m_keys;
    quint64 m_generation = 0;
};
