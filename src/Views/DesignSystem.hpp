#pragma once

// The glass look shared by every screen: colours and type, the animated colour backdrop, frosted
// panels, the primary button, the text-field frame and a small activity indicator. These pieces
// only draw; none of them holds application data or calls a service.
//
// Lengths are logical pixels (one design point = one logical pixel). Drop shadows reach outside
// the widget that casts them, so they are painted by a transparent sibling widget kept just
// below it (GlassShadow); nothing uses QGraphicsEffect, which would re-render on every frame.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QApplication;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPainter;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace vermix {

// ---------------------------------------------------------------------------------------------
// Colours and type
// ---------------------------------------------------------------------------------------------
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

// Fusion style, the light palette and the body font for the whole application. Reads the accent
// first, so that it is the platform's highlight and not the replacement palette's.
void installAppearance(QApplication& app);

// A label showing `text` verbatim (never as rich text) in the given font and colour.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);

// A label of `side` × `side` showing a symbol in one colour.
QLabel* makeSymbolLabel(const QString& symbol, const QColor& colour, int side, QWidget* parent = nullptr);

// A plain-text label that keeps its drawn text as an image: every backdrop frame repaints the
// labels above it, and laying out and shaping their text again each time is most of that cost.
// Labels it cannot draw the way QLabel does (rich or selectable text, pictures, frames, indents)
// paint as plain QLabels.
class TextLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    // Whether the label paints from its image.
    bool drawsFromCache() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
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
};

// Sets the colour in which a label, line edit or button draws its text.
void setTextColor(QWidget* widget, const QColor& colour);

} // namespace theme

// A rounded rectangle whose corners ease into the straight edges (a "continuous" corner): each
// corner starts about 1.5 × radius from the vertex. The radius shrinks to fit small rectangles.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// ---------------------------------------------------------------------------------------------
// Animated backdrop
// ---------------------------------------------------------------------------------------------

// One moving colour disc of the backdrop.
struct GlassBlob {
    QColor color;
    qreal size = 0;   // diameter
    qreal speed = 0;  // seconds per revolution
    qreal radius = 0; // orbit radius
    qreal phase = 0;  // starting angle, radians
};

// A widget's own drawing kept as a picture, drawn again only when the widget's size, its pixel
// ratio or `look` (whatever else the drawing depends on) changes: widgets over the backdrop are
// repainted on every one of its frames.
class PaintCache {
public:
    void paint(QWidget& widget, QPainter& painter, double look, const std::function<void(QPainter&)>& draw);

    // Drops the picture: the next paint draws again (for state that `look` does not capture).
    void clear() { m_image = QImage(); }

private:
    QImage m_image;
    QSize m_size;
    qreal m_dpr = 0;
    double m_look = 0;
};

// Draws backdrop frames: an opaque light grey with four colour discs orbiting the centre, blurred
// together. The discs are drawn and blurred at a twelfth of the resolution, then scaled up with
// an ordered dither that hides the 8-bit steps of such gentle gradients; a frame is a constant,
// small amount of work. Frames go straight into the window's backing store when it allows, and a
// partial repaint redraws only its part from the blurred layer. Holds reusable buffers.
class GlassBackdropRenderer {
public:
    static constexpr qreal kBaseGrey = 0.98;      // white level of the base colour
    static constexpr qreal kBlobOpacity = 0.45;   // multiplied by the intensity
    static constexpr qreal kBlurRadius = 100.0;

    static const std::array<GlassBlob, 4>& blobs();

    // Seconds since 1 January 2001, 00:00 UTC: every backdrop moves in step with this clock.
    static double referenceTime();

    // Centre of a disc at time `t` in an area of the given size (origin at its top-left corner).
    static QPointF blobCentre(const GlassBlob& blob, const QSizeF& area, double t);

