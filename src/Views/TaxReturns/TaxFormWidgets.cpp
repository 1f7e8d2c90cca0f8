/*
 * Provides the parts of the tax forms: amount fields, the labelled rows around them, and read-only
 * figures. AmountField carries the logic: typing sets m_editing, and until finishEdit() clears it,
 * setValue() records an amount without touching the text. finishEdit() runs on Return or when the
 * keyboard leaves, reads the text and reports through unreadable, readable and edited. TvaField
 * and TvaRateRow put framed amount fields beside their labels, while TvaFigureRow and KpiTile
 * print values through figureText().
 */
#include "Views/TaxReturns/TaxFormWidgets.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/TaxReturns/FrenchAmounts.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <QApplication>
#include <QFocusEvent>
#include <QVBoxLayout>

namespace vermix {

using namespace taxui;

QLabel* declarationSectionTitle(const QString& text)
{
    QLabel* label = plainLabel(text, theme::font(TextStyle::Caption, QFont::Bold), theme::accent());
    label->setWordWrap(true);
    return label;
}

// Fills two equal columns from left to right: cell 3 lands in row 1, column 1, and an odd count
// leaves the last place empty.
QGridLayout* formGrid(const std::vector<QWidget*>& cells)
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(10);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (std::size_t i = 0; i < cells.size(); ++i)
        grid->addWidget(cells[i], int(i / 2), int(i % 2));
    return grid;
}

QString figureText(double value)
{
    return QString::fromStdString(numtext::twoDecimals(value)) + QStringLiteral(" €");
}

// ---- Amount field ------------------------------------------------------------------------------

AmountField::AmountField(const QString& hint, QWidget* parent)
    : QLineEdit(parent)
{
    setPlaceholderText(hint);
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    setText(frenchAmount(0));
    // Only the user's typing fires textEdited, so the setText() calls in this class do not start
    // an edit.
    connect(this, &QLineEdit::textEdited, this, [this] { m_editing = true; });
    // Return ends the edit here; the keyboard leaving ends it in focusOutEvent,
    // whether or not Qt thinks the text changed since its last editingFinished.
    connect(this, &QLineEdit::returnPressed, this, &AmountField::finishEdit);
}

// The first case that fits wins. Typing under way keeps its text but takes the new amount; an
// unreadable text kept on request leaves the amount as it was too; a focused field already at this
// amount is left alone.
void AmountField::setValue(double value, bool keepUnreadable)
{
    if (m_editing) {
        // What the user is typing stays: it is read against this amount when the edit ends.
        m_value = value;
        return;
    }
    if (m_unreadable && keepUnreadable)
        return;
    if (hasFocus() && value == m_value && !m_unreadable)
        return;
    m_value = value;
    const QString shown = frenchAmount(value);
    if (hasFocus() && !m_unreadable) {
        // Keep the cursor: only a different amount replaces the text.
        if (readTypedAmount(text()).value != value)
            setText(shown);
        return;
    }
    // Reached without focus, or when an unreadable text is to be replaced. The mark goes with the
    // text, but readable() is not emitted: only finishEdit() does that.
    setText(shown);
    setUnreadable(false);
}

void AmountField::finishEdit()
{
    // Return ends the edit and the keyboard may leave afterwards: the second call finds nothing to
    // do.
    if (!m_editing)
        return;
    // Cleared before any signal goes out, so that a listener calling setValue() in answer is not
    // taken for a change during typing.
    m_editing = false;
    const TypedNumber reading = readTypedAmount(text());
    // The text stays to be corrected, and m_value keeps the last good amount.
    if (reading.invalid) {
        setUnreadable(true);
        emit unreadable(text().trimmed());
        return;
    }
    // The amount is the one the field shows, to the cent.
    const double read = reading.value.value_or(0.0);
    // A reading without a value counts as 0. Formatting the amount and reading it back drops
    // decimals the field does not show, so the amount reported matches the text.
    const QString shown = frenchAmount(read);
    const double typed = readTypedAmount(shown).value.value_or(read);
    const bool wasUnreadable = m_unreadable;
    setUnreadable(false);
    // Told even when the amount turns out unchanged, and before edited().
    if (wasUnreadable)
        emit readable();
    setText(shown);
    // m_value may have moved during the edit. If it went from 100 to 120 meanwhile, typing 120
    // reports nothing and typing 100 reports an edit.
    if (typed != m_value) {
        m_value = typed;
        emit edited(typed);
    }
}

void AmountField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Its own context menu: the edit goes on.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (!isVisible()) {
        // Its form gave way to a reload: the keyboard comes back with it.
        m_resumeWhenShown = true;
        // Remembered so that showEvent() can tell a keyboard that merely passed on from one the
        // user moved.
        m_focusHeir = QApplication::focusWidget();
        // What took the keyboard may give way to the same reload (the history
        // below the form): it hands it on, and whoever holds it once the hand-off
        // is over (the focus keeper may have moved it on already) is the heir.
        if (!m_heirWatch)
            m_heirWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
                // An heir left while still visible and enabled counts as the user's own move: it
                // stays the heir, the new holder does not match it, and showEvent() leaves the
                // keyboard there.
                if (old && old == m_focusHeir && (!old->isVisible() || !old->isEnabled()))
                    m_focusHeir = QApplication::focusWidget();
            });
    }
    // Runs for a hidden field too; otherwise m_editing would stay set and later amounts would not
    // reach the text.
    finishEdit();
}

