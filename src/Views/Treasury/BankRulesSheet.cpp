/*
 * Lists the learnt bank classification rules as painted cards, each with a switch, a pencil and a
 * bin, and lets one rule at a time be edited in place. The list model holds no rules of its own:
 * it reads them from the view model and adds only the id of the rule being edited. That id makes
 * the delegate give its card a taller row, and placeEditor() lays the single editor widget over
 * the extra space. Switching, saving and deleting only send requests to the view model, whose
 * changed signal brings the result back through refresh().
 */
#include "Views/Treasury/BankRulesSheet.hpp"

#include "Views/Support/RowClicks.hpp"

#include "ViewModels/Treasury/BankRulesViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/DesignSystem/SheetKeys.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace vermix {

namespace {

using theme::NamedColor;
using theme::TextStyle;

constexpr int kInset = 14;
constexpr int kSwitchWidth = 32;
constexpr int kSwitchHeight = 18;
constexpr int kButtonSide = 24;

// A rule without the flag counts as active. Painting, texts and toggleActive() all go through
// here, so they agree on that case.
bool isActive(const BankRuleDto& rule)
{
    return rule.isActive.value_or(true);
}

// The visible card inside a row. The row is taller by kGap, which stays unpainted and separates
// the cards.
QRect cardRect(const QRect& rowRect, bool editing)
{
    return QRect(rowRect.left(), rowRect.top(), rowRect.width(),
                 BankRuleDelegate::kCardHeight + (editing ? BankRuleDelegate::kEditorHeight : 0));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Model
// ---------------------------------------------------------------------------------------------

BankRulesListModel::BankRulesListModel(BankRulesViewModel& vm, QObject* parent)
    : RevisionListModel(parent)
    , m_vm(&vm)
{
    // Connected before the sheet connects its own refresh(), so the rows are already in step when
    // that slot runs.
    connect(&vm, &BankRulesViewModel::changed, this, &BankRulesListModel::sync);
    sync();
}

// Checks neither the row nor the view model; callers do so first. The reference points at the view
// model's data, so copy the rule before changing it, as toggleActive() and saveEditor() do.
const BankRuleDto& BankRulesListModel::ruleAt(int row) const
{
    return m_vm->rules()[std::size_t(row)];
}

QVariant BankRulesListModel::data(const QModelIndex& index, int role) const
{
    if (!m_vm || !index.isValid() || index.row() >= rowCount())
        return {};
    const BankRuleDto& rule = ruleAt(index.row());
    switch (role) {
    case RowRecordIdRole:
        return rowRecordId(rule.id);
    case Qt::DisplayRole:
        return qstr(rule.keyword.value_or("—"));
    case Qt::AccessibleTextRole:
        return qstr(rule.keyword.value_or("—")) + QStringLiteral(", ") + BankRulesSheet::captionText(rule)
            + (isActive(rule) ? QStringLiteral(", active") : QStringLiteral(", désactivée"));
    case Qt::AccessibleDescriptionRole:
        return QStringLiteral("Espace : activer ou désactiver ; Entrée : modifier ; Suppr : supprimer");
    default:
        return {};
    }
}

// Only stores the id and emits nothing. A caller that changes the height of a shown row has to
// announce it to the list, as toggleEditor() does.
void BankRulesListModel::setEditingId(std::optional<std::int64_t> id)
{
    m_editing = id;
}

// Hands the current revision and rule count to the base class. False also when the view model is
// gone.
bool BankRulesListModel::sync()
{
    return m_vm && syncRows(m_vm->revision(), int(m_vm->rules().size()));
}

// ---------------------------------------------------------------------------------------------
// Delegate
// ---------------------------------------------------------------------------------------------

BankRuleDelegate::BankRuleDelegate(BankRulesListModel& model, QObject* parent)
    : GlassRowDelegate(kCardHeight, 0, kGap, parent)
    , m_model(model)
{
}

QSize BankRuleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return GlassRowDelegate::sizeHint(option, index);
    // The height must match what cardRect() paints plus the gap, or the cards would overlap or
    // drift apart.
    const bool editing = m_model.editingId() == m_model.ruleAt(index.row()).id;
    return {400, kCardHeight + (editing ? kEditorHeight : 0) + kGap};
}

// Centred in the height of a closed card and not of the whole row, so the button stays put when
// the editor opens below. QRect::right() is the last pixel inside, hence the + 1: in a row 580
// wide starting at 0, the button starts at 579 - 14 - 24 + 1 = 542 and leaves 14 on its right.
QRect BankRuleDelegate::trashRect(const QRect& rowRect)
{
    const int y = rowRect.top() + (kCardHeight - kButtonSide) / 2;
    return QRect(rowRect.right() - kInset - kButtonSide + 1, y, kButtonSide, kButtonSide);
}

// The positions chain leftwards from the bin: with the bin at 542 the pencil starts at 512 and the
// switch at 512 - 10 - 32 = 470. Moving one moves those after it, in painting, clicks and tooltips
// alike.
QRect BankRuleDelegate::pencilRect(const QRect& rowRect)
{
    return trashRect(rowRect).translated(-(kButtonSide + 6), 0);
}

QRect BankRuleDelegate::switchRect(const QRect& rowRect)
{
    const QRect pencil = pencilRect(rowRect);
    return QRect(pencil.left() - 10 - kSwitchWidth, rowRect.top() + (kCardHeight - kSwitchHeight) / 2, kSwitchWidth,
                 kSwitchHeight);
}

// Lies in the extra height of an open card: it starts 4 below the closed part and ends 10 above
// the card's bottom edge, since 4 + (kEditorHeight - 14) is kEditorHeight - 10.
QRect BankRuleDelegate::editorRect(const QRect& rowRect)
{
    return QRect(rowRect.left() + kInset, rowRect.top() + kCardHeight + 4, rowRect.width() - 2 * kInset, kEditorHeight - 14);
}

void BankRuleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const BankRuleDto& rule = m_model.ruleAt(index.row());
    const bool editing = m_model.editingId() == rule.id;
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect, editing);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    p.setPen(focused ? QPen(theme::accent(0.6), 2) : Qt::NoPen);
    p.setBrush(theme::black(0.035));
    p.drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 12, 12);

    const QRect sw = switchRect(option.rect);
    const int textRight = sw.left() - 12;
    // The text takes what the switch leaves, less 12 of air; the lower bound keeps a very narrow
    // row from giving a negative width.
    const QRect text(card.left() + kInset, card.top() + 12, std::max(0, textRight - card.left() - kInset), kCardHeight - 24);
    drawRowText(p, QRect(text.left(), text.top(), text.width(), text.height() / 2), qstr(rule.keyword.value_or("—")),
                theme::font(TextStyle::Body, QFont::Bold), theme::black(0.85), Qt::AlignLeft | Qt::AlignVCenter);
    drawRowText(p, QRect(text.left(), text.top() + text.height() / 2, text.width(), text.height() / 2),
                BankRulesSheet::captionText(rule), theme::font(TextStyle::Caption2), theme::black(0.5),
                Qt::AlignLeft | Qt::AlignVCenter);

    // The switch: the stored state (a flip shows once the server accepted it).
    const bool on = isActive(rule);
    const QRectF track(sw);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? theme::named(NamedColor::Green) : theme::black(0.15));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob leaves 2 on each side of the track: 14 across in a track 18 high. With the track at
    // 470 it starts at 472 when off and at 502 - 2 - 14 = 486 when on.
    const qreal knob = track.height() - 4;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(on ? track.right() - 2 - knob : track.left() + 2, track.top() + 2, knob, knob));

    drawSymbol(p, QRectF(pencilRect(option.rect)).adjusted(5, 5, -5, -5), QStringLiteral("pencil"), theme::accent(), 14);
    drawSymbol(p, QRectF(trashRect(option.rect)).adjusted(5, 5, -5, -5), QStringLiteral("trash"),
               theme::named(NamedColor::Red, 0.7), 14);
    if (editing) {
        // The half pixel centres the 1-wide line on one row of pixels, so it stays sharp under
        // antialiasing.
        p.setPen(QPen(theme::black(0.08), 1));
        p.drawLine(QPointF(card.left() + kInset, card.top() + kCardHeight + 0.5),
                   QPointF(card.right() - kInset, card.top() + kCardHeight + 0.5));
    }
    p.restore();
}

