#pragma once

// A one-line label that cuts its text with an ellipsis at the end, drawn from a
// picture between backdrop frames (the sidebar's company name and e-mail).

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QColor>
#include <QString>
#include <QWidget>

namespace vermix {

class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setColour(const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    QColor m_colour;
    PaintCache m_paintCache; // cleared when the text, colour or font change
};

} // namespace vermix
