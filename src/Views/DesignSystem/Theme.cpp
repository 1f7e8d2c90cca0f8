#include "Views/DesignSystem/Theme.hpp"

#include "Services/TextTrim.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/DrawingSupport.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/KeyPresses.hpp"

#include <QApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace vermix {

using drawing::withAlpha;

// =============================================================================================
// Colours and type
// =============================================================================================
namespace theme {

QColor accent(qreal opacity)
{
    static const QColor colour = [] {
        QColor c = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
        c.setAlpha(255);
        return c;
    }();
    return withAlpha(colour, opacity);
}

QColor black(qreal opacity)
{
    return withAlpha(QColor(0, 0, 0), opacity);
}

QColor white(qreal opacity)
{
    return withAlpha(QColor(255, 255, 255), opacity);
}

QColor named(NamedColor colour, qreal opacity)
{
    QColor c;
    switch (colour) {
    case NamedColor::Blue: c = QColor(0, 122, 255); break;
    case NamedColor::Green: c = QColor(52, 199, 89); break;
    case NamedColor::Orange: c = QColor(255, 149, 0); break;
    case NamedColor::Red: c = QColor(255, 59, 48); break;
    case NamedColor::Purple: c = QColor(175, 82, 222); break;
    case NamedColor::Pink: c = QColor(255, 45, 85); break;
    case NamedColor::Yellow: c = QColor(255, 204, 0); break;
    case NamedColor::Teal: c = QColor(48, 176, 199); break;
    case NamedColor::Mint: c = QColor(0, 199, 190); break;
    case NamedColor::Indigo: c = QColor(88, 86, 214); break;
    case NamedColor::Brown: c = QColor(162, 132, 94); break;
    case NamedColor::Gray: c = QColor(142, 142, 147); break;
    }
    return withAlpha(c, opacity);
}

QFont systemFont(qreal pixelSize, QFont::Weight weight, bool rounded)
{
    // No rounded face ships with the system fonts; the rounded design keeps the same family.
    (void)rounded;
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont font(TextStyle style, QFont::Weight weight)
{
    int size = 13;
    switch (style) {
    case TextStyle::LargeTitle: size = 26; break;
    case TextStyle::Title: size = 22; break;
    case TextStyle::Title2: size = 17; break;
    case TextStyle::Title3: size = 15; break;
    case TextStyle::Headline: size = 13; break;
    case TextStyle::Body: size = 13; break;
    case TextStyle::Callout: size = 12; break;
    case TextStyle::Subheadline: size = 11; break;
    case TextStyle::Footnote: size = 10; break;
    case TextStyle::Caption: size = 10; break;
    case TextStyle::Caption2: size = 10; break;
    }
    return systemFont(size, weight);
}

QFont font(TextStyle style)
{
    return font(style, style == TextStyle::Headline ? QFont::Bold : QFont::Normal);
}

QPalette lightPalette()
{
    QPalette p;
    const QColor window(246, 246, 246);
    const QColor button(252, 252, 252);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, Qt::black);
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::AlternateBase, QColor(244, 245, 245));
        p.setColor(group, QPalette::ToolTipBase, Qt::white);
        p.setColor(group, QPalette::ToolTipText, Qt::black);
        p.setColor(group, QPalette::PlaceholderText, black(0.3));
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, Qt::black);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, Qt::white);
        p.setColor(group, QPalette::Midlight, QColor(232, 232, 232));
        p.setColor(group, QPalette::Mid, QColor(190, 190, 190));
        p.setColor(group, QPalette::Dark, QColor(160, 160, 160));
        p.setColor(group, QPalette::Shadow, QColor(110, 110, 110));
        p.setColor(group, QPalette::Highlight, accent());
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, accent());
        p.setColor(group, QPalette::LinkVisited, accent().darker(120));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(250, 250, 250));
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    p.setColor(QPalette::Disabled, QPalette::WindowText, black(0.3));
    p.setColor(QPalette::Disabled, QPalette::Text, black(0.3));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, black(0.3));
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, black(0.2));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(200, 200, 200));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, Qt::white);
    return p;
}

void installAppearance(QApplication& app)
{
    accent(); // fix the accent before the platform palette is replaced
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(lightPalette());
    app.setFont(font(TextStyle::Body));
    focus::installKeeper(app);
    doubleclicks::install(app);
    keypresses::install(app);
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new TextLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setTextColor(label, colour);
    return label;
}

QLabel* makeSymbolLabel(const QString& symbol, const QColor& colour, int side, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, colour, side, label->devicePixelRatioF()));
    label->setFixedSize(side, side);
    return label;
}

