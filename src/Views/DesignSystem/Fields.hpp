#pragma once

// The text-field frame of the glass look: a row with the field look whose border
// follows the focus, and the plain line edit that goes inside it.

#include "Views/DesignSystem/Shadow.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QPainter;
class QVariantAnimation;

namespace vermix {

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

} // namespace vermix
