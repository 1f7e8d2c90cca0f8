#pragma once

// One journal entry drawn as a card: number, journal badge, description, date
// and its lines with their debit and credit cells.

#include "Models/AccountingModels.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QWidget>

namespace vermix {

// One journal entry: number, journal badge, description, date and its lines.
class EntryCard : public QWidget {
    Q_OBJECT

public:
    explicit EntryCard(AccountingEntryDto entry, QWidget* parent = nullptr);

    const AccountingEntryDto& entry() const { return m_entry; }
    // The two amount cells of a line as shown ("1250.00" or empty).
    static QString debitCell(const AccountingEntryLineDto& line);
    static QString creditCell(const AccountingEntryLineDto& line);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter) const;

    AccountingEntryDto m_entry;
    PaintCache m_paintCache;
};

} // namespace vermix
