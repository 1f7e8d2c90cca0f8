/*
 * Paints each row as a glass panel with drawn buttons, and turns clicks, keys and menu choices
 * into one signal, the delegate's buttonClicked. The delegate says what a row offers and where its
 * buttons lie; the list asks it again at each event instead of storing button places. Painting,
 * tooltips and hit tests must therefore lay the buttons out in the same panel rectangle. Answers
 * that come later, from a menu or a question, carry a record id and pass through runAction, which
 * looks the row up again and checks the action before it emits.
 */
#include "Views/DesignSystem/GlassRowList.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace vermix {

GlassRowDelegate::GlassRowDelegate(int rowHeight, qreal cornerRadius, int gap, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_rowHeight(rowHeight)
    , m_cornerRadius(cornerRadius)
    , m_gap(gap)
{
}

QSize GlassRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The item includes the gap that panelRect takes off again: a row height of 60 with a gap of 8
    // gives items 68 tall and panels 60 tall.
    return QSize(option.rect.width(), m_rowHeight + m_gap);
}

void GlassRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Paired with the restore below: whatever paintRow leaves on the painter (font, pen, clip)
    // must not reach the next row, which the view paints with the same painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect panel = panelRect(option.rect);
    // Half a pixel in on each side, so that a thin antialiased outline falls on pixel centres: a
    // 300 by 60 panel gives a 299 by 59 rectangle.
    const QRectF rect = QRectF(panel).adjusted(0.5, 0.5, -0.5, -0.5);
    GlassPanelModifier look;
    look.cornerRadius = m_cornerRadius;
    paintGlassSurface(*painter, rect, look.surfaceLook());
    // The style sheet turns the view's own outline off, so this ring is what shows the keyboard's
    // row. It is drawn before paintRow, whose content goes over it.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(theme::accent(0.6), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(continuousRoundedRect(rect.adjusted(1, 1, -1, -1), m_cornerRadius));
    }
    paintRow(*painter, panel, index);
    painter->restore();
}

std::vector<RowButton> GlassRowDelegate::buttons(const QRect&, const QModelIndex&) const
{
    return {};
}

std::vector<RowAction> GlassRowDelegate::rowActions(const QModelIndex& index) const
{
    std::vector<RowAction> actions;
    // The rectangle is a made-up one, 1000 wide: only ids and tooltips are kept, never the places.
    // A button without a tooltip stays out of the menu, so a delegate whose buttons depend on the
    // width, or have no tooltip, must override this.
    for (const RowButton& button : buttons(QRect(0, 0, 1000, m_rowHeight), index))
        if (!button.toolTip.isEmpty())
            actions.push_back({button.id, button.toolTip});
    return actions;
}

QString GlassRowDelegate::openActionId(const QModelIndex&) const
{
    return {};
}

QString GlassRowDelegate::deleteActionId(const QModelIndex&) const
{
    return {};
}

bool GlassRowDelegate::deleteActionAsks(const QModelIndex&) const
{
    return false;
}

QString GlassRowDelegate::confirmedDeleteId(const QModelIndex& index) const
{
    // The same id as the delete action means that the row deletes in one step; spotChangingAct
    // relies on that equality to tell such a row from one that arms a confirmation.
    return deleteActionId(index);
}

QString GlassRowDelegate::disarmActionId(const QModelIndex&) const
{
    return {};
}

ConfirmationText GlassRowDelegate::deleteQuestion(const QModelIndex& index) const
{
    // The delete action's text names the record; the row's text when it has none.
    const QString id = deleteActionId(index);
    QString what = QStringLiteral("Supprimer ") + index.data(Qt::DisplayRole).toString();
    for (const RowAction& action : rowActions(index))
        if (action.id == id)
            what = action.text;
    return {QStringLiteral("Confirmer la suppression"), QString(), what, QStringLiteral(" ?"),
            QStringLiteral("Cette action est irréversible."), QStringLiteral("Supprimer")};
}

