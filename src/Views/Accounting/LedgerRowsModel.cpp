/*
 * Turns the grouped ledger into a flat layout of entries and tells the list view which rows
 * changed. setSource() has build() lay out the new source through RowBuilder, matches old and new
 * rows from both ends, then swaps the layout, announcing removals before insertions. Reads such as
 * data(), rowTop() and rowAtHeight() find the stored entry and work out a row inside a run by
 * arithmetic. Rows hold plain pointers into the groups of m_source, so the groups a new source
 * replaces are parked in m_retired until releaseRetired() or the next replacement.
 */
#include "Views/Accounting/LedgerRowsModel.hpp"

#include "Views/Accounting/AccountingStyle.hpp"

#include "Models/NumberText.hpp"

#include <QFontMetrics>

#include <algorithm>
#include <map>

namespace vermix {

using namespace accountingui;

namespace {

using Row = LedgerRowsModel::Row;

// A line's place in its account: no gap above the first one.
void placeLine(Row& row, std::int32_t line)
{
    row.line = line;
    row.alternate = line % 2 == 1;
    row.contentTop = line == 0 ? 0 : LedgerRowsModel::kLineSpacing;
    row.height = row.contentTop + LedgerRowsModel::kLineHeight;
}

// Lays the rows out one after the other, keeping track of the cards they sit in.
template <typename Entry>
class RowBuilder {
public:
    // Entry is private to the model, so build() hands it in as the template argument. The vector
    // is held by reference and must outlive the builder.
    explicit RowBuilder(std::vector<Entry>& entries) : m_entries(entries) {}

    // The returned reference points into the vector and holds only until the next row is added;
    // build() uses it at once to set a card's top.
    Row& add(Row row, int gapAbove, int height)
    {
        row.contentTop = gapAbove;
        row.height = gapAbove + height;
        present(row);
        m_entries.push_back(Entry {row, m_rows, 1, m_height});
        m_rows += 1;
        m_height += row.height;
        return m_entries.back().row;
    }

    // The lines [first, first + count) of an open account, from the row of
    // its column titles; the run's rows are made by placeLine().
    void addLines(Row columns, std::int32_t first, std::int32_t count)
    {
        // build() passes the number of lines minus one: -1 for an account without lines, 0 for a
        // single line. Neither stores a run.
        if (count <= 0)
            return;
        Row row = columns;
        row.kind = LedgerRowsModel::Kind::line;
        placeLine(row, first);
        present(row);
        m_entries.push_back(Entry {row, m_rows, count, m_height});
        m_rows += count;
        m_height += std::int64_t(count) * LedgerRowsModel::kLineHeight
            + std::int64_t(first == 0 ? count - 1 : count) * LedgerRowsModel::kLineSpacing;
    }

    // Adds `padding` below the last row (always a stored one) and closes the chosen card there.
    void close(LedgerRowsModel::Span Row::*card, int padding)
    {
        // Cards close from the inside out, each adding its padding below the previous edge: a last
        // line of height 30 grows to 40 for the account card, 52 for the family frame and 68 for
        // the class card. Growing only the last entry leaves the tops already stored correct.
        Row& last = m_entries.back().row;
        last.height += padding;
        m_height += padding;
        (last.*card).bottom = std::int16_t(last.height);
    }

    std::int32_t rows() const { return m_rows; }
    std::int64_t height() const { return m_height; }

private:
    static void present(Row& row)
    {
        // These flags say which cards the row lies in, whether or not an edge falls inside it. A
        // set family pointer means a frame, so build() leaves it null for families without a
        // label.
        row.classCard.present = true;
        row.familyFrame.present = row.family != nullptr;
        row.accountCard.present = row.kind != LedgerRowsModel::Kind::classHeader
            && row.kind != LedgerRowsModel::Kind::familyHeader;
    }

