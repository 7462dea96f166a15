#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QAbstractItemView;
class QTextEdit;
class QPushButton;
class QTreeWidget;

namespace design {

enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };

// Keeps each control's design distances to the edges it is anchored to when its window is
// resized: anchored left and right it stretches, anchored right only it moves with the
// right edge; likewise top and bottom.
class Anchors final
{
public:
    explicit Anchors(QSize designSize)
        : m_designSize(designSize)
    {
    }

    // Places `control` at its design rectangle and remembers its anchors.
    void place(QWidget* control, QRect designRect, int anchors);

    // Moves and stretches every placed control for the window's new content size.
    void apply(QSize windowSize) const;

    // The rectangle a control with these design values takes at `windowSize`.
    static QRect geometryFor(QRect designRect, int anchors, QSize designSize, QSize windowSize);

private:
    struct Entry
    {
        QPointer<QWidget> control;
        QRect designRect;
        int anchors;
    };
    QSize m_designSize;
    QList<Entry> m_entries;
};

// The widths a column-widths text such as "100,50,300" gives the columns before the last of
// `columnCount`, in pixels and in order, each raised to what its column's texts need
// (`needed`, by column: 0 or missing keeps the text's width). A column the text leaves out, or
// gives no valid width, is -1: it keeps the width it has.
QList<int> columnWidths(const QString& widths, int columnCount, const QList<int>& needed = {});

// Applies a column-widths text (see columnWidths) to `list`; the last column takes the rest of
// the list's width.
void setColumnWidths(QTreeWidget* list, const QString& widths, const QList<int>& needed = {});

// The width a cell of `view` needs to show `text` whole: the text in the view's font plus the
// margins and borders its style gives a cell.
int cellWidthFor(const QAbstractItemView* view, const QString& text);

// The multi-column list box look shared by the windows: no tree decoration, single-row
// selection, thin dotted grid lines, scroll bars only when needed.
void setUpListBox(QTreeWidget* list, const QStringList& headings);

// Makes a window visible where it is and brings it to the front.
void showInFront(QWidget* window);

// The multi-line text area look shared by the windows: `text` on `background`, a border, a
// vertical scroll bar and no horizontal one (long lines wrap), the Tab key moving the focus,
// and the selection drawn only while the area has the focus.
void setUpTextArea(QTextEdit* area, QColor text, QColor background);

// A text compiled into the program (":/texts/..."), as it is stored; empty when it is missing.
// A read-only text area of the windows' look, black on white, whose text the user may still
// select with the mouse or the keyboard and copy.
void setUpReadOnlyTextArea(QTextEdit* area);

QString resourceText(const QString& path);

// A push button as the windows' designs have them: never the default button (Return and
// Escape press none), reached by Tab and by the mouse.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& tooltip = {});

// The window-level design values: object name, title, title-bar buttons, size and its limits.
void applyWindowDesign(QWidget* window, const char* name, const QString& title, Qt::WindowFlags flags,
                       QSize size, QSize minimum, QSize maximum);

// A title bar with the system menu, minimise, maximise and close boxes.
inline constexpr Qt::WindowFlags FullTitleBar = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
// The title bar of the small secondary windows: a title and a close box only.
inline constexpr Qt::WindowFlags CloseBoxOnly =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace design