QString GlassRowDelegate::spotChangingAct(const QModelIndex& index, const QString& id) const
{
    // The delete action, unless its button asks or arms the row's own « Confirmer ».
    if (!id.isEmpty() && id == deleteActionId(index) && !deleteActionAsks(index) && confirmedDeleteId(index) == id)
        return rowAct(index, id);
    return {};
}

QString GlassRowDelegate::rowAct(const QModelIndex& index, const QString& id)
{
    // The act is a plain text, so it can still be compared after a reload has made the model
    // indexes stale: button "delete" on record 42 gives "delete 42". Rows without a record id are
    // told apart by their displayed text alone.
    const QVariant record = index.data(RowRecordIdRole);
    return id + QLatin1Char(' ') + (record.isValid() ? record.toString() : index.data(Qt::DisplayRole).toString());
}

bool GlassRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip) {
        for (const RowButton& button : buttons(panelRect(option.rect), index)) {
            if (button.rect.contains(event->pos()) && !button.toolTip.isEmpty()) {
                // Passing the button's rectangle makes Qt take the tip down once the pointer
                // leaves that button.
                QToolTip::showText(event->globalPos(), plainToolTip(button.toolTip), view, button.rect);
                return true;
            }
        }
        // Between buttons the event still counts as handled, so the base class does not show a
        // tooltip of the model's own.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

GlassRowList::GlassRowList(GlassRowDelegate* delegate, QWidget* parent)
    : QListView(parent)
    , m_delegate(delegate)
{
    // setItemDelegate takes no ownership; this does. The delegate dies with the list, so one
    // delegate must not serve two lists.
    delegate->setParent(this);
    setItemDelegate(delegate);
    // sizeHint then measures the first row and multiplies. A list whose rows differ in height has
    // to turn this off.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
    // With a fixed vertical policy, the layout gives the list exactly the height sizeHint asks
    // for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GlassRowList::setModel(QAbstractItemModel* model)
{
    QListView::setModel(model);
    if (!model)
        return;
    // The list is as tall as its rows: every change of their number moves the screen below.
    const auto refit = [this] { updateGeometry(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, refit);
    connect(model, &QAbstractItemModel::rowsRemoved, this, refit);
    connect(model, &QAbstractItemModel::modelReset, this, refit);
    connect(model, &QAbstractItemModel::layoutChanged, this, refit);
    // A reload rebuilds the rows: the keyboard stays on the record it was on.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // The last moment when the old rows can still be read: after the reset the current index
        // is gone.
        const QModelIndex current = currentIndex();
        m_currentBeforeReset = {current.data(RowRecordIdRole), current.row(),
                                current.isValid() && selectionModel()->isSelected(current)};
    });
    // Connected after QListView::setModel has made the view's own connections. Slots run in
    // connection order, so the view has already dropped its current row when this one puts it
    // back.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { restoreCurrent(); });
    // Rows the model already holds send no signal, so their height is asked for here.
    updateGeometry();
}

void GlassRowList::restoreCurrent()
{
    // Taken and cleared together, so that one reset's row cannot serve a later one. A row of -1
    // means that nothing was current, and nothing is restored.
    const CurrentRow before = std::exchange(m_currentBeforeReset, CurrentRow {});
    if (before.row < 0)
        return;
    // The record's row again. When it went away, no row: the keyboard stays on
    // the list without landing on a record nobody chose (an arrow picks one).
    int row = -1;
    if (before.recordId.isValid()) {
        for (int r = 0; r < model()->rowCount() && row < 0; ++r)
            if (model()->index(r, 0).data(RowRecordIdRole) == before.recordId)
                row = r;
    } else if (model()->rowCount() > 0) {
        // The last row when the list got shorter: row 4 with 3 rows left becomes row 2.
        row = std::min(before.row, model()->rowCount() - 1); // rows without records keep their place
    }
    if (row < 0) {
        setCurrentIndex(QModelIndex()); // also keeps focus-in from choosing the first row
        return;
    }
    // Through the selection model rather than the view's setCurrentIndex, which would also select
    // the row: one that was current but not selected comes back that way.
    selectionModel()->setCurrentIndex(model()->index(row, 0),
                                      before.selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
}

void GlassRowList::setScrollsItself(bool scrolls)
{
    m_scrollsItself = scrolls;
    styleSlimScrollBars(this);
    setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Expanding lets the layout decide the height; Fixed goes back to the height of the rows. Both
    // size hints read the same flag, hence the updateGeometry after it.
    setSizePolicy(QSizePolicy::Expanding, scrolls ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    updateGeometry();
}

QSize GlassRowList::sizeHint() const
{
    if (m_scrollsItself)
        return QListView::sizeHint();
    // Delegates measure real rows only: a row's height may depend on its record.
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    const QStyleOptionViewItem option;
    const auto rowHeight = [&](int row) {
        return m_delegate->sizeHint(option, model()->index(row, 0, rootIndex())).height();
    };
    // An empty list takes no height at all, and no row 0 is measured, since there is none.
    if (rows == 0)
        return QSize(200, 0);
    // Five rows of 60 with a gap of 8 ask for 5 x 68 = 340, the gap under the last row included.
    if (uniformItemSizes())
        return QSize(200, rows * rowHeight(0));
    int height = 0;
    for (int row = 0; row < rows; ++row)
        height += rowHeight(row);
    return QSize(200, height);
}

QSize GlassRowList::minimumSizeHint() const
{
    if (m_scrollsItself)
        return QListView::minimumSizeHint();
    // The minimum equals the wanted height: a layout that squeezed the list would cut rows off
    // with no scroll bar to reach them.
    return sizeHint();
}

QRect GlassRowList::buttonRect(int row, const QString& id) const
{
    // Callers may pass a row number that no longer exists; they get an empty rectangle, which they
    // read as "no such button".
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    const QModelIndex index = model()->index(row, 0);
    for (const RowButton& button : m_delegate->buttons(m_delegate->panelRect(visualRect(index)), index))
        if (button.id == id)
            return button.rect;
    return {};
}

std::optional<std::pair<QModelIndex, QString>> GlassRowList::buttonAt(const QPoint& at) const
{
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return std::nullopt;
    // visualRect follows the scrolling, so these rectangles are in viewport coordinates, as `at`
    // must be. Where two buttons overlap, the first one listed wins.
    for (const RowButton& button : m_delegate->buttons(m_delegate->panelRect(visualRect(index)), index))
        if (button.rect.contains(at))
            return std::pair {index, button.id};
    return std::nullopt;
}

QString GlassRowList::spotChangingActAt(const QPoint& global) const
{
    // The question comes in screen coordinates, while buttonAt works in the viewport's.
    const auto button = buttonAt(viewport()->mapFromGlobal(global));
    return button ? m_delegate->spotChangingAct(button->first, button->second) : QString();
}

void GlassRowList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const auto button = buttonAt(event->position().toPoint());
        // A press beside the buttons stores an empty act, which the release refuses: sliding onto
        // a button afterwards does nothing.
        m_pressedButton = button ? GlassRowDelegate::rowAct(button->first, button->second) : QString();
    }
    // The view still gets the press, so a click on a button also goes through the list's usual
    // handling of its row.
    QListView::mousePressEvent(event);
}

void GlassRowList::mouseReleaseEvent(QMouseEvent* event)
{
    // A painted button acts when pressed and let go on it, as Qt's own buttons
    // do. It is known by its act on its record, so a press held while the rows
    // are drawn anew still acts on the same button of the same record, and on
    // nothing that a reload brought there.
    if (event->button() == Qt::LeftButton) {
        // Emptied at every left release, wherever it falls, so one press serves at most one click.
        const QString pressed = std::exchange(m_pressedButton, QString());
        const auto button = buttonAt(event->position().toPoint());
        if (button && !pressed.isEmpty() && GlassRowDelegate::rowAct(button->first, button->second) == pressed) {
            // A slot of the signal may delete this list (a screen that closes); the base class is
            // then no longer to be called.
            const QPointer<GlassRowList> self(this);
            emit m_delegate->buttonClicked(button->first, button->second, event->globalPosition().toPoint());
            if (!self)
                return;
        }
    }
    QListView::mouseReleaseEvent(event);
}

bool GlassRowList::clickButton(int row, const QString& id)
{
    // An empty rectangle covers both a row out of range and an id the row does not paint, so the
    // index below is valid. True means that the signal was sent, not that the action succeeded.
    const QRect rect = buttonRect(row, id);
    if (rect.isEmpty())
        return false;
    const QModelIndex index = model()->index(row, 0);
    emit m_delegate->buttonClicked(index, id, viewport()->mapToGlobal(rect.bottomLeft()));
    return true;
}

QModelIndex GlassRowList::rowOf(const QVariant& recordId) const
{
    // An invalid id must stop here: it would compare equal to the missing id of a header row and
    // pick that one.
    if (!model() || !recordId.isValid())
        return {};
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        if (index.data(RowRecordIdRole) == recordId)
            return index;
    }
    return {};
}

