#pragma once

// Transient notifications drawn over the window in front, newest first. Each
// toast goes away on its own after its duration; the overlay may also close it
// earlier.

#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <vector>

namespace vermix {

enum class ToastType { info, success, warning, error };

struct ToastItem {
    QUuid id;
    QString message;
    ToastType type = ToastType::info;
};

class ToastService : public QObject {
    Q_OBJECT

public:
    // How long every toast of the application stays.
    static constexpr std::int64_t kStandardDurationMs = 4000;

    explicit ToastService(QObject* parent = nullptr);

    // Newest first.
    const std::vector<ToastItem>& toasts() const { return m_toasts; }

    // Puts a new toast at the front and removes it after durationMs. Negative
    // durations count as 0; durations beyond what a timer holds are capped.
    void show(const QString& message, ToastType type, std::int64_t durationMs);

    // Whether a toast of this text and kind is still listed.
    bool isShowing(const QString& message, ToastType type) const;

    // The overlay's close button. A toast already gone is no error.
    void remove(const QUuid& id);

    // Drops every toast at once (the session ended): nothing raised for the
    // session that left may show over the next one.
    void clear();

signals:
    void changed();

private:
    std::vector<ToastItem> m_toasts;
};

} // namespace vermix
