#pragma once

// The icon and message of an empty billing list.

#include <QWidget>

class QLabel;

namespace vermix {

class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    EmptyStateView(const QString& icon, const QString& text, QWidget* parent = nullptr);

    QString text() const;

private:
    QLabel* m_text = nullptr;
};

} // namespace vermix
