/*
 * Builds status rows and returns them without a parent, so the caller must place each one; the
 * other helpers adjust a widget passed in.
 */
#include "Views/DesignSystem/StatusRows.hpp"

#include "Views/DesignSystem/ActivityIndicator.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>

namespace vermix {

QWidget* makeActivityRow(const QMargins& margins, ActivityIndicator** indicator)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    auto* spinner = new ActivityIndicator(ActivityIndicator::Size::Regular);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    // The row owns the spinner, so this pointer is good only while the row lives.
    if (indicator)
        *indicator = spinner;
    return row;
}

void keepRoomWhenHidden(QWidget& widget)
{
    // sizePolicy() returns a copy, so the change counts only once it is set back.
    QSizePolicy policy = widget.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget.setSizePolicy(policy);
}

void reserveErrorLine(QLabel& line)
{
    // Measured from the label's present font, so a font set later is not followed.
    line.setMinimumHeight(line.fontMetrics().lineSpacing());
    keepRoomWhenHidden(line);
    line.hide();
}

ErrorBanner makeErrorBanner(Qt::Alignment symbolAlignment)
{
    const QColor red = theme::named(theme::NamedColor::Red);
    ErrorBanner banner;
    banner.row = new QWidget;
    auto* layout = new QHBoxLayout(banner.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(theme::makeSymbolLabel(QStringLiteral("exclamationmark.triangle"), red, 14), 0, symbolAlignment);
    banner.text = theme::makeLabel(QString(), theme::font(theme::TextStyle::Body), red);
    banner.text->setWordWrap(true);
    // The symbol stays 14 pixels wide; the stretch gives the text the spare width.
    layout->addWidget(banner.text, 1);
    return banner;
}

} // namespace vermix
