/*
 * Builds the shared widgets of the HR views: painted capsules and cards, factory functions for
 * panels and rows, and form fields tied to a view model. The factories return widgets without a
 * parent, and the caller takes them over by placing them in a layout; panels also hand back the
 * inner layout to fill. The form fields work in two directions: a user's edit is written straight
 * to the view model, while refresh() copies the view model's value back into the control. Each
 * field calls refresh() once at construction, and its owner must call it after later changes.
 */
#include "Views/Hr/HrComponents.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Hr/HrTexts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vermix::hrui {

using theme::NamedColor;
using theme::TextStyle;

// Codes are compared exactly, including case, so "Active" falls through to the neutral grey like
// an unknown code. The lists are static and are built once, on the first call.
QColor statusColor(const QString& status)
{
    static const QStringList green {"active", "approved", "validated", "paid"};
    static const QStringList orange {"pending", "submitted", "draft"};
    static const QStringList red {"refused", "rejected", "terminated"};
    if (green.contains(status))
        return theme::named(NamedColor::Green);
    if (orange.contains(status))
        return theme::named(NamedColor::Orange);
    if (red.contains(status))
        return theme::named(NamedColor::Red);
    if (status == QLatin1String("on_leave"))
        return theme::named(NamedColor::Blue);
    return theme::black(0.5);
}

QSize statusPillSize(const QString& label)
{
    // Has to be the same font that paintStatusPill() draws with, or the label would no longer fit
    // its capsule. The extra 16 and 6 leave 8 at each end and 3 above and below.
    const QFontMetrics metrics(theme::font(TextStyle::Caption2, QFont::Bold));
    return QSize(metrics.horizontalAdvance(label) + 16, metrics.height() + 6);
}

void paintStatusPill(QPainter& painter, const QRect& box, const QString& label, const QString& status)
{
    QColor colour = statusColor(status);
    QColor fill = colour;
    // Scales the colour's own alpha instead of replacing it, so the neutral colour, already at 50
    // %, gets a fill of 0.5 * 0.12 = 6 %.
    fill.setAlphaF(colour.alphaF() * 0.12);
    // The painter belongs to the caller; saving and restoring keeps the font, pen and render hint
    // set here from leaking into what it draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawCapsule(painter, QRectF(box), fill);
    painter.setFont(theme::font(TextStyle::Caption2, QFont::Bold));
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

HrStatusPill::HrStatusPill(const QString& label, const QString& status, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_status(status)
{
    setAccessibleName(label);
    // Keeps layouts from stretching the pill: it stays at its size hint, which is computed from
    // the label.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HrStatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintStatusPill(painter, rect(), m_label, m_status);
}

HrKpiCard::HrKpiCard(const QString& title, const QString& value, const QString& icon, const QColor& tint,
                     QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(theme::makeSymbolLabel(icon, tint, 20));
    m_value = theme::makeLabel(value, theme::systemFont(24, QFont::Bold, true), theme::black(0.9));
    column->addWidget(m_value);
    column->addWidget(theme::makeLabel(title, theme::font(TextStyle::Caption), theme::black(0.48)));
    setAccessibleName(title + QStringLiteral(" : ") + value);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // An explicit minimum overrides the one the layout would derive from the labels, so cards side
    // by side can shrink with a narrow window instead of forcing it wider.
    setMinimumWidth(10);
}

QString HrKpiCard::valueText() const
{
    return m_value->text();
}

void HrKpiCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 16), theme::white(0.45));
}

HrMiniPanel makeMiniPanel(const QString& title)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    column->addWidget(theme::makeLabel(title, theme::font(TextStyle::Headline), theme::black(0.85)));
    auto* content = new QVBoxLayout;
    content->setSpacing(6);
    column->addLayout(content);
    // Takes up spare height below the content, so rows stay packed under the title when the panel
    // is taller than they need.
    column->addStretch(1);
    GlassPanel* panel = glassPanel(body, 18, 0);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return {panel, content};
}

HrListPanel makeListPanel(const QString& title, const QString& actionTitle)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(theme::makeLabel(title, theme::font(TextStyle::Headline), theme::black(0.85)));
    header->addStretch(1);
    // The button is returned unconnected; the caller wires its click.
    QPushButton* action = plainButton(actionTitle, theme::font(TextStyle::Body, QFont::DemiBold), theme::accent());
    action->setAccessibleName(actionTitle);
    header->addWidget(action);
    column->addLayout(header);
    auto* content = new QVBoxLayout;
    content->setSpacing(8);
    column->addLayout(content);
    return {glassPanel(body, 18, 0), action, content};
}

QWidget* makeCountRow(const QString& label, std::int64_t value)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the label all the spare width and pushes the number to the right edge.
    layout->addWidget(theme::makeLabel(label, theme::font(TextStyle::Callout), theme::black(0.75)), 1);
    layout->addWidget(theme::makeLabel(qstr(numtext::integer(value)), theme::font(TextStyle::Callout, QFont::Bold),
                                       theme::black(0.75)));
    return row;
}