    // Draws the frame for time `t` over `area`, in the painter's coordinates. Only the part of
    // the frame within `dirty` needs to be drawn (all of it when `dirty` is empty).
    void paint(QPainter& painter, const QRect& area, double t, double intensity, const QRegion& dirty = {});

private:
    void renderLayer(const QSize& area, double t, double alpha);
    // Draws the rectangle `part` of a frame of `pixels` device pixels into 32-bit pixels at
    // `bits`, frame pixel (0, 0) landing on `origin`.
    void renderPart(const QSize& pixels, qreal dpr, const QRect& part, uchar* bits, qsizetype bytesPerLine,
        const QPoint& origin);
    bool paintInPlace(QPainter& painter, const QRect& area, qreal dpr, const QRegion& dirty);

    std::vector<quint64> m_layer; // low-resolution frame: 4 lanes of 16 bits per pixel
    QSize m_layerSize;
    QSize m_layerArea;
    double m_layerTime = 0;
    double m_layerAlpha = -1;
    QImage m_frame;  // full-resolution frame, in device pixels, when it cannot be drawn in place
    bool m_frameValid = false;
    qreal m_frameDpr = 0;
    std::vector<quint64> m_scratch;
    std::vector<int> m_columns;     // per column of the part drawn: left layer column
    std::vector<int> m_fractions;   // per column of the part drawn: weight of the right one, 0..256
    std::vector<quint16> m_upper;   // layer rows scaled to the part's width, 4 lanes per pixel
    std::vector<quint16> m_lower;
    std::vector<qint16> m_delta;    // 2 × (lower − upper)
};

// The animated backdrop behind the sign-in screen, the splash screen and the shell. It redraws
// on a timer paced to the screen's refresh (at most 24 frames a second: 20 on a 60 Hz display),
// only while it is visible and its window is not minimised; each frame depends on the clock alone.
class GlassBackground : public QWidget {
    Q_OBJECT

public:
    explicit GlassBackground(QWidget* parent = nullptr);
    explicit GlassBackground(double intensity, QWidget* parent = nullptr);
    ~GlassBackground() override;

    double intensity() const { return m_intensity; }

    // Whether the redraw timer runs.
    bool isAnimating() const { return m_timer.isActive(); }

    // Milliseconds between two frames.
    int frameInterval() const { return m_timer.interval(); }

    // Frame interval for a display refresh rate (Hz): the refresh divided by the smallest whole
    // number that brings it to 24 frames a second or fewer. 60 Hz → 50 ms, 144 Hz → 42 ms.
    static int frameIntervalFor(qreal refreshRate);

    // Replaces the clock (seconds since the reference date); tests use a fixed time.
    void setClock(std::function<double()> clock);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void updateAnimation();

    double m_intensity = 1.0;
    double m_frameTime = 0;
    bool m_hiddenBySystem = false; // window unmapped or iconified by the window system
    QTimer m_timer;
    GlassBackdropRenderer m_renderer;
    std::function<double()> m_clock;
    QPointer<QWidget> m_window;
};

// ---------------------------------------------------------------------------------------------
// Drop shadows
// ---------------------------------------------------------------------------------------------

struct GlassShadowLook {
    QColor color = Qt::transparent;
    qreal radius = 0; // blur radius
    QPointF offset;
};

// Casts a soft shadow of a rounded-rectangle widget. The shadow is painted by a transparent
// sibling kept directly below the target and following its geometry, visibility and parent; it
// is drawn only outside the target's shape, so translucent surfaces are not darkened. Owned by
// the target (a child object of it).
class GlassShadow : public QObject {
    Q_OBJECT

public:
    GlassShadow(QWidget* target, qreal cornerRadius, const GlassShadowLook& look = {});
    ~GlassShadow() override;

    void setLook(const GlassShadowLook& look);

    // Cross-fades between two looks; `progress` 0 shows `from`, 1 shows `to`.
    void setLooks(const GlassShadowLook& from, const GlassShadowLook& to, qreal progress);

    // Scales the shadow about the target's centre, as a pressed button scales.
    void setScale(qreal scale);

    void setCornerRadius(qreal radius);

    // The sibling widget that paints the shadow; null while the target has no parent.
    QWidget* surface() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Surface;
    friend class Surface;

    void attach();
    void syncGeometry();
    void syncVisibility();
    void restack();
    int margin() const;

    QPointer<QWidget> m_target;
    QPointer<Surface> m_surface;
    qreal m_cornerRadius = 0;
    GlassShadowLook m_from;
    GlassShadowLook m_to;
    qreal m_progress = 0;
    qreal m_scale = 1;
};