    std::vector<Entry>& m_entries;
    std::int32_t m_rows = 0;
    std::int64_t m_height = 0;
};

QString cents(std::int64_t value)
{
    return accountingCents(value);
}

} // namespace

LedgerRowsModel::LedgerRowsModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

QString LedgerRowsModel::accountCountText(std::size_t count)
{
    // French keeps the singular for 0 and 1: "0 compte", "1 compte", "2 comptes".
    return qstr(numtext::integer(std::int64_t(count))) + QStringLiteral(" compte") + (count > 1 ? QStringLiteral("s") : QString());
}

QString LedgerRowsModel::classIcon(std::int64_t classCode)
{
    static const std::map<std::int64_t, QString> icons {
        {1, QStringLiteral("building.columns")}, {2, QStringLiteral("house")},
        {3, QStringLiteral("shippingbox")},      {4, QStringLiteral("person.2")},
        {5, QStringLiteral("banknote")},         {6, QStringLiteral("arrow.down.circle")},
        {7, QStringLiteral("arrow.up.circle")},  {8, QStringLiteral("archivebox")},
    };
    // Codes outside 1 to 8 fall back to the plain circle.
    const auto it = icons.find(classCode);
    return it == icons.end() ? QStringLiteral("circle") : it->second;
}

QStringList LedgerRowsModel::accountTotalTexts(const LedgerAccountGroup& account)
{
    return {QStringLiteral("D ") + cents(account.debitCents), QStringLiteral("C ") + cents(account.creditCents),
            QStringLiteral("Solde ") + cents(account.endingCents)};
}

QString LedgerRowsModel::familyTotalsText(const LedgerFamilyGroup& family)
{
    return QStringLiteral("D ") + cents(family.debitCents) + QStringLiteral(" · C ") + cents(family.creditCents);
}

QStringList LedgerRowsModel::lineCellTexts(const LedgerDisplayLine& line)
{
    // A zero or negative amount leaves its cell empty, and accessibleText() relies on that to
    // leave the debit or credit out.
    const auto amount = [](double value) { return value > 0 ? accountingAmount(value) : QString(); };
    return {qstr(line.line().entryDate.value_or("")), qstr(line.line().labelDisplay()), amount(line.line().debit),
            amount(line.line().credit), cents(line.balanceCents)};
}

// Goes down only into open classes, so an account marked as expanded in a closed class gives no
// row. A card's top is set on the row that starts it; its bottom is set by close(), or directly
// when the card is closed and fits in one row.
LedgerRowsModel::Layout LedgerRowsModel::build(const Source& source) const
{
    Layout layout;
    if (!source.groups)
        return layout;
    const int familyHeaderHeight = QFontMetrics(styleFont(TextStyle::Caption, QFont::Bold)).height();
    RowBuilder<Entry> builder(layout.entries);
    bool firstClass = true;
    for (const LedgerClassGroup& group : *source.groups) {
        Row header;
        header.kind = Kind::classHeader;
        header.group = &group;
        header.open = source.expandedClasses.count(group.classCode) > 0;
        const int gap = firstClass ? 0 : kClassSpacing;
        firstClass = false;
        // An open header also covers the space before the first item: 61 + 1 + 16 = 78 below the
        // gap, against 61 when closed.
        Row& classRow = builder.add(header, gap, kClassHeaderHeight + (header.open ? 1 + kClassPadding : 0));
        classRow.classCard.top = std::int16_t(gap);
        if (!header.open) {
            classRow.classCard.bottom = std::int16_t(classRow.height);
            continue;
        }
        bool firstItem = true;
        for (const LedgerFamilyGroup& family : group.families) {
            // A family without a label gets neither header nor frame; its accounts stand directly
            // in the class card.
            const LedgerFamilyGroup* frame = family.label ? &family : nullptr;
            bool firstAccount = true;
            if (frame) {
                Row familyRow;
                familyRow.kind = Kind::familyHeader;
                familyRow.group = &group;
                familyRow.family = frame;
                const int familyGap = firstItem ? 0 : kClassItemSpacing;
                Row& added = builder.add(familyRow, familyGap, kFamilyPadding + familyHeaderHeight + kFamilySpacing);
                added.familyFrame.top = std::int16_t(familyGap);
                firstItem = false;
            }
            for (const LedgerAccountGroup& account : family.accounts) {
                Row accountRow;
                accountRow.kind = Kind::accountHeader;
                accountRow.group = &group;
                accountRow.family = frame;
                accountRow.account = &account;
                accountRow.open = source.expandedAccounts.count(account.accountNumber) > 0;
                // firstAccount restarts with each family, while firstItem runs through the whole
                // class. The second account of a framed family has 10 above it; an unframed
                // account after that family has 14.
                const int accountGap = frame ? (firstAccount ? 0 : kFamilySpacing) : (firstItem ? 0 : kClassItemSpacing);
                firstAccount = false;
                firstItem = false;
                Row& added = builder.add(accountRow, accountGap, kAccountHeaderHeight + (accountRow.open ? 1 : 0));
                added.accountCard.top = std::int16_t(accountGap);
                if (!accountRow.open) {
                    added.accountCard.bottom = std::int16_t(added.height);
                    continue;
                }
                // Copied from the local row, not the stored one: the account card's top belongs to
                // the header row alone, and the rows below it must keep kOutside.
                Row columns = accountRow;
                columns.kind = Kind::columnHeader;
                columns.open = false;
                builder.add(columns, 0, kColumnHeaderHeight);
                // Every line but the last is one run; the last is stored, as the cards close on it.
                const auto count = std::int32_t(account.lines.size());
                builder.addLines(columns, 0, count - 1);
                if (count > 0) {
                    Row last = columns;
                    last.kind = Kind::line;
                    placeLine(last, count - 1);
                    builder.add(last, last.contentTop, kLineHeight);
                }
                // The toolbar becomes the account's last row, so the account card closes on it
                // instead of on the last line. With a toolbar height of 40 its content starts at 8
                // and the row is 48 high before the padding.
                if (source.selectionAccount == account.accountNumber && !source.selectedLines.empty()) {
                    Row toolbar = columns;
                    toolbar.kind = Kind::toolbar;
                    builder.add(toolbar, kLineSpacing + kToolbarTopInset, m_toolbarHeight);
                }
                builder.close(&Row::accountCard, kAccountBottomPadding);
            }
            if (frame)
                builder.close(&Row::familyFrame, kFamilyPadding);
        }
        // close() acts on whichever row came last: an open class without families closes on its
        // own header, as an open account without lines closes on its column titles.
        builder.close(&Row::classCard, kClassPadding);
    }
    layout.rows = builder.rows();
    layout.height = builder.height();
    return layout;
}

bool LedgerRowsModel::sameIdentity(const Row& a, const Row& b)
{
    // Codes and ids are compared, not pointers, since the two rows may point into different
    // grouped ledgers. Equal kinds come first because they decide which pointers are set.
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Kind::classHeader: return a.group->classCode == b.group->classCode;
    case Kind::familyHeader: return a.group->classCode == b.group->classCode && a.family->key == b.family->key;
    case Kind::accountHeader:
    case Kind::columnHeader:
    case Kind::toolbar: return a.account->accountNumber == b.account->accountNumber;
    case Kind::line:
        return a.account->accountNumber == b.account->accountNumber && a.displayLine().line().lineId == b.displayLine().line().lineId;
    }
    return false;
}