// The clickable areas, from the same rectangles that are painted. The switch's area grows by 4 on
// each side, from 32 by 18 to 40 by 26, and still stops 6 short of the pencil. The sheet compares
// these ids as text in its buttonClicked handler, so both places must change together.
std::vector<RowButton> BankRuleDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return {{QStringLiteral("active"), switchRect(rect).adjusted(-4, -4, 4, 4), QString()},
            {QStringLiteral("edit"), pencilRect(rect), QString()},
            {QStringLiteral("delete"), trashRect(rect), QString()}};
}

// The same three ids as buttons(), here with a wording that names the rule. The switch's entry
// says what the action will do, so an active rule reads "Désactiver".
std::vector<RowAction> BankRuleDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const BankRuleDto& rule = m_model.ruleAt(index.row());
    const QString which = QStringLiteral("la règle « ") + qstr(rule.keyword.value_or("—")) + QStringLiteral(" »");
    return {{QStringLiteral("edit"), QStringLiteral("Modifier ") + which},
            {QStringLiteral("active"), (isActive(rule) ? QStringLiteral("Désactiver ") : QStringLiteral("Activer ")) + which},
            {QStringLiteral("delete"), QStringLiteral("Supprimer ") + which}};
}

QString BankRuleDelegate::deleteActionId(const QModelIndex&) const
{
    return QStringLiteral("delete");
}

