#pragma once

// Drawing helpers shared by the billing screens: texts of the rows (amounts,
// status labels and colours), the glass card of a list row, capsule badges and
// the plain text buttons painted inside rows.

#include "Models/BillingModels.hpp"
#include "ViewModels/ViewModelSupport.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>

namespace vermix::billingui {

using theme::NamedColor;
using theme::TextStyle;

// "1234.50 € TTC": two decimals, a point, no grouping.
QString amountTtc(double value);

// Colour of a quote's status badge: exact, case-sensitive match.
QColor quoteStatusColour(const std::string& status);

// Kind badge, payment label and colour, posting label of an invoice.
QString invoiceKindLabel(const std::string& invoiceType);
QString paymentStatusLabel(const std::string& paymentStatus);
QColor paymentStatusColour(const std::string& paymentStatus);
QString postingLabel(const std::string& status);

// The glass card behind one list row.
void paintRowCard(QPainter& painter, const QRectF& rect, bool focused);

// A capsule badge whose text is `colour` on `colour` at `fillOpacity`; answers its width.
qreal paintBadge(QPainter& painter, const QPointF& topLeft, const QString& text, const QColor& colour, qreal fillOpacity,
                 qreal padH, qreal padV);
QSizeF badgeSize(const QString& text, qreal padH, qreal padV);

// Plain text buttons inside a row: bold caption text in the accent colour.
QFont actionFont();
int actionWidth(const QString& label);
void paintAction(QPainter& painter, const QRect& rect, const QString& label, bool enabled, const QColor& colour);


} // namespace vermix::billingui
