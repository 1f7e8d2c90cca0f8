#pragma once

// The long lists of the screens on Qt's model/view: a list view that
// grows to the height of its rows (the screen itself scrolls) and a delegate
// that paints each row as a glass panel with its buttons. Buttons are painted,
// not widgets: a click on one emits buttonClicked with the row and the
// button's id; the keyboard reaches the same actions through the row's menu
// (Entrée, Espace or the context-menu key on the current row).

#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

namespace vermix {

// One painted button of a row, in the row's coordinates.
struct RowButton {
    QString id;
    QRect rect;
    QString toolTip;
};

class GlassRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Rows are `rowHeight` tall with `gap` below each.
    GlassRowDelegate(int rowHeight, qreal cornerRadius, int gap = 8, QObject* parent = nullptr);

    int rowHeight() const { return m_rowHeight; }
    // The panel of a row inside the item's rectangle (the gap left out).
    QRect panelRect(const QRect& itemRect) const { return itemRect.adjusted(0, 0, 0, -m_gap); }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The buttons of a row laid out in its panel `rect`.
    virtual std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const;

signals:
    void buttonClicked(const QModelIndex& index, const QString& id, const QPoint& globalPos);

protected:
    // Draws the row's content over its glass panel.
    virtual void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const = 0;

private:
    int m_rowHeight;
    qreal m_cornerRadius;
    int m_gap;
};

class GlassRowList : public QListView {
    Q_OBJECT

public:
    explicit GlassRowList(GlassRowDelegate* delegate, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    GlassRowDelegate* rowDelegate() const { return m_delegate; }
    // Clicks the painted button `id` of a row, as the mouse would (tests and keyboard menus).
    bool clickButton(int row, const QString& id);
    // The rectangle of a row's button in the view's viewport, or an empty one.
    QRect buttonRect(int row, const QString& id) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The current row asked for its menu (keyboard or context-menu click).
    void rowMenuRequested(const QModelIndex& index, const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    GlassRowDelegate* m_delegate;
};

} // namespace vermix