// Opening or closing the editor changes the card's height and shifts the rows below, so "edit" is
// answered here with its row's own act; the other ids keep the base class's answer.
QString BankRuleDelegate::spotChangingAct(const QModelIndex& index, const QString& id) const
{
    return id == QLatin1String("edit") ? rowAct(index, id) : GlassRowDelegate::spotChangingAct(index, id);
}

// Tells the three spots apart by the painted rectangles, so the switch's tip does not cover its
// wider click margin. Over the rest of the row a tip still on screen is taken down. Returning true
// marks the tooltip event as handled.
bool BankRuleDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip;
    if (switchRect(option.rect).contains(event->pos()))
        tip = isActive(m_model.ruleAt(index.row())) ? QStringLiteral("Désactiver la règle") : QStringLiteral("Activer la règle");
    else if (pencilRect(option.rect).contains(event->pos()))
        tip = QStringLiteral("Modifier la règle");
    else if (trashRect(option.rect).contains(event->pos()))
        tip = QStringLiteral("Supprimer la règle");
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sheet
// ---------------------------------------------------------------------------------------------

QString BankRulesSheet::captionText(const BankRuleDto& rule)
{
    // A missing account number leaves its place empty and a missing type reads "other", so a rule
    // with neither shows only the separator and "other".
    return qstr(rule.accountNumber.value_or("")) + QStringLiteral(" · ") + qstr(rule.thirdPartyType.value_or("other"));
}