QWidget* makeRow(const QString& icon, const QString& title, const QString& subtitle, const QString& status,
                 const QString& trailing)
{
    auto* row = new FilledBox(theme::white(0.45), 12);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    QLabel* symbol = theme::makeSymbolLabel(icon, theme::accent(), 16);
    // One width for every symbol, so the titles of stacked rows line up whatever the icon's own
    // width.
    symbol->setFixedWidth(26);
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(theme::makeLabel(title, theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.86)));
    texts->addWidget(theme::makeLabel(subtitle, theme::font(TextStyle::Caption), theme::black(0.48)));
    // The same code is used twice: translated for the label, raw for the colour.
    texts->addWidget(new HrStatusPill(hrtext::statusLabel(status), status), 0, Qt::AlignLeft);
    layout->addLayout(texts, 1);
    layout->addWidget(theme::makeLabel(trailing, theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.75)));
    row->setAccessibleName(title + QStringLiteral(", ") + subtitle + QStringLiteral(", ") + trailing);
    return row;
}

QWidget* makeEmptyState(const QString& text)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 34, 0, 34);
    column->setSpacing(8);
    column->addWidget(theme::makeSymbolLabel(QStringLiteral("tray"), theme::accent(0.4), 26), 0, Qt::AlignHCenter);
    QLabel* label = theme::makeLabel(text, theme::font(TextStyle::Callout), theme::black(0.45));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    return box;
}

QLabel* makeEmptyInline(const QString& text)
{
    QLabel* label = theme::makeLabel(text, theme::font(TextStyle::Callout), theme::black(0.45));
    label->setContentsMargins(0, 10, 0, 10);
    return label;
}

namespace {

// Installs the layout on the owner, so it must be called once per widget and before the control is
// added beneath the caption.
QVBoxLayout* captionedColumn(QWidget* owner, const QString& caption)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(theme::makeLabel(caption, theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.55)));
    return column;
}

} // namespace

HrField::HrField(HrViewModel& vm, const QString& label, HrText field, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_field(field)
{
    QVBoxLayout* column = captionedColumn(this, label);
    m_edit = makePlainLineEdit(label);
    m_edit->setAccessibleName(label);
    column->addWidget(glassFieldStyle(m_edit, false));
    // textEdited fires for the user's typing only, not for setText(), so refresh() does not write
    // the value back to the view model.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { m_vm.setText(m_field, text); });
    refresh();
}

void HrField::refresh()
{
    const QString& text = m_vm.text(m_field);
    // setText() moves the cursor to the end, which would disturb someone typing in the middle of
    // the text.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

HrPicker::HrPicker(HrViewModel& vm, const QString& label, HrText field, const QStringList& values, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_field(field)
{
    QVBoxLayout* column = captionedColumn(this, label);
    m_combo = new QComboBox;
    m_combo->addItems(values);
    m_combo->setAccessibleName(label);
    column->addWidget(m_combo);
    // activated fires when the user picks an entry, even the current one, and not when the index
    // is set by code, so refresh() cannot loop back into the view model.
    connect(m_combo, &QComboBox::activated, this, [this](int index) { m_vm.setText(m_field, m_combo->itemText(index)); });
    refresh();
}

void HrPicker::refresh()
{
    const QSignalBlocker block(m_combo);
    // A text that is not among the values gives -1, which leaves the picker without a selection;
    // the view model keeps its text.
    m_combo->setCurrentIndex(m_combo->findText(m_vm.text(m_field), Qt::MatchExactly));
}

HrEmployeePicker::HrEmployeePicker(HrViewModel& vm, HrForm form, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_form(form)
{
    const QString caption = QStringLiteral("Collaborateur");
    QVBoxLayout* column = captionedColumn(this, caption);
    m_combo = new QComboBox;
    m_combo->setAccessibleName(caption);
    column->addWidget(m_combo);
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        // The id travels as the item's data, so two employees with the same name remain distinct.
        m_vm.setFormEmployee(m_form, m_combo->itemData(index).toLongLong());
    });
    refresh();
}

void HrEmployeePicker::refresh()
{
    // Refilling changes the current index several times; the blocker keeps those passing states
    // from reaching listeners until the function returns.
    const QSignalBlocker block(m_combo);
    // The list is refilled only when the employees' revision has moved, while the selection below
    // is set again on each call.
    if (m_shownRevision != m_vm.employeesRevision()) {
        m_shownRevision = m_vm.employeesRevision();
        m_combo->clear();
        for (const HrEmployeeDto& employee : m_vm.employees())
            m_combo->addItem(hrtext::displayName(employee), QVariant::fromValue<qlonglong>(employee.id));
    }
    const auto& chosen = m_vm.formEmployee(m_form);
    // Must follow the refill, because adding the first item to an empty combo box selects it. No
    // choice, or a chosen id missing from the list, gives -1 and an empty selection rather than
    // the first employee. The id is wrapped as qlonglong here as in the items, so that the two
    // compare equal.
    m_combo->setCurrentIndex(chosen ? m_combo->findData(QVariant::fromValue<qlonglong>(*chosen)) : -1);
}

} // namespace vermix::hrui
