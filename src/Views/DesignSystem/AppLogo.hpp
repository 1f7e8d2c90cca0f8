#pragma once

// The application logo: the "logo" resource scaled to fit its frame, aspect ratio kept, clipped
// to a rounded rectangle of radius 12. Without a loadable logo it shows the building-columns
// symbol in the accent colour. It takes whatever size its container gives it (64 × 64 on the
// sign-in screen, 30 × 30 in the sidebar header).

#include "Views/DesignSystem/Theme.hpp"

#include <QString>
#include <QWidget>

namespace vermix {

class AppLogo : public QWidget {
    Q_OBJECT

public:
    explicit AppLogo(QWidget* parent = nullptr);

    static QString defaultResource(); // ":/logo.svg"
    static constexpr qreal kCornerRadius = 12;

    // The image file drawn; tests point it at a missing file to see the fallback.
    void setResource(const QString& path);
    QString resource() const { return m_resource; }

    // Whether the resource loads as an image (otherwise the symbol is drawn).
    bool showsLogoImage() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter) const;

    QString m_resource;
    PaintCache m_paintCache; // the logo is drawn on every frame of the backdrop behind it
};

} // namespace vermix