BankRulesSheet::BankRulesSheet(BankRulesViewModel& vm, QWidget* parent)
    : QDialog(parent)
    , m_vm(&vm)
{
    sheetframe::dress(*this, QStringLiteral("Règles de classification bancaire"));
    setFixedSize(620, 520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 18, 20, 14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(theme::makeLabel(QStringLiteral("Règles de classification bancaire"), theme::font(TextStyle::Headline),
                                       theme::black(0.9)));
    titles->addWidget(theme::makeLabel(
        QStringLiteral("Chaque règle est apprise automatiquement lors d'une classification ou modifiable ici."),
        theme::font(TextStyle::Caption2), theme::black(0.5)));
    header->addLayout(titles, 1);
    m_close = plainButton(QStringLiteral("Fermer"), theme::font(TextStyle::Body), theme::accent());
    header->addWidget(m_close, 0, Qt::AlignTop);
    layout->addLayout(header);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(0,0,0,20);"));
    layout->addWidget(divider);

    // The activity row, the empty message and the list share the space under the header; refresh()
    // shows exactly one of them.
    m_progress = makeActivityRow(QMargins(0, 60, 0, 60));
    layout->addWidget(m_progress);

    m_empty = new QWidget;
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 60, 0, 60);
    empty->setSpacing(8);
    empty->addWidget(theme::makeSymbolLabel(QStringLiteral("list.bullet.rectangle"), theme::black(0.25), 28), 0, Qt::AlignHCenter);
    empty->addWidget(theme::makeLabel(QStringLiteral("Aucune règle apprise pour l'instant."), theme::font(TextStyle::Body),
                                      theme::black(0.7)),
                     0, Qt::AlignHCenter);
    auto* hint = theme::makeLabel(QStringLiteral("Classez des opérations bancaires : chaque correction crée automatiquement une règle ici."),
                                  theme::font(TextStyle::Caption2), theme::black(0.5));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFixedWidth(320);
    // The height for the wrapped text can be asked only once wrapping is on and the width is
    // known. Fixing it as the minimum keeps the layout from cutting off the last lines.
    hint->setMinimumHeight(hint->heightForWidth(320));
    empty->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addWidget(m_empty);

    m_model = new BankRulesListModel(vm, this);
    m_delegate = new BankRuleDelegate(*m_model);
    m_list = new GlassRowList(m_delegate);
    m_list->setAccessibleName(QStringLiteral("Règles apprises"));
    m_list->setModel(m_model);
    m_list->setScrollsItself(true);
    m_list->setUniformItemSizes(false); // the open card is taller
    m_list->setStyleSheet(QStringLiteral("QListView { background: white; }"));
    // Two filters because the events go to different widgets: key presses reach the list, while
    // resizes that move the cards reach its viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    auto* listBox = new QWidget;
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(20, 20, 20, 12);
    listLayout->addWidget(m_list);
    layout->addWidget(listBox, 1);

    // The one editor, laid over the open card.
    m_editor = new QWidget(m_list->viewport());
    auto* editor = new QHBoxLayout(m_editor);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(10);
    m_account = makePlainLineEdit(QStringLiteral("Numéro de compte"));
    m_account->setAccessibleName(QStringLiteral("Numéro de compte"));
    editor->addWidget(glassFieldStyle(m_account, false), 1);
    m_party = makePlainLineEdit(QStringLiteral("Nom du tiers (optionnel)"));
    m_party->setAccessibleName(QStringLiteral("Nom du tiers (optionnel)"));
    editor->addWidget(glassFieldStyle(m_party, false), 1);
    m_save = new GlassPrimaryButton(QStringLiteral("Enregistrer"));
    m_save->setAccessibleName(QStringLiteral("Enregistrer la règle"));
    // The editor lies inside the list: Return in it must stop there, before
    // the list, whose Entrée would act on the rule's row.
    sheetkeys::install(*m_editor);
    editor->addWidget(m_save);
    m_editor->hide();

    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delegate, &GlassRowDelegate::buttonClicked, this, [this](const QModelIndex& index, const QString& id, const QPoint&) {
        if (id == QLatin1String("active"))
            toggleActive(index.row());
        else if (id == QLatin1String("edit"))
            toggleEditor(index.row());
        else if (id == QLatin1String("delete"))
            deleteRow(index.row());
    });
    connect(m_save, &QPushButton::clicked, this, &BankRulesSheet::saveEditor);
    // The editor is a real widget over a painted row, so it has to be put back over its card
    // whenever the list scrolls.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &BankRulesSheet::placeEditor);
    // Queued, so that the editor is placed after the reset is over and not while the list is still
    // taking it in.
    connect(m_model, &QAbstractItemModel::modelReset, this, &BankRulesSheet::placeEditor, Qt::QueuedConnection);
    connect(&vm, &BankRulesViewModel::changed, this, &BankRulesSheet::refresh);
    refresh();
}

void BankRulesSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts with every editor closed and reads the rules.
    m_model->setEditingId(std::nullopt);
    m_editor->hide();
    if (m_vm)
        m_vm->load();
}

// Needs both conditions: placeEditor() hides the editor while the list is hidden for loading, yet
// keeps the id so that the editor can return.
bool BankRulesSheet::isEditorOpen() const
{
    return m_model->editingId().has_value() && !m_editor->isHidden();
}

void BankRulesSheet::toggleActive(int row)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    // Nothing changes here: the switch follows once the server accepted the flip.
    BankRuleDto rule = m_model->ruleAt(row);
    // A missing flag counts as active, so the first flip of such a rule stores an explicit false.
    rule.isActive = !isActive(rule);
    m_vm->updateRule(rule);
}