namespace {

// The narrowest a one-line label gets before its text is cut: a few words still read.
int narrowestCutWidth(const QFontMetrics& metrics)
{
    return 16 * metrics.averageCharWidth();
}

// `text` laid out in `width` with `flags`; wrapped, a word wider than the line
// is broken inside instead of running out of it.
QRect textRect(const QFontMetrics& metrics, int width, int flags, const QString& text)
{
    const QRect rect = metrics.boundingRect(0, 0, width, 2000, flags, text);
    if (!(flags & Qt::TextWordWrap) || rect.width() <= width)
        return rect;
    return metrics.boundingRect(0, 0, width, 2000, (flags & ~Qt::TextWordWrap) | Qt::TextWrapAnywhere, text);
}

} // namespace

QString TextLabel::shownText() const
{
    const QString current = text();
    if (current != m_shownFor) {
        m_shownFor = current;
        m_shown = visibleText(current);
    }
    return m_shown;
}

QSize TextLabel::sizeForWidth(int width) const
{
    const QFontMetrics metrics(font());
    const QString shown = shownText();
    const int extra = 2 * margin();
    const QMargins contents = contentsMargins();
    const int contentsWidth = contents.left() + contents.right();
    const int contentsHeight = contents.top() + contents.bottom();
    const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    // Without centring, as QLabel measures: the size is all that is wanted.
    int flags = int(QStyle::visualAlignment(direction, alignment())) & ~int(Qt::AlignVCenter | Qt::AlignHCenter);
    QRect rect;
    if (!wordWrap()) {
        rect = metrics.boundingRect(0, 0, 2000, 2000, flags, shown);
    } else {
        flags |= Qt::TextWordWrap;
        const bool choose = width < 0;
        if (choose)
            width = std::min(metrics.averageCharWidth() * 80, maximumSize().width());
        width -= extra + contentsWidth;
        rect = textRect(metrics, width, flags, shown);
        // QLabel's shape for a short text: fewer, longer lines.
        if (choose && rect.height() < 4 * metrics.lineSpacing() && rect.width() > width / 2)
            rect = textRect(metrics, width / 2, flags, shown);
        if (choose && rect.height() < 2 * metrics.lineSpacing() && rect.width() > width / 4)
            rect = textRect(metrics, width / 4, flags, shown);
    }
    return QSize(rect.width() + extra + contentsWidth, rect.height() + extra + contentsHeight).expandedTo(minimumSize());
}

QSize TextLabel::sizeHint() const
{
    if (!drawsFromCache())
        return QLabel::sizeHint();
    return sizeForWidth(-1);
}

QSize TextLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    if (!drawsFromCache()) {
        // A selectable text is QLabel's to lay out; its width may still be cut down (the end of
        // a long text is clipped, and copied whole).
        QSize size = QLabel::minimumSizeHint();
        const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
        if (plain && pixmap().isNull() && !movie())
            size.setWidth(std::min(size.width(), narrowestCutWidth(metrics) + 2 * margin() + contentsMargins().left()
                                                     + contentsMargins().right()));
        return size;
    }
    const QSize hint = sizeForWidth(-1);
    const QSize oneLine = sizeForWidth(QWIDGETSIZE_MAX);
    // Wrapped: the widest word, as QLabel has it; on one line: the whole text. Either may be cut
    // down to a few words' width, so that no text makes its window wider than the screen.
    const int extra = 2 * margin() + contentsMargins().left() + contentsMargins().right();
    int widest = oneLine.width();
    if (wordWrap()) {
        const Qt::LayoutDirection direction = shownText().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = int(QStyle::visualAlignment(direction, alignment())) | Qt::TextWordWrap;
        widest = metrics.boundingRect(0, 0, 0, 2000, flags, shownText()).width() + extra;
    }
    const int width = std::min(widest, narrowestCutWidth(metrics) + extra);
    return QSize(std::max(width, minimumWidth()), std::min(oneLine.height(), hint.height()));
}

int TextLabel::heightForWidth(int width) const
{
    if (!drawsFromCache() || !wordWrap())
        return QLabel::heightForWidth(width);
    return sizeForWidth(width).height();
}

bool TextLabel::drawsFromCache() const
{
    // Exactly the labels whose text QLabel draws with QStyle::drawItemText over its contents.
    const Qt::TextFormat format = textFormat();
    const bool plain = format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text()));
    return plain && !text().isEmpty() && pixmap().isNull() && !movie() && frameWidth() == 0 && indent() <= 0 && !buddy()
        && !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

int TextLabel::textFlags() const
{
    const Qt::LayoutDirection direction = shownText().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    return int(QStyle::visualAlignment(direction, alignment()))
        | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
}

TextLabel::CacheKey TextLabel::cacheKey() const
{
    // Built on every paint: nothing here allocates. palette() is in the colour group the style
    // draws with.
    return CacheKey {text(), size(), devicePixelRatioF(), font(), palette().color(foregroundRole()).rgba(),
        textFlags() | (wordWrap() ? int(Qt::TextWordWrap) : 0), contentsMargins(), margin(), isEnabled()};
}

