#pragma once

// Colours and type of the glass look, plain-text labels, the continuous rounded
// rectangle every surface is cut from, and the picture cache that widgets over
// the animated backdrop draw from.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainterPath>
#include <QWidget>

#include <functional>

class QApplication;
class QPainter;

namespace vermix {

namespace theme {

// The accent colour: the platform palette's highlight, read on the first call and kept for the
// life of the process. `opacity` multiplies its alpha.
QColor accent(qreal opacity = 1.0);

QColor black(qreal opacity);
QColor white(qreal opacity);

enum class NamedColor { Blue, Green, Orange, Red, Purple, Pink, Yellow, Teal, Mint, Indigo, Brown, Gray };

// The standard named colours of the light appearance.
QColor named(NamedColor colour, qreal opacity = 1.0);

enum class TextStyle { LargeTitle, Title, Title2, Title3, Headline, Body, Callout, Subheadline, Footnote, Caption, Caption2 };

// The platform text styles, in pixel sizes (body 13, callout 12, caption 10, ...).
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);

// The interface font at a given size. `rounded` asks for the rounded design; without a rounded
// face installed it is the same family.
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal, bool rounded = false);

// The light palette the screens are drawn for, with the accent as highlight.
QPalette lightPalette();

// Fusion style, the light palette, the body font, the focus keeper (FocusKeeper.hpp), the
// double-click rule (DoubleClicks.hpp) and the key rule (KeyPresses.hpp) for the whole application. Reads the accent first, so that it is the platform's highlight and not the
// replacement palette's.
void installAppearance(QApplication& app);

// A label showing `text` verbatim (never as rich text) in the given font and colour.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);

// A label of `side` × `side` showing a symbol in one colour.
QLabel* makeSymbolLabel(const QString& symbol, const QColor& colour, int side, QWidget* parent = nullptr);

// A plain-text label that keeps its drawn text as an image: every backdrop frame repaints the
// labels above it, and laying out and shaping their text again each time is most of that cost.
// Labels it cannot draw the way QLabel does (rich or selectable text, pictures, frames, indents)
// paint as plain QLabels.
//
// Whatever it is given, it stays within the room its window has: what it draws drops the
// characters that would hide or reorder the text (bidirectional and zero-width controls); on
// one line it may be narrower than its text, which then ends in "…"; wrapped, a word wider
// than a line is broken inside. text() stays what was set.
class TextLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    // Whether the label paints from its image.
    bool drawsFromCache() const;
    // The text as drawn, before any cut.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // QLabel's measure of its text laid out in `width` (all of the label; -1: its choice), on
    // the text as drawn.
    QSize sizeForWidth(int width) const;

    struct CacheKey {
        QString text;
        QSize size;
        qreal dpr = 0;
        QFont font;
        QRgb colour = 0;
        int flags = 0;
        QMargins contents;
        int margin = 0;
        bool enabled = true;
        bool operator==(const CacheKey&) const = default;
    };
    CacheKey cacheKey() const;
    int textFlags() const;

    QImage m_cache;
    CacheKey m_key;
    mutable QString m_shownFor; // the text() that m_shown was made from
    mutable QString m_shown;
};

// The colour in which a disabled control draws its text and symbols: the same, a
// third as opaque.
QColor disabledColor(const QColor& colour);

// Sets the colour in which a label, line edit or button draws its text; disabled,
// it draws it in disabledColor(colour).
void setTextColor(QWidget* widget, const QColor& colour);

} // namespace theme

// A rounded rectangle whose corners ease into the straight edges (a "continuous" corner): each
// corner starts about 1.5 × radius from the vertex. The radius shrinks to fit small rectangles.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// Whether the painter puts whole pixels of its own onto whole pixels of its
// device (an integer scale, such as 1x or 2x, and a whole-pixel offset).
bool mapsWholePixels(const QPainter& painter);

// Fills continuousRoundedRect(rect, radius), `rect` on whole pixels: the same
// pixels as filling the path, faster for wide shapes such as list rows. Qt
// rasterises a whole path with curves at a fixed cost several times that of
// its two ends and a plain rectangle. Under a fractional scale, the path.
void fillContinuousRoundedRect(QPainter& painter, const QRect& rect, qreal radius, const QColor& colour);

// A widget's own drawing kept as a picture, drawn again only when the widget's size, its pixel
// ratio or `look` (whatever else the drawing depends on) changes: widgets over the backdrop are
// repainted on every one of its frames. The picture is never larger than the widget's window: a
// widget taller or wider than its window (the content of a scroll area) keeps only a
// window-sized part around what is shown, drawn again when what is shown leaves it.
class PaintCache {
public:
    void paint(QWidget& widget, QPainter& painter, double look, const std::function<void(QPainter&)>& draw);

    // Drops the picture: the next paint draws again (for state that `look` does not capture).
    void clear() { m_image = QImage(); }

    // The picture kept, in device pixels (empty when none).
    QSize imageSize() const { return m_image.size(); }

private:
    QImage m_image;
    QRect m_part; // the part of the widget the picture holds, in its coordinates
    QSize m_size;
    qreal m_dpr = 0;
    double m_look = 0;
};

// A text as drawn in `room`: without the characters that would hide or reorder
// it (bidirectional and zero-width controls), cut with an ellipsis when it does
// not fit. (Qt's elidedText cuts a text whose advance equals the room exactly.)
QString fitText(const QFontMetrics& metrics, const QString& text, int room);

// A server text set in a sentence or a wrapped label: line breaks as spaces, without the
// characters that would hide or reorder it, cut with "…" past `room` pixels of the body font, so
// that what shows it keeps its size whatever the server sent.
QString sentenceText(const QString& text, int room);

// A text shown as a tooltip verbatim, even when it looks like markup, without the characters
// that would hide or reorder it.
QString plainToolTip(const QString& text);

// A capsule (a rounded rectangle with half-circle ends) filled in one colour.
void drawCapsule(QPainter& painter, const QRectF& box, const QColor& fill);

} // namespace vermix
