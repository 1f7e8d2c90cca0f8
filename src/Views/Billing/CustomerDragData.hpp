#pragma once

// What a customer row carries while it is dragged onto a business-line chip:
// the customer's id, as decimal text under this application's own MIME type.
// A drop is read only from this object, so text or data dragged from another
// application (or of another type) never moves a customer.

#include <QMimeData>

#include <cstdint>
#include <optional>

namespace vermix {

class CustomerDragData : public QMimeData {
    Q_OBJECT

public:
    static const QString& mimeType();

    explicit CustomerDragData(std::int64_t customerId);

    // The customer id a drop carries when it is this application's own drag of
    // a customer; nothing for anything else.
    static std::optional<std::int64_t> customerId(const QMimeData* data);
};

} // namespace vermix
