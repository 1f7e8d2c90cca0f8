/*
 * Turns the table of VAT boxes into form rows and ties them to the view model. VatRowSet makes one
 * widget per table row and records it under the row's address; edits leave through signals, and
 * refresh() brings the view model's figures back through the member pointers held in the row. The
 * sections lay these widgets out once, in their constructors, and afterwards just forward calls to
 * their set. A row has to be made through the set, since refreshing, ending edits and looking up
 * fields work from its map.
 */
#include "Views/TaxReturns/VatFormSections.hpp"

#include <QFrame>
#include <QVBoxLayout>

namespace vermix {

using namespace taxui;

// The view model is held through a QPointer, which turns null when the model is destroyed. The
// handlers and refresh() test it, so widgets that outlive the model simply stop reporting and
// updating.
VatRowSet::VatRowSet(TaxReturnsViewModel& vm, QObject* parent)
    : QObject(parent)
    , m_vm(&vm)
{
}

// Picks the widget type from the row's kind and connects its inputs. The handlers and the map keep
// the address of the row, so it must be the table's own entry, living as long as the set, and not
// a copy: the lookups by code compare addresses. Making the same row twice would leave the first
// widget out of the map, and so out of refresh().
QWidget* VatRowSet::make(const VatBoxRow& row)
{
    QWidget* widget = nullptr;
    const VatBoxRow* r = &row;
    // Connects both outcomes of reading a field: text that can't be read is noted in the view
    // model, and a readable value clears that note. The tax flag tells the two inputs of a rate
    // row apart, false for the base and true for the tax. refresh() asks with the same flag.
    const auto report = [this, r](AmountField* field, bool tax) {
        connect(field, &AmountField::unreadable, this, [this, r, tax](const QString& typed) {
            if (m_vm)
                m_vm->noteUnreadableBox(*r, tax, typed);
        });
        connect(field, &AmountField::readable, this, [this, r, tax] {
            if (m_vm)
                m_vm->clearUnreadableBox(*r, tax);
        });
    };
    // There is no default case: a new kind needs its own case here, or widget is still null when
    // the object name is set below.
    switch (row.kind) {
    case VatRowKind::amount: {
        auto* f = new TvaField(row.labelText());
        connect(f->field(), &AmountField::edited, this, [this, r](double v) {
            if (m_vm)
                m_vm->editAmount(*r, v);
        });
        report(f->field(), false);
        widget = f;
        break;
    }
    case VatRowKind::rate: {
        auto* line = new TvaRateRow(row.labelText());
        connect(line->baseField(), &AmountField::edited, this, [this, r](double v) {
            if (m_vm)
                m_vm->editRateBase(*r, v);
        });
        connect(line->taxField(), &AmountField::edited, this, [this, r](double v) {
            if (m_vm)
                m_vm->editRateTax(*r, v);
        });
        report(line->baseField(), false);
        report(line->taxField(), true);
        widget = line;
        break;
    }
    // Figures are computed results without input, so nothing is connected; refresh() is what fills
    // them.
    case VatRowKind::figure:
        widget = new TvaFigureRow(row.labelText());
        break;
    }
    // Gives the widget a name that can be searched for: the code A1 becomes "box-A1".
    widget->setObjectName(QStringLiteral("box-") + QString::fromLatin1(row.code));
    m_widgets[r] = widget;
    return widget;
}

// Copies the view model's current boxes into the rows made so far and locks the inputs of a
// validated period. The static casts rely on make() having chosen the widget type from the same
// row kind.
void VatRowSet::refresh()
{
    if (!m_vm)
        return;
    const TvaBoxesDto& b = m_vm->boxes();
    const bool editable = !m_vm->isPeriodValidated();
    for (const auto& [row, widget] : m_widgets) {
        switch (row->kind) {
        case VatRowKind::amount: {
            auto* f = static_cast<TvaField*>(widget);
            // The row's member pointer selects the box within the DTO. The unreadable flag travels
            // with the value, because text that could not be read has no figure of its own in the
            // boxes.
            f->setValue(b.*row->field, m_vm->isBoxUnreadable(*row, false));
            f->setEditable(editable);
            break;
        }
        case VatRowKind::rate: {
            auto* line = static_cast<TvaRateRow*>(widget);
            line->setValues(b.*row->field, b.*row->taxField, m_vm->isBoxUnreadable(*row, false),
                            m_vm->isBoxUnreadable(*row, true));
            line->setEditable(editable);
            break;
        }
        case VatRowKind::figure: {
            auto* figure = static_cast<TvaFigureRow*>(widget);
            const double v = b.*row->field;
            // The second argument is the bold weight. For greenWhenCredit the weight depends on
            // the value and the colour does not: 150 is bold, 0 is not. For redWhenPayable it is
            // the reverse: 150 is red, while 0 or -20 is black, and all three are bold.
            switch (row->figureLook) {
            case VatFigureLook::boldBlack:
                figure->set(v, true, Qt::black);
                break;
            case VatFigureLook::plain:
                figure->set(v, false, Qt::black);
                break;
            case VatFigureLook::greenWhenCredit:
                figure->set(v, v > 0, green());
                break;
            case VatFigureLook::redWhenPayable:
                figure->set(v, true, v > 0 ? red() : QColor(Qt::black));
                break;
            }
            break;
        }
        }
    }
}

// Collects the inputs, one for an amount row and two for a rate row; figure rows add nothing. The
// order follows the row addresses in the map, so callers shouldn't read it as the order on screen.
std::vector<AmountField*> VatRowSet::amountFields() const
{
    std::vector<AmountField*> out;
    for (const auto& [row, widget] : m_widgets) {
        if (row->kind == VatRowKind::amount)
            out.push_back(static_cast<TvaField*>(widget)->field());
        if (row->kind == VatRowKind::rate) {
            out.push_back(static_cast<TvaRateRow*>(widget)->baseField());
            out.push_back(static_cast<TvaRateRow*>(widget)->taxField());
        }
    }
    return out;
}

// Covers rows inside a folded disclosure too, since they are in the map whether visible or not.
void VatRowSet::finishEdits()
{
    for (AmountField* field : amountFields())
        field->finishEdit();
}

// Gives null when the code has no row in this section or its row is of another kind. The end()
// test has to come first: a null row is not in the map, so row->kind is then left unread.
TvaField* VatRowSet::field(const QString& code) const
{
    const VatBoxRow* row = vatBoxRow(code);
    const auto it = m_widgets.find(row);
    return it == m_widgets.end() || row->kind != VatRowKind::amount ? nullptr : static_cast<TvaField*>(it->second);
}

// Same lookup as field(), for rate rows: the code of an amount or figure row gives null here.
TvaRateRow* VatRowSet::rateRow(const QString& code) const
{
    const VatBoxRow* row = vatBoxRow(code);
    const auto it = m_widgets.find(row);
    return it == m_widgets.end() || row->kind != VatRowKind::rate ? nullptr : static_cast<TvaRateRow*>(it->second);
}

// Same lookup again, for the computed rows.
TvaFigureRow* VatRowSet::figure(const QString& code) const
{
    const VatBoxRow* row = vatBoxRow(code);
    const auto it = m_widgets.find(row);
    return it == m_widgets.end() || row->kind != VatRowKind::figure ? nullptr : static_cast<TvaFigureRow*>(it->second);
}

// Searches row by row, because a key names an input and not a row: a rate row answers to two keys,
// one for its base and one for its tax. Figures match no key, as they can't take the keyboard.
QWidget* VatRowSet::fieldOf(const QString& key) const
{
    for (const auto& [row, widget] : m_widgets) {
        if (row->kind == VatRowKind::amount && vatBoxKey(*row, false) == key)
            return static_cast<TvaField*>(widget)->field();
        if (row->kind == VatRowKind::rate && vatBoxKey(*row, false) == key)
            return static_cast<TvaRateRow*>(widget)->baseField();
        if (row->kind == VatRowKind::rate && vatBoxKey(*row, true) == key)
            return static_cast<TvaRateRow*>(widget)->taxField();
    }
    return nullptr;
}

// The row set is a child of the section, so Qt deletes it with the section. The widgets belong to
// the layouts they are put in, not to the set.
VatFormSection::VatFormSection(TaxReturnsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_rows(new VatRowSet(vm, this))
{
}

// Stacks a whole group in table order. The returned box has no parent yet; the caller's layout
// adopts it.
QWidget* VatFormSection::rowsOf(VatBoxGroup group, int spacing)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (const VatBoxRow* row : vatBoxRows(group))
        column->addWidget(m_rows->make(*row));
    return box;
}

namespace {

// A disclosure: its toggle above the rows it folds.
QWidget* disclosure(const QString& title, QWidget* content, QToolButton** toggle)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QToolButton* button = disclosureButton(title, theme::font(TextStyle::Caption2));
    column->addWidget(button, 0, Qt::AlignLeft);
    column->addWidget(content);
    // The rows start folded, and from then on the button's checked state is passed straight to
    // setVisible(). Folding hides the rows without removing them, so their values keep being
    // refreshed.
    content->setVisible(false);
    QObject::connect(button, &QToolButton::toggled, content, &QWidget::setVisible);
    *toggle = button;
    return box;
}

QLabel* caption(const QString& text)
{
    return plainLabel(text, theme::font(TextStyle::Caption2, QFont::Bold), theme::black(0.4));
}

} // namespace