// ---------------------------------------------------------------------------------------------
// Frosted panel
// ---------------------------------------------------------------------------------------------

// How a glass surface fills and strokes its rounded rectangle.
struct GlassSurfaceLook {
    qreal cornerRadius = 0;
    QColor fill;            // the frosted material plus any tint
    QColor borderFrom;      // border gradient, top-leading corner
    QColor borderTo;        // border gradient, bottom-trailing corner
    qreal borderWidth = 1;  // drawn inside the shape
};

// Fills and strokes one glass surface (no shadow).
void paintGlassSurface(QPainter& painter, const QRectF& rect, const GlassSurfaceLook& look);

// The surface drawn once into a pixmap of `size` at a device pixel ratio, ready to be blitted on
// every frame (filling a large antialiased shape each frame costs far more than a blit).
QPixmap renderGlassSurface(const QSize& size, qreal devicePixelRatio, const GlassSurfaceLook& look);

// The translucent light material that stands for the platform's ultra-thin blur material: the
// only thing behind a panel is the backdrop, already blurred, so a light veil reads as frosted.
QColor ultraThinMaterial();

// The frosted rounded panel that holds a screen's content, cards, toasts and sections.
struct GlassPanelModifier {
    qreal cornerRadius = 0;
    std::optional<qreal> padding; // absent counts as 0

    qreal resolvedPadding() const { return padding.value_or(0.0); }
    GlassSurfaceLook surfaceLook() const;
    static GlassShadowLook shadowLook();
};

// A widget drawn as a glass panel, its content laid out inside the padding.
class GlassPanel : public QWidget {
    Q_OBJECT

public:
    explicit GlassPanel(const GlassPanelModifier& modifier = {}, QWidget* parent = nullptr);

    const GlassPanelModifier& modifier() const { return m_modifier; }
    void setModifier(const GlassPanelModifier& modifier);

    // The layout inside the padding (no spacing); add the content here, or use setContent().
    QVBoxLayout* contentLayout() const { return m_layout; }

    // Makes `content` the panel's single child of the layout; the previous content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    GlassShadow* shadow() const { return m_shadow; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlassPanelModifier m_modifier;
    QPixmap m_surface; // the drawn surface, kept while size and look stay the same
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    GlassShadow* m_shadow = nullptr;
};

// Wraps `content` in a glass panel with the given corner radius and padding.
GlassPanel* glassPanel(QWidget* content, qreal cornerRadius, std::optional<qreal> padding = std::nullopt,
    QWidget* parent = nullptr);

// A rounded rectangle filled in one colour behind its content: rows, badges and cards inside panels.
class FilledBox : public QWidget {
    Q_OBJECT

public:
    FilledBox(const QColor& fill, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
    PaintCache m_paintCache;
};

// Makes `area` a frameless, vertically scrolling area through which the glass behind it shows.
void setUpClearScrollArea(QScrollArea* area);

// ---------------------------------------------------------------------------------------------
// Primary button
// ---------------------------------------------------------------------------------------------

// The look of a primary action button. `isEnabled` only changes the look (accent or grey); whether
// the button can be clicked is the widget's own enabled state, set by the caller.
struct GlassPrimaryButtonStyle {
    bool isEnabled = true;

    static constexpr qreal kCornerRadius = 12;
    static constexpr qreal kPaddingVertical = 14;
    static constexpr qreal kPaddingHorizontal = 20;
    static constexpr qreal kPressedScale = 0.98;
    static constexpr int kPressDurationMs = 120;

    // Fill and border of the button's rounded rectangle.
    void paintBackground(QPainter& painter, const QRectF& rect) const;
    GlassShadowLook shadowLook(bool pressed) const;
};

class ActivityIndicator;

// A push button drawn with GlassPrimaryButtonStyle: white label (text, optional icon, optional
// small activity indicator), scaled to 0.98 while held down, with an eased 0.12 s transition.
class GlassPrimaryButton : public QPushButton {
    Q_OBJECT

public:
    explicit GlassPrimaryButton(const QString& text = {}, QWidget* parent = nullptr);
    ~GlassPrimaryButton() override;

