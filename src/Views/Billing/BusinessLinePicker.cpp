/*
 * Fills the combo box from the view model's business lines and keeps its current entry on the id
 * the getter returns. A user's pick goes back through the setter.
 */
#include "Views/Billing/BusinessLinePicker.hpp"

#include <QSignalBlocker>

namespace vermix {

BusinessLinePicker::BusinessLinePicker(BillingViewModel& vm, Getter selection, Setter choose, QWidget* parent)
    : QComboBox(parent)
    , m_vm(&vm)
    , m_selection(std::move(selection))
    , m_choose(std::move(choose))
{
    setAccessibleName(QStringLiteral("Activité"));
    setToolTip(QStringLiteral("Activité"));
    // The first entry carries no data, so picking it passes nullopt.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant id = itemData(index);
        m_choose(id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt);
    });
    refresh();
}

void BusinessLinePicker::refresh()
{
    if (!m_vm)
        return;
    const QSignalBlocker blocker(this);
    // The all-ones start value makes the first refresh() fill the list.
    if (m_shownRevision != m_vm->businessLinesRevision()) {
        m_shownRevision = m_vm->businessLinesRevision();
        clear();
        addItem(QStringLiteral("Non catégorisé"));
        for (const auto& line : m_vm->businessLines())
            addItem(QString::fromStdString(line.name), QVariant::fromValue<qlonglong>(line.id));
    }
    const auto selected = m_selection();
    int index = 0;
    if (selected) {
        const int found = findData(QVariant::fromValue<qlonglong>(*selected));
        // An id missing from the list shows entry 0; the bound selection itself is not changed.
        index = found >= 0 ? found : 0;
    }
    setCurrentIndex(index);
}

} // namespace vermix