// Lays out taxed and untaxed operations side by side, each with its less common boxes behind a
// disclosure. The two toggles are kept so that callers can reach them through the accessors.
CadreASection::CadreASection(TaxReturnsViewModel& vm, QWidget* parent)
    : VatFormSection(vm, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(declarationSectionTitle(QStringLiteral("Cadre A — Montant des opérations réalisées (base HT)")));
    auto* columns = new QHBoxLayout;
    columns->setSpacing(20);
    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(caption(QStringLiteral("Opérations taxées")));
    left->addWidget(rowsOf(VatBoxGroup::taxed, 8));
    left->addWidget(disclosure(QStringLiteral("Cases supplémentaires (A3-A5, B1, B3-B5)"),
                               rowsOf(VatBoxGroup::taxedExtra, 8), &m_moreTaxed));
    // Takes up the spare height, so this column's rows stay at the top when the other column is
    // unfolded and becomes taller.
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(caption(QStringLiteral("Opérations non taxées")));
    right->addWidget(rowsOf(VatBoxGroup::nonTaxed, 8));
    right->addWidget(disclosure(QStringLiteral("Cases supplémentaires (E3-E6, F1, F3-F8)"),
                                rowsOf(VatBoxGroup::nonTaxedExtra, 8), &m_moreNonTaxed));
    right->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    column->addLayout(columns);
}