// The entry of a row of the layout (gap included), trying `hint` and the one after it first.
std::size_t LedgerRowsModel::Layout::entryOf(std::int32_t row, std::size_t hint) const
{
    // `row` counts the rows of the gap too and must exist in the layout. The hint is only a guess,
    // so it is checked against the size.
    const auto covers = [&](std::size_t e) { return e < entries.size() && row >= entries[e].first && row < entries[e].first + entries[e].count; };
    if (covers(hint))
        return hint;
    // The next entry first: rows are mostly read in order.
    if (covers(hint + 1))
        return hint + 1;
    // Finds the first entry that starts after the row; the one before it covers the row. The first
    // entry starts at row 0, so there is one.
    const auto it = std::upper_bound(entries.begin(), entries.end(), row,
                                     [](std::int32_t r, const Entry& e) { return r < e.first; });
    return std::size_t(it - entries.begin()) - 1;
}

LedgerRowsModel::Row LedgerRowsModel::Layout::rowAt(std::int32_t row, std::size_t& hint) const
{
    // With gapStart 4 and gapLength 3, shown row 5 is layout row 8, while shown row 3 stays 3.
    if (row >= gapStart)
        row += gapLength;
    hint = entryOf(row, hint);
    const Entry& entry = entries[hint];
    if (entry.count == 1)
        return entry.row;
    // Only the place of the line changes within a run; the pointers and the outside card edges are
    // shared by its lines.
    Row made = entry.row;
    placeLine(made, entry.row.line + (row - entry.first));
    return made;
}

