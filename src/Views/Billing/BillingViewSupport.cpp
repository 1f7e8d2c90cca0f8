/*
 * Turns billing values into the French texts and the colours of list rows, and paints the parts of
 * those rows. The status lookups compare exact strings and end in a fallback, so an unlisted
 * status still gets a label or colour. Measuring and painting share their fonts: badgeSize() with
 * paintBadge(), and actionWidth() with paintAction() through actionFont(), so a font changed in
 * one place only would cut or misplace text. The painting functions save and restore the painter,
 * leaving the caller's state as it was.
 */
#include "Views/Billing/BillingViewSupport.hpp"

#include "Models/NumberText.hpp"

#include <cmath>

namespace vermix::billingui {

QString amountTtc(double value)
{
    return qstr(numtext::twoDecimals(value)) + QStringLiteral(" € TTC");
}

QColor quoteStatusColour(const std::string& status)
{
    if (status == "accepted")
        return theme::named(NamedColor::Green);
    if (status == "declined")
        return theme::named(NamedColor::Red);
    if (status == "sent")
        return theme::named(NamedColor::Blue);
    return theme::named(NamedColor::Gray);
}

// An unlisted type is labelled "Standard", not reported as unknown.
QString invoiceKindLabel(const std::string& invoiceType)
{
    if (invoiceType == "deposit")
        return QStringLiteral("Acompte");
    if (invoiceType == "balance")
        return QStringLiteral("Solde");
    if (invoiceType == "situation")
        return QStringLiteral("Situation");
    return QStringLiteral("Standard");
}

QString paymentStatusLabel(const std::string& paymentStatus)
{
    if (paymentStatus == "paid")
        return QStringLiteral("Payée");
    if (paymentStatus == "partial")
        return QStringLiteral("Partiellement payée");
    return QStringLiteral("Impayée");
}

// Tests the same values as paymentStatusLabel(), and both treat anything else as unpaid, so text
// and colour agree; a new status belongs in both.
QColor paymentStatusColour(const std::string& paymentStatus)
{
    if (paymentStatus == "paid")
        return theme::named(NamedColor::Green);
    if (paymentStatus == "partial")
        return theme::named(NamedColor::Orange);
    return theme::named(NamedColor::Red);
}

QString postingLabel(const std::string& status)
{
    return status == "posted" ? QStringLiteral("Comptabilisée") : QStringLiteral("Brouillon");
}

void paintRowCard(QPainter& painter, const QRectF& rect, bool focused)
{
    GlassPanelModifier modifier;
    modifier.cornerRadius = 16;
    GlassSurfaceLook look = modifier.surfaceLook();
    // Focus changes only the border, so the card keeps its radius and rectangle and the row does
    // not shift.
    if (focused) {
        look.borderFrom = theme::accent(0.8);
        look.borderTo = theme::accent(0.6);
        look.borderWidth = 1.5;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow under the card.
    painter.fillPath(continuousRoundedRect(rect.translated(0, 2), 16), theme::black(0.04));
    paintGlassSurface(painter, rect, look);
    painter.restore();
}

QSizeF badgeSize(const QString& text, qreal padH, qreal padV)
{
    // Padding counts on both sides: a text 40 wide and 13 high with padH 8 and padV 3 gives 56 by
    // 19.
    const QFontMetricsF metrics(theme::font(TextStyle::Caption2, QFont::Bold));
    return QSizeF(metrics.horizontalAdvance(text) + 2 * padH, metrics.height() + 2 * padV);
}

qreal paintBadge(QPainter& painter, const QPointF& topLeft, const QString& text, const QColor& colour, qreal fillOpacity,
                 qreal padH, qreal padV)
{
    const QSizeF size = badgeSize(text, padH, padV);
    const QRectF box(topLeft, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colour;
    // Replaces the alpha of the colour instead of scaling it, so a translucent colour does not
    // make the fill fainter.
    fill.setAlphaF(fillOpacity);
    drawCapsule(painter, box, fill);
    painter.setPen(colour);
    painter.setFont(theme::font(TextStyle::Caption2, QFont::Bold));
    // The room is the full padded width rounded up, for example 55.2 to 56, so integer metrics do
    // not elide a text that the fractional metrics measured as fitting.
    painter.drawText(box, Qt::AlignCenter, fitText(QFontMetrics(painter.font()), text, int(std::ceil(size.width()))));
    painter.restore();
    return size.width();
}

QFont actionFont()
{
    return theme::font(TextStyle::Caption, QFont::Bold);
}

int actionWidth(const QString& label)
{
    // The text is centred when painted, so the extra 8 leaves about 4 on each side.
    return QFontMetrics(actionFont()).horizontalAdvance(label) + 8;
}

void paintAction(QPainter& painter, const QRect& rect, const QString& label, bool enabled, const QColor& colour)
{
    painter.save();
    painter.setFont(actionFont());
    QColor c = colour;
    // Scales the existing alpha, so a colour at 0.5 drops to 0.2 and still looks fainter than an
    // opaque one at 0.4.
    if (!enabled)
        c.setAlphaF(c.alphaF() * 0.4);
    painter.setPen(c);
    painter.drawText(rect, Qt::AlignCenter, label);
    painter.restore();
}


} // namespace vermix::billingui