// Stacks the gross VAT above the deductible VAT, each closed by its total. Special operations and
// deductible boxes go into a form grid instead of a plain column, so their rows are made one by
// one here and not by rowsOf().
CadreBSection::CadreBSection(TaxReturnsViewModel& vm, QWidget* parent)
    : VatFormSection(vm, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(
        declarationSectionTitle(QStringLiteral("Cadre B — TVA brute (opérations réalisées en France métropolitaine)")));
    auto* gross = new QVBoxLayout;
    gross->setSpacing(8);
    gross->addWidget(rowsOf(VatBoxGroup::rates, 8));
    gross->addWidget(disclosure(QStringLiteral("Produits pétroliers et importations (P1-P2, I1-I6)"),
                                rowsOf(VatBoxGroup::petroleumImports, 8), &m_petroleum));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(0,0,0,25);"));
    gross->addSpacing(4);
    gross->addWidget(divider);
    gross->addSpacing(4);
    std::vector<QWidget*> special;
    for (const VatBoxRow* row : vatBoxRows(VatBoxGroup::specialOperations))
        special.push_back(m_rows->make(*row));
    gross->addLayout(formGrid(special));
    // front() needs the group to hold at least one row, and a second row in it would not be shown.
    // The deductible total below relies on the same.
    gross->addWidget(m_rows->make(*vatBoxRows(VatBoxGroup::grossTotal).front()));
    column->addLayout(gross);
    column->addWidget(declarationSectionTitle(QStringLiteral("TVA déductible")));
    std::vector<QWidget*> deductible;
    for (const VatBoxRow* row : vatBoxRows(VatBoxGroup::deductible))
        deductible.push_back(m_rows->make(*row));
    column->addLayout(formGrid(deductible));
    column->addWidget(m_rows->make(*vatBoxRows(VatBoxGroup::deductibleTotal).front()));
}

// Puts the two groups of totals side by side on one tinted card. As in the other sections, the
// rows come from rowsOf() and are therefore refreshed by the base class.
VatTotalsCard::VatTotalsCard(TaxReturnsViewModel& vm, QWidget* parent)
    : VatFormSection(vm, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new FilledBox(theme::black(0.03), 14);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(declarationSectionTitle(QStringLiteral("Crédit de TVA / Taxe à payer")));
    auto* columns = new QHBoxLayout;
    columns->setSpacing(20);
    QWidget* left = rowsOf(VatBoxGroup::totalsLeft, 8);
    QWidget* right = rowsOf(VatBoxGroup::totalsRight, 8);
    // Top alignment keeps a shorter column at its natural height, level with the first row of the
    // other.
    columns->addWidget(left, 1, Qt::AlignTop);
    columns->addWidget(right, 1, Qt::AlignTop);
    column->addLayout(columns);
}

} // namespace vermix
