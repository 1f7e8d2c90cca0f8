/*
 * Builds a tile with an icon, a fixed caption and a value that can be replaced, and keeps its
 * accessible texts in step. The value starts empty; setValue() changes the label and the
 * description together, and value() reads the label back, so no second copy can drift from it.
 */
#include "Views/Security/SecurityKpiTile.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

SecurityKpiTile::SecurityKpiTile(const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
{
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* badge = new FilledBox(theme::accent(0.12), 10);
    badge->setFixedSize(34, 34);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(theme::makeSymbolLabel(symbol, theme::accent(), 17), 0, Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(theme::makeLabel(title, theme::font(TextStyle::Caption), theme::black(0.48)));
    m_value = theme::makeLabel(QString(), theme::systemFont(18, QFont::Bold, true), theme::black(0.86));
    texts->addWidget(m_value);
    row->addLayout(texts, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(glassPanel(body, 16, 0.0));
    // The name stays the bare title for good; the changing figure goes into the description
    // instead.
    setAccessibleName(title);
}

void SecurityKpiTile::setValue(const QString& value)
{
    m_value->setText(value);
    // Repeats the title, so the description makes sense alone: a title of Documents and a value of
    // 12 give "Documents : 12".
    setAccessibleDescription(m_title + QStringLiteral(" : ") + value);
}

QString SecurityKpiTile::value() const
{
    return m_value->text();
}

} // namespace vermix