bool GlassRowList::runAction(const QVariant& recordId, const QString& id)
{
    const QModelIndex index = rowOf(recordId);
    if (!index.isValid())
        return false;
    const std::vector<RowAction> offered = m_delegate->rowActions(index);
    const bool stillOffered = std::any_of(offered.begin(), offered.end(),
                                          [&id](const RowAction& action) { return action.id == id; });
    // A confirmed deletion passes even when the row does not list it: an unarmed row may offer
    // only its bin, while the question's answer runs the "Confirmer" id.
    if (!stillOffered && !isDeletion(index, id))
        return false;
    emitAction(index, id);
    return true;
}

bool GlassRowList::isDeletion(const QModelIndex& index, const QString& id) const
{
    // The empty check matters because a row without a delete action answers an empty id, which an
    // empty `id` would match.
    return !id.isEmpty() && (id == m_delegate->deleteActionId(index) || id == m_delegate->confirmedDeleteId(index));
}

void GlassRowList::emitAction(const QModelIndex& index, const QString& id)
{
    // The button's own place when it is painted, else the row's.
    QRect at = buttonRect(index.row(), id);
    // Unlike clickButton, this works for an action with no painted button; the place only tells
    // the receiver where to open something.
    at = at.isEmpty() ? visualRect(index) : at;
    emit m_delegate->buttonClicked(index, id, viewport()->mapToGlobal(at.bottomLeft()));
}

