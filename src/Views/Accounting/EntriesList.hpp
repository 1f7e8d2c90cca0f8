#pragma once

// The journal entries as one list view: a row per entry, painted by a delegate
// as a glass card (number, journal badge, description, date, and the entry's
// lines with their debit and credit cells), each row as tall as its lines.
// The model keeps its own copy of the entries, appending the rows of a next
// page and replacing them all only when the view model replaces its list.

#include "Models/AccountingModels.hpp"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <cstdint>
#include <vector>

namespace vermix {

class EntriesModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Gap between two cards.
    static constexpr int kSpacing = 10;

    explicit EntriesModel(QObject* parent = nullptr);

    // Takes the view model's entries: appended ones are inserted, a new list replaces the rows.
    void setEntries(const std::vector<AccountingEntryDto>& entries, std::uint64_t revision);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const AccountingEntryDto& entryAt(int row) const { return m_entries[std::size_t(row)]; }
    // The card's height (without the gap above it).
    static int cardHeight(const AccountingEntryDto& entry);
    int rowHeight(int row) const { return cardHeight(entryAt(row)) + (row > 0 ? kSpacing : 0); }
    std::int64_t contentHeight() const { return m_contentHeight; }
    // "#131, BQ, Règlement …, 2025-03-02. 512000 - Banque, débit 1250.00; …"
    static QString accessibleText(const AccountingEntryDto& entry);

private:
    std::vector<AccountingEntryDto> m_entries;
    std::uint64_t m_revision = std::uint64_t(-1);
    std::int64_t m_contentHeight = 0;
};

class EntryDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The two amount cells of a line as shown ("1250.00" or empty).
    static QString debitCell(const AccountingEntryLineDto& line);
    static QString creditCell(const AccountingEntryLineDto& line);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the card of a row lies inside its item rectangle.
    static QRect cardRect(const QRect& item, int row);
};

// The list itself: Up/Down, Page Up/Down, Home and End move from entry to entry.
class EntriesList : public QListView {
    Q_OBJECT

public:
    explicit EntriesList(QWidget* parent = nullptr);

    EntriesModel* entriesModel() const { return m_model; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    EntriesModel* m_model;
};

} // namespace vermix