void TextLabel::paintEvent(QPaintEvent* event)
{
    if (!drawsFromCache()) {
        QLabel::paintEvent(event);
        return;
    }
    CacheKey key = cacheKey();
    if (m_cache.isNull() || !(key == m_key)) {
        const qreal dpr = key.dpr;
        m_cache = QImage((QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter painter(&m_cache);
        painter.setFont(font());
        painter.setLayoutDirection(layoutDirection());
        QStyleOption option;
        option.initFrom(this);
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const QFontMetrics metrics(font());
        QString shown = shownText();
        int flags = key.flags;
        if (!wordWrap()) {
            // Too long for its room: each line ends in "…".
            QStringList lines = shown.split(QLatin1Char('\n'));
            for (QString& line : lines)
                line = fitText(metrics, line, area.width());
            shown = lines.join(QLatin1Char('\n'));
        } else if (metrics.boundingRect(0, 0, area.width(), 2000, flags, shown).width() > area.width()) {
            flags = (flags & ~Qt::TextWordWrap) | Qt::TextWrapAnywhere; // a word wider than a line
        }
        style()->drawItemText(&painter, area, flags, option.palette, isEnabled(), shown, foregroundRole());
        m_key = std::move(key);
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_cache);
}

QColor disabledColor(const QColor& colour)
{
    QColor faded = colour;
    faded.setAlphaF(colour.alphaF() / 3.0);
    return faded;
}

void setTextColor(QWidget* widget, const QColor& colour)
{
    if (!widget)
        return;
    QPalette p = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor ink = group == QPalette::Disabled ? disabledColor(colour) : colour;
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::ButtonText, ink);
    }
    widget->setPalette(p);
}

} // namespace theme

namespace {

// The corners of a continuous rounded rectangle: each starts `reach` from its
// vertex, with its curve's handles `handle` from it; zero reach: square corners.
// Each corner is drawn from the edge before it to the edge after it, clockwise.
struct ContinuousCorners {
    qreal l = 0, t = 0, r = 0, b = 0;
    qreal reach = 0;
    qreal handle = 0;