    GlassPrimaryButtonStyle buttonStyle() const { return m_style; }
    void setButtonStyle(const GlassPrimaryButtonStyle& style);

    // Shows a small activity indicator, before the text or alone when the text is empty.
    void setProgressVisible(bool visible);
    bool isProgressVisible() const { return m_progressVisible; }

    // 0 when released, 1 when fully pressed; follows the pressed state with the transition.
    qreal pressProgress() const { return m_pressProgress; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void animatePress(bool pressed);
    void applyShadow();
    void syncSpinner();
    QSize labelSize() const;

    GlassPrimaryButtonStyle m_style;
    bool m_down = false;
    bool m_keyboardFocus = false;
    bool m_progressVisible = false;
    qreal m_pressProgress = 0;
    int m_spinnerStep = 0;
    QTimer m_spinnerTimer;
    QVariantAnimation* m_pressAnimation = nullptr;
    GlassShadow* m_shadow = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Text-field frame
// ---------------------------------------------------------------------------------------------

// The look of a text field or of a field row (leading symbol, field, trailing control).
struct GlassFieldStyle {
    static constexpr qreal kCornerRadius = 12;
    static constexpr qreal kPaddingHorizontal = 14;
    static constexpr qreal kPaddingVertical = 13;
    static constexpr int kFocusDurationMs = 150;

    // `focus` runs from 0 (not focused) to 1 (focused) during the transition.
    static void paint(QPainter& painter, const QRectF& rect, qreal focus);
    static GlassShadowLook shadowLook(qreal focus);
};

// A row drawn with the field look: padded 14/13, spacing 10. The screen owns the focus state and
// passes it with setFocused(), or lets the row follow an editor's keyboard focus.
class GlassField : public QWidget {
    Q_OBJECT

public:
    explicit GlassField(QWidget* parent = nullptr);

    QHBoxLayout* rowLayout() const { return m_layout; }
    void addWidget(QWidget* widget, int stretch = 0);

    // Adds a plain line edit (no frame, transparent, black body text) that fills the row.
    QLineEdit* addLineEdit(const QString& placeholder = {});

    bool isFocused() const { return m_focused; }
    void setFocused(bool focused);

    // 0 unfocused … 1 focused, animated over 0.15 s.
    qreal focusProgress() const { return m_focusProgress; }

    // From now on isFocused follows the keyboard focus of `editor`.
    void followFocusOf(QWidget* editor);

signals:
    void focusedChanged(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFocusProgress(qreal progress);

    QHBoxLayout* m_layout = nullptr;
    bool m_focused = false;
    qreal m_focusProgress = 0;
    QVariantAnimation* m_focusAnimation = nullptr;
    GlassShadow* m_shadow = nullptr;
    QPointer<QWidget> m_followed;
    PaintCache m_paintCache;
};

// A single-line text field with no frame or background of its own, black body text, for use
// inside a GlassField.
QLineEdit* makePlainLineEdit(const QString& placeholder = {}, QWidget* parent = nullptr);

// Wraps `field` in a GlassField with the given focus state.
GlassField* glassFieldStyle(QWidget* field, bool isFocused, QWidget* parent = nullptr);

// ---------------------------------------------------------------------------------------------
// Activity indicator
// ---------------------------------------------------------------------------------------------

// The indeterminate progress indicator: twelve spokes fading round. It animates only while shown.
class ActivityIndicator : public QWidget {
    Q_OBJECT

public:
    enum class Size { Small, Regular };

    explicit ActivityIndicator(Size size = Size::Regular, QWidget* parent = nullptr);

    void setColor(const QColor& colour);
    bool isAnimating() const { return m_timer.isActive(); }

    static int sideFor(Size size);
    static constexpr int kSteps = 12;
    static constexpr int kStepMs = 80;

    // Draws the spokes in `rect` with the leading spoke at `step`.
    static void paintSpokes(QPainter& painter, const QRectF& rect, int step, const QColor& colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Size m_size;
    QColor m_colour;
    int m_step = 0;
    QTimer m_timer;
};

} // namespace vermix
