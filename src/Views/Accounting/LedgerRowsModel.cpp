#include "Views/Accounting/LedgerRowsModel.hpp"

#include "Views/Accounting/AccountingStyle.hpp"

#include "Models/NumberText.hpp"

#include <QFontMetrics>

#include <algorithm>
#include <map>

namespace vermix {

using namespace accountingui;

namespace {

// Lays the rows out one after the other, keeping track of the cards they sit in.
class RowBuilder {
public:
    explicit RowBuilder(std::vector<LedgerRowsModel::Row>& rows) : m_rows(rows) {}

    LedgerRowsModel::Row& add(LedgerRowsModel::Row row, int gapAbove, int height)
    {
        row.contentTop = gapAbove;
        row.height = gapAbove + height;
        row.classCard.present = true;
        row.familyFrame.present = row.family != nullptr;
        row.accountCard.present = row.kind != LedgerRowsModel::Kind::classHeader
            && row.kind != LedgerRowsModel::Kind::familyHeader;
        m_rows.push_back(row);
        return m_rows.back();
    }

    // Adds `padding` below the last row and closes the chosen card there.
    void close(LedgerRowsModel::Span LedgerRowsModel::Row::*card, int padding)
    {
        LedgerRowsModel::Row& last = m_rows.back();
        last.height += padding;
        (last.*card).bottom = std::int16_t(last.height);
    }

private:
    std::vector<LedgerRowsModel::Row>& m_rows;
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
    const auto amount = [](double value) { return value > 0 ? accountingAmount(value) : QString(); };
    return {qstr(line.line().entryDate.value_or("")), qstr(line.line().labelDisplay()), amount(line.line().debit),
            amount(line.line().credit), cents(line.balanceCents)};
}

std::vector<LedgerRowsModel::Row> LedgerRowsModel::build(const Source& source) const
{
    std::vector<Row> rows;
    if (!source.groups)
        return rows;
    const int familyHeaderHeight = QFontMetrics(styleFont(TextStyle::Caption, QFont::Bold)).height();
    RowBuilder builder(rows);
    bool firstClass = true;
    for (const LedgerClassGroup& group : *source.groups) {
        Row header;
        header.kind = Kind::classHeader;
        header.group = &group;
        header.open = source.expandedClasses.count(group.classCode) > 0;
        const int gap = firstClass ? 0 : kClassSpacing;
        firstClass = false;
        Row& classRow = builder.add(header, gap, kClassHeaderHeight + (header.open ? 1 + kClassPadding : 0));
        classRow.classCard.top = std::int16_t(gap);
        if (!header.open) {
            classRow.classCard.bottom = std::int16_t(classRow.height);
            continue;
        }
        bool firstItem = true;
        for (const LedgerFamilyGroup& family : group.families) {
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
                const int accountGap = frame ? (firstAccount ? 0 : kFamilySpacing) : (firstItem ? 0 : kClassItemSpacing);
                firstAccount = false;
                firstItem = false;
                Row& added = builder.add(accountRow, accountGap, kAccountHeaderHeight + (accountRow.open ? 1 : 0));
                added.accountCard.top = std::int16_t(accountGap);
                if (!accountRow.open) {
                    added.accountCard.bottom = std::int16_t(added.height);
                    continue;
                }
                Row columns = accountRow;
                columns.kind = Kind::columnHeader;
                columns.open = false;
                builder.add(columns, 0, kColumnHeaderHeight);
                for (std::size_t i = 0; i < account.lines.size(); ++i) {
                    Row line = columns;
                    line.kind = Kind::line;
                    line.line = std::int32_t(i);
                    line.alternate = i % 2 == 1;
                    builder.add(line, i == 0 ? 0 : kLineSpacing, kLineHeight);
                }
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
        builder.close(&Row::classCard, kClassPadding);
    }
    return rows;
}

bool LedgerRowsModel::sameIdentity(const Row& a, const Row& b)
{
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

void LedgerRowsModel::setSource(Source source)
{
    std::vector<Row> next = build(source);
    // The previous groups stay alive until the rows no longer point into them.
    const Source previous = std::exchange(m_source, std::move(source));
    const std::size_t oldCount = m_rows.size();
    const std::size_t newCount = next.size();
    std::size_t prefix = 0;
    while (prefix < oldCount && prefix < newCount && sameIdentity(m_rows[prefix], next[prefix]))
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix
           && sameIdentity(m_rows[oldCount - 1 - suffix], next[newCount - 1 - suffix]))
        ++suffix;
    // Kept rows take the new records they stand for; a changed height lays the list out again.
    bool resized = false;
    const auto keep = [&resized](Row& kept, const Row& fresh) {
        resized = resized || kept.height != fresh.height || kept.contentTop != fresh.contentTop;
        kept = fresh;
    };
    for (std::size_t i = 0; i < prefix; ++i)
        keep(m_rows[i], next[i]);
    for (std::size_t i = 0; i < suffix; ++i)
        keep(m_rows[oldCount - 1 - i], next[newCount - 1 - i]);
    if (oldCount - prefix - suffix > 0) {
        beginRemoveRows({}, int(prefix), int(oldCount - suffix - 1));
        m_rows.erase(m_rows.begin() + std::ptrdiff_t(prefix), m_rows.begin() + std::ptrdiff_t(oldCount - suffix));
        endRemoveRows();
    }
    if (newCount - prefix - suffix > 0) {
        beginInsertRows({}, int(prefix), int(newCount - suffix - 1));
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(prefix), next.begin() + std::ptrdiff_t(prefix),
                      next.begin() + std::ptrdiff_t(newCount - suffix));
        endInsertRows();
    }
    m_contentHeight = 0;
    for (const Row& row : m_rows)
        m_contentHeight += row.height;
    if (resized) {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    } else if (!m_rows.empty()) {
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    }
}

int LedgerRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LedgerRowsModel::classRow(std::int64_t classCode) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == Kind::classHeader && m_rows[i].group->classCode == classCode)
            return int(i);
    return -1;
}

int LedgerRowsModel::accountRow(const std::string& accountNumber) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == Kind::accountHeader && m_rows[i].account->accountNumber == accountNumber)
            return int(i);
    return -1;
}

int LedgerRowsModel::lineRow(std::int64_t lineId) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == Kind::line && m_rows[i].displayLine().line().lineId == lineId)
            return int(i);
    return -1;
}

int LedgerRowsModel::toolbarRow() const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == Kind::toolbar)
            return int(i);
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
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return accessibleText(row);
    case KindRole: return int(row.kind);
    case Qt::SizeHintRole: return QSize(0, row.height);
    default: return {};
    }
}

} // namespace vermix
