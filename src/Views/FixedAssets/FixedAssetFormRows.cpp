/*
 * Builds the label-and-field rows shared by the forms and keeps a date picker in step with an ISO
 * text. Dates set by code go in through setIsoText without a signal, while dates picked by the
 * user come out through isoTextPicked.
 */
#include "Views/FixedAssets/FixedAssetFormRows.hpp"

#include "ViewModels/FrenchDates.hpp"
#include "Views/DesignSystem/Fields.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace vermix {

// The fixed width lines up the fields of successive rows; a longer label wraps instead of pushing
// its field aside.
QLabel* formLabel(const QString& text)
{
    QLabel* label = theme::makeLabel(text, theme::font(theme::TextStyle::Callout), theme::black(0.55));
    label->setFixedWidth(170);
    label->setWordWrap(true);
    return label;
}

LabeledField labeledField(const QString& label, const QString& placeholder)
{
    LabeledField out;
    out.row = new QWidget;
    auto* row = new QHBoxLayout(out.row);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* text = formLabel(label);
    row->addWidget(text);
    out.edit = makePlainLineEdit(placeholder);
    out.edit->setAccessibleName(label);
    text->setBuddy(out.edit);
    row->addWidget(glassFieldStyle(out.edit, false), 1);
    return out;
}

IsoDateField::IsoDateField(const QString& label, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* text = formLabel(label);
    row->addWidget(text);
    m_picker = new QDateEdit;
    m_picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_picker->setCalendarPopup(true);
    m_picker->setAccessibleName(label);
    m_picker->setMinimumWidth(130);
    text->setBuddy(m_picker);
    row->addWidget(m_picker);
    row->addStretch(1);
    // dateChanged fires for setDate as well as for the user, so m_setting tells the two apart.
    connect(m_picker, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!m_setting)
            emit isoTextPicked(FrenchDateFormat::pickerWrite(date));
    });
}

void IsoDateField::setIsoText(const QString& isoText, const QDate& today)
{
    const QDate shown = FrenchDateFormat::pickerDate(isoText, today);
    if (m_picker->date() == shown)
        return;
    // Without the flag, showing a fallback would overwrite the caller's text: "abc" displayed as
    // today would come back as today's date.
    m_setting = true;
    m_picker->setDate(shown);
    m_setting = false;
}

} // namespace vermix
