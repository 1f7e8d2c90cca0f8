#pragma once

// The general ledger as one flat list of rows for a Qt list view: a header per
// chart class, per class-4 family and per account, and, inside an open
// account, its column header, its lines and the lettering toolbar of the
// selection. Closed classes and accounts contribute their header only.
//
// Each row knows its height and where the cards that enclose it (class card,
// family frame, account card) begin and end inside it, so the delegate paints
// the nested cards slice by slice: no widget per row, and a row costs the same
// whether the ledger holds a hundred lines or a hundred thousand.
// Headers are stored; the lines of an open account are one run, whose rows
// are made when asked for, so a rebuild costs per account, not per line.
//
// The model shares the grouped ledger it was built from, so the rows it hands
// out stay valid until it takes a new one. A new build keeps the rows that did
// not change (same class, account or line) and inserts or removes only the
// others, so opening an account or a reload keeps the list where it was.

#include "ViewModels/Accounting/LedgerGrouping.hpp"

#include <QAbstractListModel>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vermix {

class LedgerRowsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Kind : std::uint8_t { classHeader, familyHeader, accountHeader, columnHeader, line, toolbar };
    enum Role { KindRole = Qt::UserRole + 1 };

    // A card's edge that lies outside the row (the card goes on above or below).
    static constexpr std::int16_t kOutside = -1;

    // The vertical extent of an enclosing card inside a row.
    struct Span {
        bool present = false;
        std::int16_t top = kOutside;    // offset of the card's top in the row, or kOutside
        std::int16_t bottom = kOutside; // offset of the card's bottom in the row, or kOutside
    };

    struct Row {
        Kind kind = Kind::line;
        bool open = false;   // headers: the class or account is open
        bool alternate = false; // lines at odd positions of their account
        std::int32_t line = -1; // lines: index in the account's lines
        std::int32_t height = 0;
        std::int32_t contentTop = 0; // offset of the kind's own content in the row
        Span classCard, familyFrame, accountCard;
        const LedgerClassGroup* group = nullptr;
        const LedgerFamilyGroup* family = nullptr; // labelled class-4 families only
        const LedgerAccountGroup* account = nullptr;

        const LedgerDisplayLine& displayLine() const { return account->lines[std::size_t(line)]; }
    };

    // Heights of the parts (the family header and the toolbar follow the fonts and the widget).
    static constexpr int kClassHeaderHeight = 61;
    static constexpr int kAccountHeaderHeight = 39;
    static constexpr int kColumnHeaderHeight = 26;
    static constexpr int kLineHeight = 28;
    static constexpr int kLineSpacing = 2;
    static constexpr int kClassSpacing = 16;
    static constexpr int kClassPadding = 16;
    static constexpr int kClassItemSpacing = 14;
    static constexpr int kFamilyPadding = 12;
    static constexpr int kFamilySpacing = 10;
    static constexpr int kAccountBottomPadding = 10;
    static constexpr int kToolbarTopInset = 6;

    // What the rows show: the grouped ledger, which classes and accounts are
    // open, and the account whose lines hold the lettering selection.
    struct Source {
        SharedLedgerGroups groups;
        std::set<std::int64_t> expandedClasses;
        std::set<std::string> expandedAccounts;
        std::optional<std::string> selectionAccount;
        std::set<std::int64_t> selectedLines;
    };

    explicit LedgerRowsModel(QObject* parent = nullptr);

    // Rebuilds the rows; unchanged rows stay, the others are removed or inserted.
    void setSource(Source source);
    // Frees the groups the last setSource() replaced. The list calls it a
    // moment after it has painted the new rows, so that freeing a large ledger
    // (milliseconds) does not delay the first paint of the next one.
    void releaseRetired();
    bool holdsRetired() const { return m_retired != nullptr; }
    void setToolbarHeight(int height) { m_toolbarHeight = height; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A copy: the lines' rows are made on demand.
    Row rowAt(int row) const;
    // Where a row starts from the top of all rows, and the row that covers a
    // height (-1 below the last): found per stored row or run, not per row.
    std::int64_t rowTop(int row) const;
    int rowAtHeight(std::int64_t y) const;
    // The height of all rows together.
    std::int64_t contentHeight() const { return m_layout.height; }

    // Rows of a class header, an account header and a line; -1 when not shown.
    int classRow(std::int64_t classCode) const;
    int accountRow(const std::string& accountNumber) const;
    int lineRow(std::int64_t lineId) const;
    int toolbarRow() const;

    // Texts shared by the painting and the accessibility.
    static QString accountCountText(std::size_t count);
    static QString classIcon(std::int64_t classCode);
    // "D 1250.00", "C 1500.00", "Solde -250.00".
    static QStringList accountTotalTexts(const LedgerAccountGroup& account);
    // "D 1250.00 · C 1500.00".
    static QString familyTotalsText(const LedgerFamilyGroup& family);
    // The cells of a line: date, label, debit, credit, balance.
    static QStringList lineCellTexts(const LedgerDisplayLine& line);
    // The sentence read by assistive technology for a row.
    QString accessibleText(const Row& row) const;

private:
    // Stored rows, or runs of an open account's lines made from a first row.
    struct Entry {
        Row row;
        std::int32_t first = 0; // index of its (first) row
        std::int32_t count = 1; // rows it stands for
        std::int64_t top = 0;   // where its (first) row starts
    };
    struct Layout {
        std::vector<Entry> entries;
        std::int32_t rows = 0;
        std::int64_t height = 0;
        // While rows are swapped: rows [gapStart, gapStart + gapLength) are not shown yet.
        std::int32_t gapStart = 0;
        std::int32_t gapLength = 0;

        Row rowAt(std::int32_t row, std::size_t& hint) const;
        std::size_t entryOf(std::int32_t row, std::size_t hint) const;
        std::int32_t shownRows() const { return rows - gapLength; }
    };

    Layout build(const Source& source) const;
    static bool sameIdentity(const Row& a, const Row& b);

    Source m_source;
    SharedLedgerGroups m_retired; // replaced, not freed yet
    Layout m_layout;
    mutable std::size_t m_hint = 0; // the entry last read: reads mostly go row after row
    int m_toolbarHeight = 40;
};

} // namespace vermix
