/*
 * Turns symbol names into coloured pixmaps and icons. A name is looked up in a sorted table and
 * becomes the path of an SVG under ":/icons/", with the fallback's path standing in for unknown
 * names. renderSymbol() rasterises that SVG, recolours it and keeps the result in QPixmapCache.
 * symbolPixmap(), and drawSymbol() through it, render at once, while icon() hands the path to an
 * engine that renders when Qt asks for a size. The SVGs can be read only once the resources are
 * registered, so symbolPixmap() and icon() do that first.
 */
#include "Views/DesignSystem/Icons.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

// The resources of resources/resources.qrc are compiled into this static library; referencing
// their initialiser keeps the linker from dropping them. It must be called outside any namespace.
static void initVermixViewResources()
{
    // The macro declares the initialiser in the scope where it stands, so inside vermix it would
    // refer to a function of that namespace, which does not exist.
    Q_INIT_RESOURCE(resources);
}

namespace vermix {

namespace {

// One row per line, `{"symbol", "bootstrap"},`: the build reads these rows to copy the listed SVG
// files into the resources, so keep the layout.
constexpr std::array kSymbols = std::to_array<SymbolIcon>({
    {"archivebox", "archive"},
    {"arrow.clockwise", "arrow-clockwise"},
    {"arrow.down.circle", "arrow-down-circle"},
    {"arrow.down.doc", "file-earmark-arrow-down"},
    {"arrow.down.left", "arrow-down-left"},
    {"arrow.down.right", "arrow-down-right"},
    {"arrow.down.to.line", "arrow-bar-down"},
    {"arrow.left.arrow.right", "arrow-left-right"},
    {"arrow.left.arrow.right.circle", "arrow-left-right"},
    {"arrow.merge", "arrows-collapse"},
    {"arrow.triangle.2.circlepath", "arrow-repeat"},
    {"arrow.triangle.2.circlepath.circle", "arrow-repeat"},
    {"arrow.triangle.merge", "sign-merge-left"},
    {"arrow.turn.up.right", "arrow-90deg-right"},
    {"arrow.up.circle", "arrow-up-circle"},
    {"arrow.up.doc", "file-earmark-arrow-up"},
    {"arrow.up.right", "arrow-up-right"},
    {"arrow.uturn.backward", "arrow-counterclockwise"},
    {"banknote", "cash"},
    {"banknote.fill", "cash-stack"},
    {"beach.umbrella", "umbrella"},
    {"bell.badge", "bell"},
    {"bicycle", "bicycle"},
    {"book.closed", "book"},
    {"book.closed.fill", "book-fill"},
    {"book.pages", "journal-text"},
    {"building.2", "buildings"},
    {"building.columns", "bank"},
    {"building.columns.fill", "bank2"},
    {"calendar", "calendar3"},
    {"calendar.badge.clock", "calendar-event"},
    {"car", "car-front"},
    {"car.side", "car-front"},
    {"cart", "cart"},
    {"cart.fill", "cart-fill"},
    {"chair", "lamp"},
    {"chart.bar", "bar-chart"},
    {"chart.bar.doc.horizontal", "file-earmark-bar-graph"},
    {"chart.line.downtrend.xyaxis", "graph-down-arrow"},
    {"chart.line.uptrend.xyaxis", "graph-up-arrow"},
    {"chart.line.uptrend.xyaxis.circle", "graph-up-arrow"},
    {"chart.xyaxis.line", "graph-up"},
    {"checklist", "list-check"},
    {"checkmark.circle", "check-circle"},
    {"checkmark.circle.fill", "check-circle-fill"},
    {"checkmark.rectangle.stack", "ui-checks"},
    {"checkmark.seal", "patch-check"},
    {"checkmark.seal.fill", "patch-check-fill"},
    {"checkmark.shield", "shield-check"},
    {"checkmark.square.fill", "check-square-fill"},
    {"chevron.down", "chevron-down"},
    {"chevron.left", "chevron-left"},
    {"chevron.right", "chevron-right"},
    {"chevron.up.chevron.down", "chevron-expand"},
    {"circle", "circle"},
    {"circle.dashed", "dash-circle-dotted"},
    {"circle.fill", "circle-fill"},
    {"circle.lefthalf.filled", "circle-half"},
    {"clock", "clock"},
    {"clock.arrow.circlepath", "clock-history"},
    {"clock.badge.checkmark", "calendar-check"},
    {"cpu", "cpu"},
    {"creditcard", "credit-card"},
    {"desktopcomputer", "pc-display"},
    {"doc.badge.gearshape", "file-earmark-ruled"},
    {"doc.badge.lock", "file-earmark-lock2"},
    {"doc.badge.plus", "file-earmark-plus"},
    {"doc.on.clipboard", "clipboard"},
    {"doc.on.doc.fill", "files"},
    {"doc.richtext", "file-earmark-richtext"},
    {"doc.text", "file-earmark-text"},
    {"doc.text.magnifyingglass", "file-earmark-text"},
    {"doc.text.viewfinder", "file-earmark-break"},
    {"ellipsis.circle", "three-dots"},
    {"envelope.fill", "envelope-fill"},
    {"eraser", "eraser"},
    {"eurosign.circle", "currency-euro"},
    {"exclamationmark.circle", "exclamation-circle"},
    {"exclamationmark.circle.fill", "exclamation-circle-fill"},
    {"exclamationmark.octagon.fill", "exclamation-octagon-fill"},
    {"exclamationmark.shield.fill", "shield-fill-exclamation"},
    {"exclamationmark.triangle", "exclamation-triangle"},
    {"exclamationmark.triangle.fill", "exclamation-triangle-fill"},
    {"eye.fill", "eye-fill"},
    {"eye.slash.fill", "eye-slash-fill"},
    {"folder", "folder"},
    {"folder.badge.lock", "safe"},
    {"gearshape", "gear"},
    {"gearshape.2", "gear-wide-connected"},
    {"hammer", "hammer"},
    {"hourglass", "hourglass-split"},
    {"house", "house"},
    {"info.circle", "info-circle"},
    {"info.circle.fill", "info-circle-fill"},
    {"key.fill", "key-fill"},
    {"link", "link-45deg"},
    {"list.bullet.clipboard", "card-checklist"},
    {"list.bullet.rectangle", "card-list"},
    {"lock.doc", "file-earmark-lock"},
    {"lock.fill", "lock-fill"},
    {"lock.rotation", "shield-lock"},
    {"lock.shield.fill", "shield-lock-fill"},
    {"magnifyingglass", "search"},
    {"minus.circle", "dash-circle"},
    {"pencil", "pencil"},
    {"pencil.circle", "pencil-square"},
    {"percent", "percent"},
    {"person.2", "people"},
    {"person.2.fill", "people-fill"},
    {"person.3", "people-fill"},
    {"person.3.fill", "people-fill"},
    {"person.badge.plus", "person-plus"},
    {"person.crop.circle.badge.checkmark", "person-check"},
    {"plus", "plus-lg"},
    {"plus.circle", "plus-circle"},
    {"plus.square.on.square", "plus-square"},
    {"puzzlepiece.extension", "puzzle"},
    {"qrcode.viewfinder", "qr-code-scan"},
    {"questionmark.circle.fill", "question-circle-fill"},
    {"recordingtape", "cassette"},
    {"rectangle.portrait.and.arrow.right", "box-arrow-right"},
    {"rocket", "rocket-takeoff"},
    {"scalemass", "layout-split"},
    {"server.rack", "hdd-rack"},
    {"shippingbox", "box-seam"},
    {"sparkles", "stars"},
    {"square", "square"},
    {"square.and.arrow.down", "download"},
    {"square.and.arrow.down.on.square", "box-arrow-in-down"},
    {"square.and.arrow.up", "box-arrow-up"},
    {"square.grid.2x2", "grid"},
    {"star", "star"},
    {"trash", "trash3"},
    {"trash.circle", "trash3"},
    {"tray", "inbox"},
    {"wand.and.stars", "magic"},
    {"wifi.slash", "wifi-off"},
    {"wrench.and.screwdriver", "tools"},
    {"xmark", "x-lg"},
    {"xmark.circle.fill", "x-circle-fill"},
    {"xmark.octagon.fill", "x-octagon-fill"},
    {"xmark.seal", "x-diamond"},
    {"xmark.seal.fill", "x-diamond-fill"},
});

// Compares neighbours byte by byte, the same order findSymbol() searches by. The strict "<" also
// rejects two equal names. A dot sorts before letters, and a prefix before its longer forms:
// "car", "car.side", "cart".
constexpr bool isSortedBySymbol()
{
    for (std::size_t i = 1; i < kSymbols.size(); ++i)
        if (!(std::string_view(kSymbols[i - 1].symbol) < std::string_view(kSymbols[i].symbol)))
            return false;
    return true;
}
static_assert(isSortedBySymbol(), "the symbol table is searched by bisection: keep it sorted and free of duplicates");

// Must remain the symbol of a row in kSymbols: fallbackSymbolResourcePath() dereferences the row
// it finds without a null check.
constexpr const char* kFallbackSymbol = "circle";

// Exact, case-sensitive lookup by bisection. The row returned belongs to the static table, so the
// pointer stays valid and nobody frees it; unknown or empty names give nullptr.
const SymbolIcon* findSymbol(const QString& name)
{
    // Must outlive the key below, which only points into these bytes.
    const QByteArray utf8 = name.toUtf8();
    const std::string_view key(utf8.constData(), std::size_t(utf8.size()));
    // Finds the first row not less than the key, which need not be a match: "cat" lands on
    // "chair".
    const auto it = std::lower_bound(kSymbols.begin(), kSymbols.end(), key, [](const SymbolIcon& row, std::string_view k) {
        return std::string_view(row.symbol) < k;
    });
    // The end test comes first because a name sorting after the last row, such as "zebra", leaves
    // no row to read.
    if (it == kSymbols.end() || std::string_view(it->symbol) != key)
        return nullptr;
    return &*it;
}

// For example, "archive" gives ":/icons/archive.svg".
QString resourceFor(const char* bootstrapName)
{
    return QStringLiteral(":/icons/") + QLatin1String(bootstrapName) + QStringLiteral(".svg");
}

// Draws the SVG into a transparent image and floods its coverage with the colour.
QPixmap renderSymbol(const QString& resource, const QColor& colour, const QSize& size, qreal dpr)
{
    // Logical size to device pixels, rounded to nearest: 16 at a ratio of 1.5 gives 24, and 15
    // gives 22.5, hence 23. The minimum of 1 keeps the image from being null, which a painter
    // could not draw on.
    const QSize pixels(std::max(1, int(std::lround(size.width() * dpr))), std::max(1, int(std::lround(size.height() * dpr))));
    // The colour goes in with its alpha, as hexadecimal: opaque red is "ffff0000". Since the key
    // holds the resource and not the symbol, "trash" and "trash.circle", both mapped to "trash3",
    // share their entries.
    const QString key = QStringLiteral("vermix-symbol|") + resource + QLatin1Char('|') + QString::number(colour.rgba(), 16)
        + QLatin1Char('|') + QString::number(pixels.width()) + QLatin1Char('x') + QString::number(pixels.height());
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the recolouring below relies on zero alpha wherever
    // the SVG draws nothing.
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter before the image is moved into the pixmap; a
        // painter must not still be active on it then.
        QSvgRenderer renderer(resource);
        // An SVG that cannot be loaded is replaced by the fallback icon, which is then cached
        // under the key of the resource asked for.
        if (!renderer.isValid())
            renderer.load(fallbackSymbolResourcePath());
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Icons are square; keep the aspect ratio if one is not.
        QSizeF box = renderer.defaultSize().isValid() ? QSizeF(renderer.defaultSize()) : QSizeF(pixels);
        // A 16x8 SVG in 32x32 pixels becomes 32x16, and the target below centres it at (0, 8).
        box.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF target((pixels.width() - box.width()) / 2.0, (pixels.height() - box.height()) / 2.0, box.width(), box.height());
        renderer.render(&painter, target);
        // SourceIn keeps the alpha already drawn and replaces the SVG's own colours, so it must
        // follow the render. An edge pixel covered by half gets the colour at half its alpha; an
        // empty one stays empty.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// Holds no pixels, only what is needed to draw them: paint() and pixmap() both go through
// scaledPixmap() to renderSymbol(), whose cache spares repeated repaints. The on/off state is
// ignored.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString resource, QColor colour, int size)
        : m_resource(std::move(resource))
        , m_colour(colour)
        , m_size(size)
    {
    }

    // Renders at the ratio of the device painted on, so the pixmap fits the rectangle without
    // being stretched. In a rectangle that is not square the symbol is centred.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, dpr));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // Only the disabled mode changes the colour; active and selected icons look like normal
        // ones. As the colour is part of the cache key, both looks can be cached side by side.
        return renderSymbol(m_resource, mode == QIcon::Disabled ? theme::disabledColor(m_colour) : m_colour, size, scale);
    }

