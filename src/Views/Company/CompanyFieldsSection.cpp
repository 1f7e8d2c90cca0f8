/*
 * Lays out a titled set of company fields, each as a label with either a read-only text or an
 * editor beside it. The constructor builds both forms of every field once, and refresh() chooses
 * between them from the view model's editing state. Typing goes straight to the view model, which
 * holds the text; the widgets only mirror it. The lookups let the owning screen find an editor by
 * label or by field key.
 */
#include "Views/Company/CompanyFieldsSection.hpp"

#include "Services/TextTrim.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

CompanyFieldsSection::CompanyFieldsSection(CompanyViewModel& vm, const QString& title, Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(theme::makeLabel(title.toUpper(), theme::font(TextStyle::Headline), theme::black(0.55)));

    auto* panel = new GlassPanel(GlassPanelModifier {16, 0});
    auto* inner = new QWidget;
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(12);
    grid->setColumnMinimumWidth(0, 160);
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (auto& [label, field] : fields) {
        Row row;
        row.label = label;
        row.field = field;
        QLabel* name = theme::makeLabel(label, theme::font(TextStyle::Callout), theme::black(0.55));
        name->setFixedWidth(160);
        grid->addWidget(name, line, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row.value = theme::makeLabel(QString(), theme::font(TextStyle::Body), theme::black(0.85));
        row.value->setWordWrap(true);
        row.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(row.value, line, 1);
        row.edit = makePlainLineEdit();
        row.edit->setAccessibleName(label);
        name->setBuddy(row.edit);
        row.frame = glassFieldStyle(row.edit, false);
        // The editor's frame takes the same grid cell as the value label; refresh() shows exactly
        // one of the two, so the columns do not shift between modes.
        grid->addWidget(row.frame, line, 1);
        // A copy for the lambda: `field` refers into the `fields` parameter, which is gone once
        // the constructor returns.
        const CompanyViewModel::Field bound = field;
        connect(row.edit, &QLineEdit::textEdited, this, [this, bound](const QString& text) { m_vm.setField(bound, text); });
        m_rows.push_back(row);
        ++line;
    }
    panel->contentLayout()->addWidget(inner);
    column->addWidget(panel);
    refresh();
}

// Both forms receive the text whatever the mode, so switching modes never reveals an outdated
// value.
void CompanyFieldsSection::refresh()
{
    const bool editing = m_vm.isEditing();
    for (Row& row : m_rows) {
        const QString& text = m_vm.field(row.field);
        row.value->setVisible(!editing);
        row.frame->setVisible(editing);
        // Selectable, so drawn by QLabel: shown without the characters that would reorder it.
        row.value->setText(text.isEmpty() ? QStringLiteral("—") : visibleText(text));
        // Only a change from elsewhere is written back: the cursor stays where it is.
        if (row.edit->text() != text)
            row.edit->setText(text);
    }
}

// Matches the label exactly and returns the first match. The editor is returned in viewing mode
// too, when its frame is hidden.
QLineEdit* CompanyFieldsSection::editor(const QString& label) const
{
    for (const Row& row : m_rows)
        if (row.label == label)
            return row.edit;
    return nullptr;
}

QLineEdit* CompanyFieldsSection::editorOf(const QString& key) const
{
    for (const Row& row : m_rows)
        if (CompanyViewModel::fieldKey(row.field) == key)
            return row.edit;
    return nullptr;
}

// Gives the text as displayed: "—" for an empty field, and an empty string only when no row has
// this label.
QString CompanyFieldsSection::shownValue(const QString& label) const
{
    for (const Row& row : m_rows)
        if (row.label == label)
            return row.value->text();
    return {};
}

} // namespace vermix
