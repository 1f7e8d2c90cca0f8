/*
 * Offers the members as options after "Aucun" and reports the account behind the user's choice.
 * present() flows the other way, from the caller's data to the display, without reporting a pick.
 */
#include "Views/Company/MemberLinkPicker.hpp"

#include "ViewModels/ViewModelSupport.hpp"

namespace vermix {

MemberLinkPicker::MemberLinkPicker(QWidget* parent)
    : QComboBox(parent)
{
    addItem(QStringLiteral("Aucun"));
    // activated fires on a user's choice, not on setCurrentIndex(), so present() cannot write a
    // value back.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index <= 0)
            emit picked(std::nullopt);
        else
            emit picked(itemData(index).toLongLong());
    });
}

void MemberLinkPicker::present(const std::vector<UserItemDto>& members, const std::optional<std::int64_t>& value)
{
    std::vector<std::int64_t> accounts;
    for (const auto& m : members)
        accounts.push_back(m.authUserId.value_or(0));
    const QSignalBlocker quiet(this);
    // The extra one is "Aucun": three members need four options.
    if (accounts != m_shownAccounts || count() != int(members.size()) + 1) {
        m_shownAccounts = accounts;
        clear();
        addItem(QStringLiteral("Aucun"));
        for (const auto& m : members)
            addItem(qstr(m.firstName) + QLatin1Char(' ') + qstr(m.lastName), QVariant::fromValue<qlonglong>(m.authUserId.value_or(0)));
    }
    // -1 marks a value not found yet; no value at all selects "Aucun" at 0.
    int index = value ? -1 : 0;
    if (value)
        for (int i = 1; i < count(); ++i)
            if (itemData(i).toLongLong() == *value)
                index = i;
    // An unmatched value shows "Aucun" but stays bound unchanged until a pick.
    setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace vermix
