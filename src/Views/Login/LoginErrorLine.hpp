#pragma once

// The red line under the sign-in fields: a warning symbol and the message as given.

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace vermix {

// The red line under the fields: a warning symbol and the message as given.
class LoginErrorLine : public QWidget {
    Q_OBJECT

public:
    explicit LoginErrorLine(QWidget* parent = nullptr);

    // Hidden without a message; an empty message shows the symbol alone.
    void setMessage(const std::optional<QString>& message);
    QString text() const;

private:
    QLabel* m_text = nullptr;
};

} // namespace vermix
