/*
 * Lays out one checkable button per choice and lets an exclusive button group hold the selection,
 * so no separate current value is stored. Choices and group buttons are matched by position, which
 * requires both to stay in the order the constructor added them. Clicks are reported through
 * picked(), while setValue() changes the selection silently.
 */
#include "Views/DesignSystem/SegmentedPicker.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace vermix {

using theme::TextStyle;

namespace {

// The chosen segment's label is semibold: every segment is as wide as its
// label in that weight, so choosing one neither cuts its label nor moves the row.
class Segment : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override
    {
        QSize hint = QPushButton::sizeHint();
        QFont chosen = font();
        chosen.setWeight(QFont::DemiBold);
        // A label 40 wide in its present font and 43 in semibold adds 3; a label that gets
        // narrower adds nothing.
        const int extra = QFontMetrics(chosen).horizontalAdvance(text()) - fontMetrics().horizontalAdvance(text());
        hint.rwidth() += std::max(0, extra);
        return hint;
    }
    // Keeps a tight layout from squeezing a segment below the width reserved for its semibold
    // label.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

SegmentedPicker::SegmentedPicker(std::vector<Choice> choices, const QString& accessibleName, QWidget* parent)
    : QWidget(parent)
    , m_choices(std::move(choices))
    , m_group(new QButtonGroup(this))
{
    setAccessibleName(accessibleName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_group->setExclusive(true);
    for (const Choice& c : m_choices) {
        auto* b = new Segment(c.label);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setAccessibleName(accessibleName + QStringLiteral(" : ") + c.label);
        b->setFont(theme::font(TextStyle::Callout));
        b->setStyleSheet(QStringLiteral(
            "QPushButton { border: 1px solid rgba(0,0,0,20); border-radius: 7px; padding: 5px 12px;"
            " background: rgba(255,255,255,150); }"
            "QPushButton:checked { background: white; border: 1px solid rgba(0,0,0,45); font-weight: 600; }"));
        row->addWidget(b);
        m_group->addButton(b);
        const QString value = c.value;
        // clicked() comes from a press, not from setChecked(), so setting a value in code emits
        // nothing. Pressing the segment already chosen emits its value again.
        connect(b, &QPushButton::clicked, this, [this, value] { emit picked(value); });
    }
    row->addStretch(1);
}

// When two choices share a value, the first one is found.
QAbstractButton* SegmentedPicker::button(const QString& value) const
{
    for (std::size_t i = 0; i < m_choices.size(); ++i)
        if (m_choices[i].value == value)
            return m_group->buttons().at(int(i));
    return nullptr;
}

void SegmentedPicker::setValue(const QString& value)
{
    QAbstractButton* target = button(value);
    if (target) {
        if (!target->isChecked())
            target->setChecked(true);
        return;
    }
    // An unknown value selects no segment.
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons())
        b->setChecked(false);
    m_group->setExclusive(true);
}

// With no segment checked the answer is an empty string, the same as for a checked choice whose
// value is empty.
QString SegmentedPicker::value() const
{
    for (std::size_t i = 0; i < m_choices.size(); ++i)
        if (m_group->buttons().at(int(i))->isChecked())
            return m_choices[i].value;
    return {};
}

} // namespace vermix
