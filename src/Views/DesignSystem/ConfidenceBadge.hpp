#pragma once

// The recognition confidence of an analysis (purchase invoices, imported
// sales invoices): "Confiance 87%" in green from 80, orange from 50, red
// below, on a capsule of the same colour.

#include <QWidget>

namespace vermix {

class ConfidenceBadge : public QWidget {
    Q_OBJECT

public:
    explicit ConfidenceBadge(double confidence = 0, QWidget* parent = nullptr);

    void setConfidence(double confidence);
    double confidence() const { return m_confidence; }
    QString text() const;
    QColor colour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_confidence = 0;
};

} // namespace vermix
