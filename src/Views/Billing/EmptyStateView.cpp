/*
 * Stacks a tinted symbol over a centred, wrapping message with 30 pixels of space above and below;
 * the message doubles as the accessible name, and text() reads it back from the label, not from a
 * stored copy.
 */
#include "Views/Billing/EmptyStateView.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

EmptyStateView::EmptyStateView(const QString& icon, const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 30, 0, 30);
    column->setSpacing(10);
    column->addWidget(theme::makeSymbolLabel(icon, theme::accent(0.5), 32), 0, Qt::AlignHCenter);
    m_text = theme::makeLabel(text, theme::font(theme::TextStyle::Body), theme::black(0.6));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    setAccessibleName(text);
}

QString EmptyStateView::text() const
{
    return m_text->text();
}

} // namespace vermix