LedgerRowsModel::Row LedgerRowsModel::rowAt(int row) const
{
    // Even this const read moves m_hint, so the model must not be read from several threads at
    // once.
    return m_layout.rowAt(row, m_hint);
}

// In a run, the first row is as tall as stored; each one after it is a line
// with the spacing above it.
std::int64_t LedgerRowsModel::rowTop(int row) const
{
    if (row < 0 || row >= m_layout.shownRows())
        return 0;
    std::int32_t at = row >= m_layout.gapStart ? row + m_layout.gapLength : row;
    m_hint = m_layout.entryOf(at, m_hint);
    const Entry& entry = m_layout.entries[m_hint];
    const std::int32_t k = at - entry.first;
    if (k == 0)
        return entry.top;
    return entry.top + entry.row.height + std::int64_t(k - 1) * (kLineSpacing + kLineHeight);
}

int LedgerRowsModel::rowAtHeight(std::int64_t y) const
{
    const auto& entries = m_layout.entries;
    if (y < 0 || y >= m_layout.height || entries.empty())
        return -1;
    const auto it = std::upper_bound(entries.begin(), entries.end(), y, [](std::int64_t v, const Entry& e) { return v < e.top; });
    const Entry& entry = *(it - 1);
    std::int32_t at = entry.first;
    if (entry.count > 1 && y >= entry.top + entry.row.height) {
        const std::int64_t k = 1 + (y - entry.top - entry.row.height) / (kLineSpacing + kLineHeight);
        at += std::int32_t(std::min<std::int64_t>(k, entry.count - 1));
    }
    // Rows not shown yet (while rows are swapped) are not found.
    if (at >= m_layout.gapStart + m_layout.gapLength)
        return at - m_layout.gapLength;
    return at < m_layout.gapStart ? at : -1;
}

void LedgerRowsModel::setSource(Source source)
{
    // Built before anything is announced, as the matching below needs the old layout and the new
    // one side by side.
    Layout next = build(source);
    const std::int32_t oldCount = m_layout.rows;
    const std::int32_t newCount = next.rows;
    // Rows that stay: the same class, family, account or line at the same
    // distance from the top or from the bottom. A changed height among them
    // lays the list out again.
    bool resized = false;
    std::size_t oldHint = 0;
    std::size_t newHint = 0;
    const auto same = [&](std::int32_t oldRow, std::int32_t newRow) {
        const Row before = m_layout.rowAt(oldRow, oldHint);
        const Row after = next.rowAt(newRow, newHint);
        if (!sameIdentity(before, after))
            return false;
        // Only matched rows get this far, so the heights of removed or inserted rows never set the
        // flag.
        resized = resized || before.height != after.height || before.contentTop != after.contentTop;
        return true;
    };
    std::int32_t prefix = 0;
    // Opening the account at row 5 of 10, with 3 lines, adds 4 rows: the prefix is 6, the suffix
    // 4, and rows 6 to 9 are inserted. The header itself grows from 39 to 40, which sets
    // `resized`.
    while (prefix < oldCount && prefix < newCount && same(prefix, prefix))
        ++prefix;
    std::int32_t suffix = 0;
    // The bounds subtract the prefix so that no row is matched from both ends.
    while (suffix < oldCount - prefix && suffix < newCount - prefix && same(oldCount - 1 - suffix, newCount - 1 - suffix))
        ++suffix;
    // The previous groups stay alive until the rows no longer point into them.
    Source previous = std::exchange(m_source, std::move(source));
    // Kept rows take the new records they stand for; the new middle rows stay
    // out of sight until they are announced.
    next.gapStart = prefix;
    next.gapLength = newCount - prefix - suffix;
    if (oldCount - prefix - suffix > 0) {
        beginRemoveRows({}, prefix, oldCount - suffix - 1);
        // The swap must fall between the begin and end calls: shownRows() then drops to prefix +
        // suffix, the count the view expects after the removal.
        m_layout = std::move(next);
        m_hint = 0;
        endRemoveRows();
    } else {
        // With nothing to remove, prefix + suffix equals the old count, so the row count does not
        // change here.
        m_layout = std::move(next);
        m_hint = 0;
    }
    if (m_layout.gapLength > 0) {
        beginInsertRows({}, prefix, prefix + m_layout.gapLength - 1);
        // Closing the gap between the begin and end calls brings the new rows into the count just
        // as they are announced.
        m_layout.gapLength = 0;
        endInsertRows();
    }
    // The inserted rows are new to the view; only the kept ones changed.
    if (resized) {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    } else {
        // Kept rows are all reported, since their amounts, open state or selection may differ
        // under the same identity.
        if (prefix > 0)
            emit dataChanged(index(0), index(prefix - 1));
        if (suffix > 0)
            emit dataChanged(index(m_layout.rows - suffix), index(m_layout.rows - 1));
    }
    // Freed once the list has painted the new rows and settled (releaseRetired());
    // one replaced before that is freed now.
    m_retired = std::move(previous.groups);
}

