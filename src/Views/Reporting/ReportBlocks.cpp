/*
 * Builds the rows, cards and dividers that the report views assemble. Each function returns a
 * widget without keeping it, and the caller places it in a layout.
 */
#include "Views/Reporting/ReportBlocks.hpp"

#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/DesignSystem/ElidedLabel.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix::reportui {

QWidget* amountRow(const QString& label, const QFont& labelFont, const QString& value, const QFont& valueFont,
                   const QColor& valueColour, QLabel** valueLabel)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* name = new ElidedLabel;
    name->setText(label);
    name->setFont(labelFont);
    name->setColour(theme::black(0.88));
    name->setAccessibleName(label);
    name->setToolTip(plainToolTip(label));
    // The name takes the spare width and gives way first when space is short; the amount has no
    // stretch. The tooltip keeps the whole label readable once it is cut.
    layout->addWidget(name, 1);
    QLabel* amount = theme::makeLabel(value, valueFont, valueColour);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(amount, 0);
    if (valueLabel)
        *valueLabel = amount;
    return row;
}

QWidget* card(qreal radius, int margin, int spacing, QVBoxLayout** column)
{
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    *column = layout;
    // The layout already belongs to inner, so the caller can go on filling the column after the
    // panel is returned.
    return glassPanel(inner, radius, 0);
}

QWidget* divider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    // An alpha of 26 out of 255 gives black at about 10%.
    line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,26); border: none;"));
    return line;
}

} // namespace vermix::reportui
