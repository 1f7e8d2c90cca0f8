#pragma once

// The primary action button of the glass look.

#include "Views/DesignSystem/Shadow.hpp"

#include <QPushButton>
#include <QTimer>

class QPainter;
class QToolButton;
class QVariantAnimation;

namespace vermix {

// The look of a primary action button: the accent while it can be pressed, grey
// while it is disabled (by itself or by a container), whatever disabled it.
struct GlassPrimaryButtonStyle {
    static constexpr qreal kCornerRadius = 12;
    static constexpr qreal kPaddingVertical = 14;
    static constexpr qreal kPaddingHorizontal = 20;
    static constexpr qreal kPressedScale = 0.98;
    static constexpr int kPressDurationMs = 120;

    // Fill and border of the button's rounded rectangle.
    static void paintBackground(QPainter& painter, const QRectF& rect, bool enabled);
    static GlassShadowLook shadowLook(bool pressed, bool enabled);
};

class ActivityIndicator;

// A push button drawn with GlassPrimaryButtonStyle: white label (text, optional icon, optional
// small activity indicator), scaled to 0.98 while held down, with an eased 0.12 s transition.
class GlassPrimaryButton : public QPushButton {
    Q_OBJECT

public:
    explicit GlassPrimaryButton(const QString& text = {}, QWidget* parent = nullptr);
    ~GlassPrimaryButton() override;

    // Shows a small activity indicator, before the text or alone when the text is empty.
    void setProgressVisible(bool visible);
    bool isProgressVisible() const { return m_progressVisible; }

    // 0 when released, 1 when fully pressed; follows the pressed state with the transition.
    qreal pressProgress() const { return m_pressProgress; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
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

    bool m_down = false;
    bool m_keyboardFocus = false;
    bool m_progressVisible = false;
    qreal m_pressProgress = 0;
    int m_spinnerStep = 0;
    QTimer m_spinnerTimer;
    QVariantAnimation* m_pressAnimation = nullptr;
    GlassShadow* m_shadow = nullptr;
};

// A flat, borderless text button (the "plain" style), optionally with a symbol;
// text and symbol fade while it is disabled.
QPushButton* plainButton(const QString& text, const QFont& font, const QColor& colour, const QString& symbol = {},
                         QWidget* parent = nullptr);

// A symbol-only borderless button padded 6 points on every side; `toolTip` names
// it. The symbol fades while it is disabled.
QToolButton* symbolButton(const QString& symbol, const QColor& colour, int side, const QString& toolTip,
                          QWidget* parent = nullptr);

// The look of every symbol-only borderless button: nothing behind the symbol,
// under the pointer or pressed alike; an accent ring while it has the keyboard,
// unless `withFocusRing` is false because what holds it draws one.
void setBorderlessSymbolLook(QToolButton* button, bool withFocusRing = true);

} // namespace vermix