QMenu* GlassRowList::makeRowMenu(const QModelIndex& index)
{
    const std::vector<RowAction> actions = m_delegate->rowActions(index);
    if (actions.empty())
        return nullptr;
    auto* menu = new QMenu(this);
    // The menu frees itself once closed; one that is built and never shown lives until the list
    // goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The items hold this id, not the index. In a row without a record id they find no row and do
    // nothing, so a model that wants row menus must answer RowRecordIdRole.
    const QVariant recordId = index.data(RowRecordIdRole);
    for (const RowAction& action : actions) {
        // A record's name in it is shown as written, on a menu no wider than a
        // reasonable line.
        QString text = fitText(menu->fontMetrics(), action.text, 480);
        QAction* item = menu->addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&"))); // no mnemonic from a name
        // Lets a caller find an item by its action id, whatever its text was cut to.
        item->setObjectName(action.id);
        const QString id = action.id;
        connect(item, &QAction::triggered, this, [this, recordId, id] {
            // Its delete item asks first, as Suppr does, whatever chose it.
            const QModelIndex row = rowOf(recordId);
            if (row.isValid() && isDeletion(row, id))
                askToDelete(row);
            else
                runAction(recordId, id);
        });
    }
    return menu;
}

void GlassRowList::openRowMenu(const QModelIndex& index, const QPoint& globalPos)
{
    if (QMenu* menu = makeRowMenu(index)) {
        // popup returns at once, so the rows may be reloaded while the menu is up.
        menu->popup(globalPos);
        return;
    }
    emit rowMenuRequested(index, globalPos);
}