void LedgerRowsModel::releaseRetired()
{
    m_retired.reset();
}

int LedgerRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_layout.shownRows());
}

int LedgerRowsModel::classRow(std::int64_t classCode) const
{
    for (const Entry& e : m_layout.entries)
        if (e.row.kind == Kind::classHeader && e.row.group->classCode == classCode)
            return e.first;
    return -1;
}

int LedgerRowsModel::accountRow(const std::string& accountNumber) const
{
    // Accounts of a closed class have no entry, so they give -1.
    for (const Entry& e : m_layout.entries)
        if (e.row.kind == Kind::accountHeader && e.row.account->accountNumber == accountNumber)
            return e.first;
    return -1;
}

int LedgerRowsModel::lineRow(std::int64_t lineId) const
{
    for (const Entry& e : m_layout.entries)
        if (e.row.kind == Kind::line)
            for (std::int32_t i = 0; i < e.count; ++i)
                if (e.row.account->lines[std::size_t(e.row.line + i)].line().lineId == lineId)
                    return e.first + i;
    return -1;
}

int LedgerRowsModel::toolbarRow() const
{
    for (const Entry& e : m_layout.entries)
        if (e.row.kind == Kind::toolbar)
            return e.first;
    return -1;
}

QString LedgerRowsModel::accessibleText(const Row& row) const
{
    const QString state = row.open ? QStringLiteral("ouvert") : QStringLiteral("fermé");
    switch (row.kind) {
    case Kind::classHeader:
        return qstr(row.group->label()) + QStringLiteral(" — ") + accountCountText(row.group->accountCount())
            + QStringLiteral(", débit ") + cents(row.group->debitCents) + QStringLiteral(", crédit ")
            + cents(row.group->creditCents) + QStringLiteral(", ") + state;
    case Kind::familyHeader:
        return qstr(row.family->label.value_or("")) + QStringLiteral(" (")
            + qstr(numtext::integer(std::int64_t(row.family->accounts.size()))) + QStringLiteral(") — ")
            + familyTotalsText(*row.family);
    case Kind::accountHeader:
        return QStringLiteral("Compte ") + qstr(row.account->displayName()) + QStringLiteral(" — ")
            + accountTotalTexts(*row.account).join(QStringLiteral(", ")) + QStringLiteral(", ") + state;
    case Kind::columnHeader: return QStringLiteral("Date, Libellé, Débit, Crédit, Solde");
    case Kind::toolbar: return QStringLiteral("Lettrage de la sélection");
    case Kind::line: {
        const LedgerDisplayLine& line = row.displayLine();
        const QStringList cells = lineCellTexts(line);
        QString text = cells[0] + QStringLiteral(", ") + cells[1];
        if (!cells[2].isEmpty())
            text += QStringLiteral(", débit ") + cells[2];
        if (!cells[3].isEmpty())
            text += QStringLiteral(", crédit ") + cells[3];
        text += QStringLiteral(", solde ") + cells[4];
        // Lettering wins over selection: a lettered line is never read out as selected.
        if (line.isLettered())
            text += QStringLiteral(", lettrée ") + qstr(line.line().letterCode.value_or(""));
        else if (m_source.selectedLines.count(line.line().lineId))
            text += QStringLiteral(", sélectionnée");
        return text;
    }
    }
    return {};
}

QVariant LedgerRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return accessibleText(row);
    case KindRole: return int(row.kind);
    // Only the height means something here; the width is left at 0.
    case Qt::SizeHintRole: return QSize(0, row.height);
    default: return {};
    }
}

} // namespace vermix
