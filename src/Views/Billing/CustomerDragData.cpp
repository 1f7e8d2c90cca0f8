/*
 * Stores a customer id in the drag as decimal text and reads it back at the drop, giving nothing
 * for other payloads.
 */
#include "Views/Billing/CustomerDragData.hpp"

#include "Models/NumberText.hpp"
#include "Services/ByteView.hpp"

#include <string>

namespace vermix {

const QString& CustomerDragData::mimeType()
{
    static const QString type = QStringLiteral("application/x-vermix-customer-id");
    return type;
}

CustomerDragData::CustomerDragData(std::int64_t customerId)
{
    const std::string digits = numtext::integer(customerId);
    // Id 42 becomes the two bytes "42"; QByteArray copies them, so the local string may die here.
    setData(mimeType(), QByteArray(digits.data(), qsizetype(digits.size())));
}

std::optional<std::int64_t> CustomerDragData::customerId(const QMimeData* data)
{
    // Another application's data arrives as Qt's own QMimeData, never as this class.
    if (!qobject_cast<const CustomerDragData*>(data))
        return std::nullopt;
    const QByteArray bytes = data->data(mimeType());
    if (bytes.isEmpty())
        return std::nullopt;
    return numtext::parseInteger(byteView(bytes));
}

} // namespace vermix
