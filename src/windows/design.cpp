/*
 * Gives the windows their shared look and layout. Anchors move or stretch controls as a window
 * resizes, list-box column widths are read from a comma text and raised to what the cells need,
 * and one-call setups cover list boxes, text areas, buttons and window-level values. Anchors
 * stores each control's design rectangle when it is placed and recomputes every geometry from that
 * rectangle on each apply, so resizes never build on one another.
 */
#include "windows/design.h"

#include <QFile>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextEdit>
#include <QTreeWidget>


namespace design {

void Anchors::place(QWidget* control, QRect designRect, int anchors)
{
    // The control takes its design rectangle at once. That rectangle, not the control's later
    // geometry, is what each apply starts from.
    control->setGeometry(designRect);
    m_entries.append({control, designRect, anchors});
}

void Anchors::apply(QSize windowSize) const
{
    for (const Entry& entry : m_entries) {
        // A control deleted since it was placed reads as null through QPointer and is skipped.
        if (entry.control)
            entry.control->setGeometry(geometryFor(entry.designRect, entry.anchors, m_designSize, windowSize));
    }
}

QRect Anchors::geometryFor(QRect r, int anchors, QSize designSize, QSize windowSize)
{
    // dw and dh are the window's growth over its design size; they are negative when the window is
    // smaller.
    const int dw = windowSize.width() - designSize.width();
    const int dh = windowSize.height() - designSize.height();
    int left = r.left();
    int width = r.width();
    // Example: design width 518 and window width 600 give dw 82. A control at left 20, width 478,
    // anchored Left|Right becomes 560 wide. Anchored Right only, it moves to left 102 and keeps
    // width 478. Anchored Left only or on neither side, it stays put.
    if ((anchors & Left) && (anchors & Right))
        width += dw;
    else if (anchors & Right)
        left += dw;
    int top = r.top();
    int height = r.height();
    // Vertically the rule is the same: Top and Bottom together stretch by dh, and Bottom alone
    // moves the control down by dh.
    if ((anchors & Top) && (anchors & Bottom))
        height += dh;
    else if (anchors & Bottom)
        top += dh;
    return QRect(left, top, width, height);
}

QList<int> columnWidths(const QString& widths, int columnCount, const QList<int>& needed)
{
    // Empty parts are dropped, so "100,,300" reads as two widths, 100 and 300, which go to the
    // first two columns.
    const QStringList parts = widths.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<int> result;
    // Only columnCount-1 widths are produced. A columnCount of 0 or 1 yields an empty list.
    for (int c = 0; c < columnCount - 1; ++c) {
        bool ok = false;
        // A missing part or a non-integer part leaves ok false; a negative number parses but is
        // rejected below. Example: "100,abc,-5" with 4 columns and needed {120} gives 120, -1, -1.
        const int w = c < parts.size() ? parts.at(c).trimmed().toInt(&ok) : -1;
        // needed.value gives 0 past the end of needed, so a column with no entry there keeps its
        // given width.
        result.append(ok && w >= 0 ? qMax(w, needed.value(c)) : -1);
    }
    return result;
}

void setColumnWidths(QTreeWidget* list, const QString& widths, const QList<int>& needed)
{
    // Because the last column stretches, columnWidths gives no width for it.
    list->header()->setStretchLastSection(true);
    const QList<int> result = columnWidths(widths, list->columnCount(), needed);
    for (int c = 0; c < result.size(); ++c) {
        // -1 leaves the column's current width untouched.
        if (result.at(c) >= 0)
            list->setColumnWidth(c, result.at(c));
    }
}

int cellWidthFor(const QAbstractItemView* view, const QString& text)
{
    // What the item delegate asks the style for a cell of this text, style sheet included.
    QStyleOptionViewItem option;
    // Fills the option as the item delegate does, so the measurement includes the padding and
    // borders of the list's style sheet, such as the dotted item borders setUpListBox sets.
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.widget = view;
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
}

void setUpListBox(QTreeWidget* list, const QStringList& headings)
{
    list->setColumnCount(int(headings.size()));
    list->setHeaderLabels(headings);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setExpandsOnDoubleClick(false);
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setDragEnabled(false);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setAllColumnsShowFocus(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->header()->setSectionsMovable(false);
    list->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Once items carry a style of their own, the selection must be styled too, or a selected
    // row loses its highlight and shows highlighted (white) text on white.
    list->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px dotted palette(mid); border-bottom: 1px dotted palette(mid); }"
        "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
}

void showInFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

void setUpTextArea(QTextEdit* area, QColor text, QColor background)
{
    QPalette palette = area->palette();
    // Text and base colours go into every group so that the area keeps them when it is inactive or
    // disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Base, background);
    }
    // The text area draws its selection in the inactive colours whenever it lacks the focus:
    // drawn in the area's own colours, the selection is not seen then.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, background);
    // With the inactive highlight equal to the background and the inactive highlighted text equal
    // to the text colour, an unfocused selection is drawn just like unselected text.
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    area->setPalette(palette);
    area->setFrameShape(QFrame::StyledPanel);
    area->setLineWrapMode(QTextEdit::WidgetWidth);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus rather than inserting a tab character.
    area->setTabChangesFocus(true);
    area->setFocusPolicy(Qt::StrongFocus);
}

void setUpReadOnlyTextArea(QTextEdit* area)
{
    setUpTextArea(area, Qt::black, Qt::white);
    area->setReadOnly(true);
    // Read-only, yet selectable by mouse and keyboard, so the text can be copied but not edited.
    area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QString resourceText(const QString& path)
{
    QFile file(path);
    // A path that cannot be opened gives an empty string. Otherwise the bytes are decoded as
    // UTF-8, line endings kept.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& tooltip)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    // Neither auto-default nor default, so pressing Return in the window presses no button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void applyWindowDesign(QWidget* window, const char* name, const QString& title, Qt::WindowFlags flags,
                       QSize size, QSize minimum, QSize maximum)
{
    window->setObjectName(QLatin1String(name));
    window->setWindowTitle(title);
    window->setWindowFlags(flags);
    window->resize(size);
    window->setMinimumSize(minimum);
    window->setMaximumSize(maximum);
}

} // namespace design