    void topRight(QPainterPath& path) const { path.cubicTo(r - handle, t, r, t + handle, r, t + reach); }
    void bottomRight(QPainterPath& path) const { path.cubicTo(r, b - handle, r - handle, b, r - reach, b); }
    void bottomLeft(QPainterPath& path) const { path.cubicTo(l + handle, b, l, b - handle, l, b - reach); }
    void topLeft(QPainterPath& path) const { path.cubicTo(l, t + handle, l + handle, t, l + reach, t); }
};

ContinuousCorners continuousCorners(const QRectF& rect, qreal radius)
{
    ContinuousCorners corners {rect.left(), rect.top(), rect.right(), rect.bottom()};
    // A continuous corner starts 1.528 radii from the vertex; its handles sit 0.2717 radii from
    // it, which puts the middle of the curve where a circular corner's would be.
    constexpr qreal kReach = 1.528;
    constexpr qreal kContinuousHandle = 0.2717 / kReach;
    constexpr qreal kCircleHandle = 1.0 - 0.5523;
    const qreal wanted = std::max(0.0, radius) * kReach;
    const qreal limit = std::min(rect.width(), rect.height()) / 2.0;
    if (wanted <= 0.0)
        return corners;
    qreal reach = wanted;
    qreal handleRatio = kContinuousHandle;
    if (wanted > limit) {
        // Too small for a full continuous corner: ease towards a circular one (a capsule).
        reach = limit;
        const qreal t = std::clamp((wanted - limit) / std::max(1e-6, wanted - std::max(0.0, radius)), 0.0, 1.0);
        handleRatio = kContinuousHandle + (kCircleHandle - kContinuousHandle) * t;
    }
    corners.reach = reach;
    corners.handle = reach * handleRatio;
    return corners;
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const ContinuousCorners k = continuousCorners(rect, radius);
    if (k.reach <= 0.0) {
        path.addRect(rect);
        return path;
    }
    path.moveTo(k.l + k.reach, k.t);
    path.lineTo(k.r - k.reach, k.t);
    k.topRight(path);
    path.lineTo(k.r, k.b - k.reach);
    k.bottomRight(path);
    path.lineTo(k.l + k.reach, k.b);
    k.bottomLeft(path);
    path.lineTo(k.l, k.t + k.reach);
    k.topLeft(path);
    path.closeSubpath();
    return path;
}

bool mapsWholePixels(const QPainter& painter)
{
    const QTransform m = painter.deviceTransform();
    const auto whole = [](qreal v) { return v == std::round(v); };
    return m.type() <= QTransform::TxScale && m.m11() > 0 && m.m22() > 0 && whole(m.m11()) && whole(m.m22()) && whole(m.dx())
        && whole(m.dy());
}

void fillContinuousRoundedRect(QPainter& painter, const QRect& rect, qreal radius, const QColor& colour)
{
    const QRectF shape(rect);
    const ContinuousCorners k = continuousCorners(shape, radius);
    // Each end reaches past its corners by a pixel; between them the shape is
    // the plain rectangle, straight edges on whole pixels.
    const int end = int(std::ceil(k.reach)) + 1;
    if (shape.isEmpty() || k.reach <= 0.0 || rect.width() <= 2 * end || !mapsWholePixels(painter)) {
        painter.fillPath(continuousRoundedRect(shape, radius), colour);
        return;
    }
    // The ends' corners are drawn as in the whole shape, so that they are flattened alike.
    QPainterPath left;
    left.moveTo(k.l + end, k.b);
    left.lineTo(k.l + k.reach, k.b);
    k.bottomLeft(left);
    left.lineTo(k.l, k.t + k.reach);
    k.topLeft(left);
    left.lineTo(k.l + end, k.t);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(k.r - end, k.t);
    right.lineTo(k.r - k.reach, k.t);
    k.topRight(right);
    right.lineTo(k.r, k.b - k.reach);
    k.bottomRight(right);
    right.lineTo(k.r - end, k.b);
    right.closeSubpath();
    painter.fillPath(left, colour);
    painter.fillPath(right, colour);
    painter.fillRect(QRect(rect.left() + end, rect.top(), rect.width() - 2 * end, rect.height()), colour);
}

namespace {

// The rectangle of `widget` that a paint must fill: the painter's system clip (the region being
// repainted) brought back into the widget's coordinates, else the whole widget.
QRect paintedPart(const QWidget& widget, const QPainter& painter)
{
    const QRect whole = widget.rect();
    const QPaintEngine* engine = painter.paintEngine();
    const QRegion clip = engine ? engine->systemClip() : QRegion();
    if (clip.isEmpty())
        return whole;
    bool invertible = false;
    const QTransform toWidget = painter.deviceTransform().inverted(&invertible);
    if (!invertible)
        return whole;
    return toWidget.mapRect(QRectF(clip.boundingRect())).toAlignedRect() & whole;
}

// Where a window-sized picture of a widget too large for it is placed along one axis: centred on
// what is painted, inside the widget, starting on a multiple of 4 so that any usual pixel ratio
// puts it on whole device pixels.
int partStart(int needStart, int needLength, int length, int room)
{
    const int centred = needStart + needLength / 2 - room / 2;
    return std::clamp(centred, 0, std::max(0, length - room)) / 4 * 4;
}

} // namespace

void PaintCache::paint(QWidget& widget, QPainter& painter, double look, const std::function<void(QPainter&)>& draw)
{
    const qreal dpr = widget.devicePixelRatioF();
    const QSize size = widget.size();
    const QSize room = widget.window()->size().expandedTo(QSize(1, 1));
    if (m_size != size || m_dpr != dpr || m_look != look)
        m_image = QImage();

    QRect part(QPoint(0, 0), size);
    if (size.width() > room.width() || size.height() > room.height()) {
        const QRect need = paintedPart(widget, painter);
        if (need.isEmpty())
            return;
        if (!m_image.isNull() && m_part.contains(need)) {
            part = m_part;
        } else {
            const QSize side = size.boundedTo(room);
            part = QRect(partStart(need.left(), need.width(), size.width(), side.width()),
                partStart(need.top(), need.height(), size.height(), side.height()), side.width(), side.height());
            if (!part.contains(need)) {
                // More is painted at once than a window holds (a grab of the whole widget): drawn
                // as it is, nothing kept.
                m_image = QImage();
                draw(painter);
                return;
            }
            m_image = QImage();
        }
    }
    if (m_image.isNull()) {
        m_image = QImage((QSizeF(part.size()) * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(dpr);
        m_image.fill(Qt::transparent);
        QPainter cachePainter(&m_image);
        cachePainter.translate(-part.topLeft());
        draw(cachePainter);
        m_part = part;
        m_size = size;
        m_dpr = dpr;
        m_look = look;
    }
    painter.drawImage(m_part.topLeft(), m_image);
}

QString fitText(const QFontMetrics& metrics, const QString& text, int room)
{
    const QString shown = visibleText(text);
    if (metrics.horizontalAdvance(shown) <= room)
        return shown;
    return metrics.elidedText(shown, Qt::ElideRight, room);
}

QString sentenceText(const QString& text, int room)
{
    QString line = text;
    for (QChar& c : line)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return fitText(QFontMetrics(theme::font(theme::TextStyle::Body)), line, room);
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<qt>") + visibleText(text).toHtmlEscaped() + QStringLiteral("</qt>");
}

void drawCapsule(QPainter& painter, const QRectF& box, const QColor& fill)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

} // namespace vermix
