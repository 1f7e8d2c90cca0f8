#pragma once

// The long lists of the screens on Qt's model/view: a list view that
// grows to the height of its rows (the screen itself scrolls; or scrolls
// itself, see setScrollsItself) and a delegate that paints each row as a
// glass panel with its buttons. Buttons are painted, not widgets: a click on
// one (pressed and let go on it) emits buttonClicked with the row and the
// button's id. The keyboard
// reaches the same actions, and no key writes by itself: Entrée, the
// context-menu key and Maj+F10 open a menu of all of them (Entrée runs
// instead the row's open action, one that writes nothing, when its delegate
// names one), where Entrée runs nothing until an item is chosen (see
// KeyPresses.hpp). A deletion reached by the keyboard, Suppr or the menu's
// delete item, goes through a question naming the record: the screen's own
// where the action asks itself, the list's otherwise; never through a row's
// inline confirmation, which Échap disarms. A menu's choice finds its record
// again by the model's RowRecordIdRole, never by row number: a reload may have
// moved it, and an action the record no longer offers (posted meanwhile…) is
// dropped. A reload of the rows keeps the keyboard on the record it was on;
// when that record went away (deleted), the keyboard stays on the list, on no
// row, so that a second Suppr does not reach the record that took its place.

#include "Views/DesignSystem/ConfirmationBox.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"

#include <QListView>
#include <QPointer>
#include <QVariant>
#include <QStyledItemDelegate>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QMenu;
class QMessageBox;

namespace vermix {

// One painted button of a row, in the row's coordinates. Its tooltip is plain
// text (a record's name in it shows as written).
struct RowButton {
    QString id;
    QRect rect;
    QString toolTip;
};

// An action of a row for the keyboard and its menu: the id its painted button
// emits, and the text that says what it does and to which record
// ("Envoyer le devis DE-2025-014").
struct RowAction {
    QString id;
    QString text;
};

// The width of a text in a font, and a text painted on one line in a row's box,
// cut with an ellipsis when it does not fit, without the characters that would
// hide or reorder it (a record's name shows as written).
int textWidth(const QFont& font, const QString& text);
void drawRowText(QPainter& painter, const QRect& box, const QString& text, const QFont& font, const QColor& colour,
                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

// The role under which a list's model answers a row's stable record id
// (a number or a text; rows without a record, such as headers, answer nothing).
inline constexpr int RowRecordIdRole = Qt::UserRole + 0x400;

// A record id for RowRecordIdRole: 64-bit numbers kept whole.
inline QVariant rowRecordId(std::int64_t id) { return QVariant::fromValue<qlonglong>(id); }
inline QVariant rowRecordId(const QString& id) { return id.isEmpty() ? QVariant() : QVariant(id); }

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
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The buttons of a row laid out in its panel `rect`.
    virtual std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const;
    // Every action a row offers, in menu order. Texts say what the action
    // does and to which record. By default, the buttons' tooltips.
    virtual std::vector<RowAction> rowActions(const QModelIndex& index) const;
    // The action Entrée runs in place of opening the row's menu, when the row
    // offers it: one that writes nothing, such as opening the record. None by
    // default.
    virtual QString openActionId(const QModelIndex& index) const;
    // The id of the row's delete action (Suppr, the menu's delete item),
    // empty when it has none.
    virtual QString deleteActionId(const QModelIndex& index) const;
    // Whether the delete action asks the screen's own question before
    // deleting: Suppr then runs it as its button does. Otherwise the list asks
    // deleteQuestion first, then runs confirmedDeleteId.
    virtual bool deleteActionAsks(const QModelIndex& index) const;
    // The action that deletes once the list's question is answered: by
    // default the delete action; the inline confirmation's "Confirmer" of a
    // row whose bin arms one (the keyboard never arms it).
    virtual QString confirmedDeleteId(const QModelIndex& index) const;
    // The action that disarms the row's inline confirmation while it is
    // armed (Échap), empty otherwise.
    virtual QString disarmActionId(const QModelIndex& index) const;
    // The list's question before the delete action: by default the delete
    // action's own text ("Supprimer le devis DEV-2025-0019 ?").
    virtual ConfirmationText deleteQuestion(const QModelIndex& index) const;
    // The act of button `id` when a click on it changes what stands at its
    // spot, empty otherwise: by default, the delete action that asks nothing
    // takes the row out and the next row's bin slides in. Clicks at that spot
    // then reach only this act until the pointer has left it (DoubleClicks.hpp).
    virtual QString spotChangingAct(const QModelIndex& index, const QString& id) const;
    // Button `id` acting on the row's record (its record id, or its text when
    // it has none): an act for spotChangingAct.
    static QString rowAct(const QModelIndex& index, const QString& id);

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

class GlassRowList : public QListView, public doubleclicks::PaintedControls {
    Q_OBJECT

public:
    explicit GlassRowList(GlassRowDelegate* delegate, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    GlassRowDelegate* rowDelegate() const { return m_delegate; }
    // Clicks the painted button `id` of a row, as the mouse would (tests and keyboard menus).
    bool clickButton(int row, const QString& id);
    // The rectangle of a row's button in the view's viewport, or an empty one.
    QRect buttonRect(int row, const QString& id) const;
    // Runs action `id` of the row whose record id is `recordId`, as its button
    // would; false when no row holds that record any more or the row no
    // longer offers that action.
    bool runAction(const QVariant& recordId, const QString& id);
    // A list that fills the room its layout gives it and scrolls its rows
    // itself, instead of growing to their height.
    void setScrollsItself(bool scrolls);
    // The menu of a row's actions (Entrée, the context-menu key, Maj+F10, a
    // right click); built, not shown, so that tests can read and trigger it.
    // Its delete item asks as Suppr does.
    QMenu* makeRowMenu(const QModelIndex& index);
    // The question Suppr or the menu's delete item opened, while it is up.
    QMessageBox* deleteQuestionBox() const;

    QString spotChangingActAt(const QPoint& global) const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A row with no actions asked for its menu (context-menu key or click):
    // the screen may show its own. Entrée on such a row emits activated().
    void rowMenuRequested(const QModelIndex& index, const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Where the keyboard was when the model started a reset.
    struct CurrentRow {
        QVariant recordId;
        int row = -1;
        bool selected = false;
    };

    // The painted button at `at` (viewport coordinates): its row and id.
    std::optional<std::pair<QModelIndex, QString>> buttonAt(const QPoint& at) const;
    void openRowMenu(const QModelIndex& index, const QPoint& globalPos);
    void emitAction(const QModelIndex& index, const QString& id);
    void askToDelete(const QModelIndex& index);
    bool isDeletion(const QModelIndex& index, const QString& id) const;
    QModelIndex rowOf(const QVariant& recordId) const;
    bool disarmRows();
    void restoreCurrent();

    GlassRowDelegate* m_delegate;
    bool m_scrollsItself = false;
    CurrentRow m_currentBeforeReset;
    QPointer<QMessageBox> m_question;
    QString m_pressedButton; // the act of the painted button a left press came down on
};

} // namespace vermix
