/*
 * Shows or hides one sign-in error, with the optional message deciding both the text and the
 * visibility.
 */
#include "Views/Login/LoginErrorLine.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Login/LoginSupport.hpp"

#include <QHBoxLayout>
#include <QLabel>

namespace vermix {

using namespace loginui;

LoginErrorLine::LoginErrorLine(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QColor red = theme::named(theme::NamedColor::Red);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), red, 12, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Sets the symbol 2 points lower than the top of the row, where the text begins.
    symbol->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    m_text = wrappingLabel(QString(), theme::font(TextStyle::Callout), red, this);
    layout->addWidget(m_text, 1);
    // Stays hidden until setMessage() brings a message.
    hide();
}

void LoginErrorLine::setMessage(const std::optional<QString>& message)
{
    // The text is cleared even when the line is being hidden, so text() never returns an old
    // message.
    m_text->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

QString LoginErrorLine::text() const
{
    return m_text->text();
}

} // namespace vermix
