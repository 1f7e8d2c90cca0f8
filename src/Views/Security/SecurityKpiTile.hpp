#pragma once

// One figure of the security centre: an accent icon in its tinted square, a
// caption and a bold value, on a glass panel.

#include <QWidget>

class QLabel;

namespace vermix {

class SecurityKpiTile : public QWidget {
    Q_OBJECT

public:
    SecurityKpiTile(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* m_value = nullptr;
    QString m_title;
};

} // namespace vermix