void AmountField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    if (!m_resumeWhenShown)
        return;
    m_resumeWhenShown = false;
    // The watch lasts from one hiding to the next showing; emptying the handle lets the next
    // hiding connect a new one.
    disconnect(m_heirWatch);
    m_heirWatch = {};
    // Unless the user went on elsewhere meanwhile.
    QWidget* now = QApplication::focusWidget();
    if (isEnabled() && (!now || now == m_focusHeir))
        setFocus(Qt::OtherFocusReason);
}

void AmountField::setUnreadable(bool unreadable)
{
    if (unreadable == m_unreadable)
        return;
    m_unreadable = unreadable;
    theme::setTextColor(this, unreadable ? red() : theme::black(0.85));
    setToolTip(unreadable ? QStringLiteral("Montant illisible : utilisez des chiffres et une virgule.") : QString());
}

// ---- Box field and rate line ----------------------------------------------------------------------

namespace {

GlassField* framed(AmountField* field)
{
    GlassField* frame = glassFieldStyle(field, false);
    frame->followFocusOf(field);
    return frame;
}

} // namespace

TvaField::TvaField(const QString& label, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* title = plainLabel(label, theme::font(TextStyle::Caption2), theme::black(0.5));
    title->setWordWrap(true);
    column->addWidget(title);
    m_field = new AmountField(QStringLiteral("0,00"));
    m_field->setAccessibleName(label);
    column->addWidget(framed(m_field));
}

TvaRateRow::TvaRateRow(const QString& label, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QLabel* title = plainLabel(label, theme::font(TextStyle::Caption), theme::black(0.65));
    // A fixed width lines up the amount columns of rows placed under each other.
    title->setFixedWidth(180);
    title->setWordWrap(true);
    row->addWidget(title);
    m_base = new AmountField(QStringLiteral("Base HT"));
    m_base->setAccessibleName(label + QStringLiteral(" — base HT"));
    m_tax = new AmountField(QStringLiteral("TVA"));
    m_tax->setAccessibleName(label + QStringLiteral(" — TVA"));
    row->addWidget(framed(m_base), 1);
    row->addWidget(framed(m_tax), 1);
}

// Each field has its own keep flag, so an unreadable base can stay while the tax is renewed.
void TvaRateRow::setValues(double base, double tax, bool keepBase, bool keepTax)
{
    m_base->setValue(base, keepBase);
    m_tax->setValue(tax, keepTax);
}

// A field disabled here does not take the keyboard back in AmountField::showEvent().
void TvaRateRow::setEditable(bool editable)
{
    m_base->setEnabled(editable);
    m_tax->setEnabled(editable);
}

// ---- Figures ---------------------------------------------------------------------------------------

TvaFigureRow::TvaFigureRow(const QString& label, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = plainLabel(label, theme::font(TextStyle::Caption), theme::black(0.6));
    m_label->setWordWrap(true);
    m_value = plainLabel(figureText(0), theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.8));
    row->addWidget(m_label, 1);
    row->addWidget(m_value, 0, Qt::AlignRight);
    setAccessibleName(label);
}

// The tint counts only together with bold; a plain row goes back to its greys whatever tint is
// passed. Fonts and colours are set on each call, so a row can switch both ways.
void TvaFigureRow::set(double value, bool bold, const QColor& tint)
{
    m_bold = bold;
    m_value->setText(figureText(value));
    m_label->setFont(bold ? theme::font(TextStyle::Callout, QFont::Bold) : theme::font(TextStyle::Caption));
    m_value->setFont(bold ? theme::font(TextStyle::Callout, QFont::Bold) : theme::font(TextStyle::Caption, QFont::Bold));
    theme::setTextColor(m_label, bold ? tint : theme::black(0.6));
    theme::setTextColor(m_value, bold ? tint : theme::black(0.8));
    setAccessibleDescription(m_value->text());
}

QString TvaFigureRow::valueText() const
{
    return m_value->text();
}

QColor TvaFigureRow::valueColour() const
{
    return m_value->palette().color(QPalette::WindowText);
}

KpiTile::KpiTile(const QString& label, QWidget* parent)
    : FilledBox(theme::black(0.03), 10, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    column->addWidget(plainLabel(label, theme::font(TextStyle::Caption2), theme::black(0.5)));
    m_value = plainLabel(figureText(0), theme::font(TextStyle::Title3, QFont::Bold), theme::black(0.85));
    column->addWidget(m_value);
    setAccessibleName(label);
}

void KpiTile::set(double value, const QColor& tint)
{
    m_value->setText(figureText(value));
    // Plain black stands for no special colour and becomes the softer shade the tile starts with;
    // CorporateTaxTab passes it for revenue and expenses.
    theme::setTextColor(m_value, tint == QColor(Qt::black) ? theme::black(0.85) : tint);
    setAccessibleDescription(m_value->text());
}

QString KpiTile::valueText() const
{
    return m_value->text();
}

QColor KpiTile::valueColour() const
{
    return m_value->palette().color(QPalette::WindowText);
}

} // namespace vermix
