#pragma once

// A record's initial on an accent-tinted disc (the company header, the
// shareholder rows).

#include <QFont>
#include <QWidget>

namespace vermix {

class InitialDisc : public QWidget {
    Q_OBJECT

public:
    InitialDisc(int side, const QFont& font, qreal textOpacity, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    qreal m_textOpacity;
};

} // namespace vermix