// Opens the editor on a row, moves it there from another rule, or closes it when that rule is
// already open. With rule 7 open, calling it for rule 9 closes 7 and opens 9; calling it for 9
// again leaves none open. The fields are refilled from the rule each time, so unsaved typing is
// lost.
void BankRulesSheet::toggleEditor(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const BankRuleDto& rule = m_model->ruleAt(row);
    m_account->setText(qstr(rule.accountNumber.value_or("")));
    m_party->setText(qstr(rule.thirdPartyName.value_or("")));
    // Read before the id changes, because the card that closes and the one that opens both get a
    // new height and both must be announced.
    const auto previous = m_model->editingId();
    m_model->setEditingId(previous == rule.id ? std::nullopt : std::optional<std::int64_t>(rule.id));
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->ruleAt(r).id == previous || r == row)
            emit m_delegate->sizeHintChanged(m_model->index(r));
    // Lays the rows out at once: scrollTo() and placeEditor() below would otherwise work from the
    // old heights.
    m_list->doItemsLayout();
    // The card grows by its editor: all of it comes into view, its fields and
    // « Enregistrer » with it, before the keyboard goes there.
    if (m_model->editingId())
        m_list->scrollTo(m_model->index(row));
    placeEditor();
    if (const auto editing = m_model->editingId()) {
        // Saving closes the editor: the next rule's row slides up under it.
        doubleclicks::changesItsSpot(*m_save, QStringLiteral("enregistrer la règle ") + QString::number(*editing));
        m_account->setFocus();
    }
}

// Only asks for the deletion; the row stays until the view model's rules change. If that rule was
// being edited, placeEditor() then finds it gone and drops the editor.
void BankRulesSheet::deleteRow(int row)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    m_vm->deleteRule(m_model->ruleAt(row));
}

// Looks the rule up by id, since its row may have changed since the editor opened. An id that is
// no longer listed saves nothing.
void BankRulesSheet::saveEditor()
{
    const auto id = m_model->editingId();
    if (!m_vm || !id)
        return;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (m_model->ruleAt(r).id != *id)
            continue;
        // Starts from a copy of the whole rule, so the fields the editor does not show are sent
        // back unchanged. An emptied field is sent as an empty text, not as an absent value.
        BankRuleDto rule = m_model->ruleAt(r);
        rule.accountNumber = stdstr(m_account->text());
        rule.thirdPartyName = stdstr(m_party->text());
        // The texts must be read before the toggle below, which fills the fields again from the
        // stored rule.
        m_vm->updateRule(rule);
        toggleEditor(r); // closes before the server answers
        // The editor that had the keyboard is now hidden, so the list takes it and its keys work
        // again straight away.
        m_list->setFocus();
        return;
    }
}

// Brings the editor in line with the edited id, and can be called at any time. Without an id it is
// hidden. With an id whose rule is gone, the id is dropped too. While the list is hidden but the
// rule still exists, only the widget is hidden, so it comes back over its card when the list does.
void BankRulesSheet::placeEditor()
{
    const auto id = m_model->editingId();
    int row = -1;
    for (int r = 0; id && r < m_model->rowCount(); ++r)
        if (m_model->ruleAt(r).id == *id)
            row = r;
    if (row < 0 || m_list->isHidden()) {
        if (id && row < 0)
            m_model->setEditingId(std::nullopt); // the rule is gone
        m_editor->hide();
        return;
    }
    // Takes the row's current place, scrolling included, which is why scrolls, resizes, resets and
    // refreshes all lead here.
    const QRect rowRect = m_list->visualRect(m_model->index(row));
    m_editor->setGeometry(BankRuleDelegate::editorRect(rowRect));
    m_editor->show();
    m_editor->raise();
}

bool BankRulesSheet::showsProgress() const
{
    return !m_progress->isHidden();
}

bool BankRulesSheet::showsEmptyState() const
{
    return !m_empty->isHidden();
}

// A resize changes the cards' width, so the editor is fitted again. Space on the current row flips
// its switch and stops here, so the list does not handle it as well; other keys go on to the list.
bool BankRulesSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        placeEditor();
    if (watched == m_list && event->type() == QEvent::KeyPress && m_list->currentIndex().isValid()) {
        const int row = m_list->currentIndex().row();
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Space:
            toggleActive(row);
            return true;
        default: // Entrée, Suppr and the menu key: the list's own
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BankRulesSheet::refresh()
{
    if (!m_vm)
        return;
    // Syncs first so that the row count matches the rules before placeEditor() walks the rows.
    m_model->sync();
    const bool loading = m_vm->isLoading();
    // An empty list counts as empty only once loading is over; until then the activity row shows
    // and not the message that there are no rules.
    const bool empty = !loading && m_vm->rules().empty();
    m_progress->setVisible(loading);
    m_empty->setVisible(empty);
    m_list->setVisible(!loading && !empty);
    // Has to follow the visibility changes, because it hides the editor when the list is hidden.
    placeEditor();
    // The cards are painted straight from the view model's rules, so a repaint is what shows a
    // changed switch or caption when the rows themselves stay the same.
    m_list->viewport()->update();
}

} // namespace vermix