    // The largest square that fits, whatever m_size says: 24x16 gives 16x16.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    // m_size is only reported here; it does not limit the size drawn.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(m_size, m_size)}; }

    // The caller owns the copy, which shares no mutable state with this engine.
    QIconEngine* clone() const override { return new SymbolIconEngine(m_resource, m_colour, m_size); }

    QString key() const override { return QStringLiteral("vermix-symbol"); }

private:
    QString m_resource;
    QColor m_colour;
    int m_size;
};

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const SymbolIcon> symbolTable()
{
    return kSymbols;
}

// Tells an unknown name from "circle" itself, since symbolResourcePath() gives the same path for
// both.
bool isKnownSymbol(const QString& symbolName)
{
    return findSymbol(symbolName) != nullptr;
}

QString fallbackSymbolResourcePath()
{
    return resourceFor(findSymbol(QLatin1String(kFallbackSymbol))->bootstrap);
}

// "tray" gives ":/icons/inbox.svg"; an unknown name gives ":/icons/circle.svg".
QString symbolResourcePath(const QString& symbolName)
{
    const SymbolIcon* row = findSymbol(symbolName);
    return row ? resourceFor(row->bootstrap) : fallbackSymbolResourcePath();
}

QPixmap symbolPixmap(const QString& symbolName, const QColor& colour, int size, qreal devicePixelRatio)
{
    ensureViewResources();
    // A null pixmap for an empty or negative size, where renderSymbol() would still produce one
    // pixel. A ratio of zero or less counts as 1.
    if (size <= 0)
        return {};
    return renderSymbol(symbolResourcePath(symbolName), colour, QSize(size, size), devicePixelRatio > 0 ? devicePixelRatio : 1.0);
}

QIcon icon(const QString& symbolName, const QColor& colour, int size)
{
    ensureViewResources();
    // QIcon takes ownership of the engine. The name is resolved once, here, so the engine needs no
    // lookup. Unlike in symbolPixmap(), a size below 1 is raised to 1.
    return QIcon(new SymbolIconEngine(symbolResourcePath(symbolName), colour, std::max(1, size)));
}

void ensureViewResources()
{
    // A local static is initialised once, even if several threads make the first call together;
    // the value serves only to run the lambda.
    static const bool done = [] {
        initVermixViewResources();
        return true;
    }();
    (void)done;
}

void drawSymbol(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& colour, int side)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = symbolPixmap(symbol, colour, side, dpr);
    // The box gives only the centre and neither scales nor clips: side 16 in a 40x20 box at the
    // origin starts at (12, 2), and a side larger than the box spills over it evenly.
    const QPointF topLeft(box.center().x() - side / 2.0, box.center().y() - side / 2.0);
    // The source rectangle is in device pixels and the target in logical ones: with side 16 at a
    // ratio of 2, all 32x32 pixels land in a 16x16 square.
    painter.drawPixmap(QRectF(topLeft, QSizeF(side, side)), pixmap, QRectF(pixmap.rect()));
}

} // namespace vermix