void GlassRowList::askToDelete(const QModelIndex& index)
{
    const QString id = m_delegate->deleteActionId(index);
    // The screen's own question takes over here; asking on top of it would put two questions for
    // one deletion.
    if (m_delegate->deleteActionAsks(index) && !id.isEmpty()) {
        emitAction(index, id);
        return;
    }
    const QString confirmed = m_delegate->confirmedDeleteId(index);
    if (confirmed.isEmpty())
        return;
    // One question at a time: a second Suppr replaces the first question, which might name another
    // record.
    if (m_question)
        m_question->close();
    // The record answers by id when the user confirms: a reload meanwhile may have moved it.
    m_question = openConfirmation(this, m_delegate->deleteQuestion(index),
                                  [list = QPointer<GlassRowList>(this), recordId = index.data(RowRecordIdRole), confirmed] {
                                      if (list)
                                          list->runAction(recordId, confirmed);
                                  });
}

bool GlassRowList::disarmRows()
{
    if (!model())
        return false;
    QModelIndex first;
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        // Every armed row is disarmed, not just the current one; unarmed rows answer an empty id
        // and are passed over.
        const QString id = m_delegate->disarmActionId(index);
        if (id.isEmpty())
            continue;
        emitAction(index, id);
        if (!first.isValid())
            first = index;
    }
    // False leaves Échap to the base class, as when nothing was armed.
    if (!first.isValid())
        return false;
    // The keyboard back on the row that was asking.
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    setFocus(Qt::OtherFocusReason);
    return true;
}

QMessageBox* GlassRowList::deleteQuestionBox() const
{
    // The box may outlive its closing for a moment; a hidden one counts as none.
    return m_question && m_question->isVisible() ? m_question.data() : nullptr;
}

void GlassRowList::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex index = currentIndex();
    const int key = event->key();
    const bool menuKey = key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const std::vector<RowAction> actions = index.isValid() ? m_delegate->rowActions(index) : std::vector<RowAction> {};
    const QString open = index.isValid() ? m_delegate->openActionId(index) : QString();
    // The open action must also be among the row's actions; when it is not, Entrée falls through
    // to the menu below.
    if (enter && !open.isEmpty()
        && std::any_of(actions.begin(), actions.end(), [&open](const RowAction& action) { return action.id == open; })) {
        emitAction(index, open);
        event->accept();
        return;
    }
    // Entrée opens the menu of a row that has actions; one without any keeps
    // the list's own Entrée (activated()).
    if (index.isValid() && (menuKey || (enter && !actions.empty()))) {
        openRowMenu(index, viewport()->mapToGlobal(visualRect(index).bottomLeft()));
        event->accept();
        return;
    }
    // Only a row that names a delete action takes the key; otherwise it goes on to the base class.
    if (index.isValid() && key == Qt::Key_Delete && !m_delegate->deleteActionId(index).isEmpty()) {
        askToDelete(index);
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape && disarmRows()) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void GlassRowList::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the event's position need not lie on the row meant, so the current row is
    // used and the menu opens under it.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    // The keyboard moves to the row clicked, so that keys pressed after the menu closes act on the
    // row it was for.
    setCurrentIndex(index);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
        ? event->globalPos()
        : viewport()->mapToGlobal(visualRect(index).bottomLeft());
    openRowMenu(index, at);
    event->accept();
}

int textWidth(const QFont& font, const QString& text)
{
    // The advance, which is the room the text takes in a line, not the bounds of its ink.
    return QFontMetrics(font).horizontalAdvance(text);
}

void drawRowText(QPainter& painter, const QRect& box, const QString& text, const QFont& font, const QColor& colour,
                 Qt::Alignment align)
{
    // The font and the pen stay set on the painter afterwards; within a row, the restore in paint
    // undoes them.
    painter.setFont(font);
    painter.setPen(colour);
    // A record's text as written: nothing in it hides or reorders what the row says.
    painter.drawText(box, int(align) | Qt::TextSingleLine, fitText(QFontMetrics(font), text, box.width()));
}

} // namespace vermix
