#include "main_window/device_row_index.h"

#include "discovery/text_rules.h"

#include <QAbstractItemModel>
#include <QTreeWidget>

DeviceRowIndex::DeviceRowIndex(QTreeWidget* list)
    : QObject(list)
    , m_list(list)
{
    QAbstractItemModel* model = list->model();
    // Only top-level rows are devices; the list has no others. A sort or a move keeps the rows
    // and their texts (only their places change), so neither is followed.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        if (!parent.isValid())
            add(first, last);
    });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    remove(first, last);
            });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (!from.parent().isValid() && from.column() == 0)
            rekey(from.row(), to.row());
    });
    // Emptied as a whole (QTreeWidget::clear, the only reset of its model): every row goes,
    // and a new list begins. (The model is reset once more as the list is destroyed.)
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_rows.clear();
        m_keys.clear();
        ++m_generation;
    });
    // The rows already in the list.
    add(0, list->topLevelItemCount() - 1);
}

void DeviceRowIndex::detach()
{
    m_list->model()->disconnect(this);
}

QString DeviceRowIndex::keyOf(QStringView address)
{
    return discovery::asciiUpper(address);
}

QList<QTreeWidgetItem*> DeviceRowIndex::rowsOf(QStringView address) const
{
    return m_rows.value(keyOf(address));
}

QTreeWidgetItem* DeviceRowIndex::topmostOtherRow(QStringView address, const QTreeWidgetItem* except) const
{
    const auto found = m_rows.constFind(keyOf(address));
    if (found == m_rows.cend())
        return nullptr;
    QList<QTreeWidgetItem*> others = *found;
    others.removeOne(const_cast<QTreeWidgetItem*>(except));
    if (others.size() <= 1)
        return others.value(0);
    // Several rows of one address: their places decide (rare; indexOfTopLevelItem walks).
    QTreeWidgetItem* topmost = nullptr;
    int topmostRow = -1;
    for (QTreeWidgetItem* item : std::as_const(others)) {
        const int row = m_list->indexOfTopLevelItem(item);
        if (!topmost || row < topmostRow) {
            topmost = item;
            topmostRow = row;
        }
    }
    return topmost;
}

void DeviceRowIndex::add(int first, int last)
{
    for (int r = first; r <= last; ++r) {
        QTreeWidgetItem* item = m_list->topLevelItem(r);
        if (!item || m_keys.contains(item))
            continue;
        const QString key = keyOf(item->text(0));
        m_rows[key].append(item);
        m_keys.insert(item, key);
    }
}

void DeviceRowIndex::remove(int first, int last)
{
    for (int r = first; r <= last; ++r) {
        if (QTreeWidgetItem* item = m_list->topLevelItem(r))
            forget(item);
    }
}

void DeviceRowIndex::rekey(int first, int last)
{
    for (int r = first; r <= last; ++r) {
        QTreeWidgetItem* item = m_list->topLevelItem(r);
        if (!item)
            continue;
        const auto held = m_keys.constFind(item);
        if (held != m_keys.cend() && *held == keyOf(item->text(0)))
            continue;
        forget(item);
        add(r, r);
    }
}

void DeviceRowIndex::forget(QTreeWidgetItem* item)
{
    const auto held = m_keys.find(item);
    if (held == m_keys.end())
        return;
    const auto rows = m_rows.find(*held);
    if (rows != m_rows.end()) {
        rows->removeOne(item);
        if (rows->isEmpty())
            m_rows.erase(rows);
    }
    m_keys.erase(held);
}
