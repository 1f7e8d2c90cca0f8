/*
 * Turns the text of an accounting export into debit and credit totals per account, in cents, or
 * into a refusal with a French message. The header row decides the separator and where the four
 * needed columns are; each later row is then checked and added to its account. The first bad row
 * refuses the whole file, so no partial totals come back.
 */
#include "support/FakeServerBalanceFile.hpp"

#include "Models/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace vermix::testing {

namespace {

// Empty fields are kept, so positions match the header: "a;;b" gives three fields. Dropping the
// carriage return lets the last column's name match in files with Windows line ends.
std::vector<std::string> splitFields(const std::string& row, char separator)
{
    std::vector<std::string> out;
    std::string field;
    for (const char c : row) {
        if (c == separator) {
            out.push_back(field);
            field.clear();
        } else if (c != '\r' && c != '"') {
            field += c;
        }
    }
    out.push_back(field);
    return out;
}

// Reads "1 234,50" as 123450 cents. An empty field is zero, while unreadable text gives nothing.
std::optional<std::int64_t> parseAmount(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '.');
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (text.empty())
        return 0;
    const auto value = numtext::parseNumber(text);
    if (!value)
        return std::nullopt;
    // Rounds rather than truncates: 1.15 times 100 is slightly below 115 in floating point.
    return std::llround(*value * 100.0);
}

BalanceFile refused(std::string reason)
{
    BalanceFile file;
    file.refusal = std::move(reason);
    return file;
}

} // namespace

BalanceFile readBalanceFile(const std::string& content)
{
    std::vector<std::string> rows;
    {
        std::istringstream in(content);
        std::string row;
        while (std::getline(in, row))
            if (!row.empty() && row != "\r")
                rows.push_back(row);
    }
    const char* const refusal
        = "Fichier non reconnu : importez un FEC ou un CSV avec les colonnes CompteNum, CompteLib, Debit, Credit.";
    if (rows.empty())
        return refused(refusal);
    std::string header = rows.front();
    // A UTF-8 byte order mark would otherwise stick to the first column's name and keep it from
    // matching.
    if (header.rfind("\xEF\xBB\xBF", 0) == 0)
        header.erase(0, 3);
    char separator = 0;
    // The order settles ties: a header holding both ";" and "," is split at ";".
    for (const char candidate : {'\t', '|', ';', ','})
        if (header.find(candidate) != std::string::npos) {
            separator = candidate;
            break;
        }
    if (separator == 0)
        return refused(refusal);
    const auto columns = splitFields(header, separator);
    const auto column = [&](const char* name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name)
                return i;
        return std::nullopt;
    };
    const auto num = column("CompteNum");
    const auto lib = column("CompteLib");
    const auto debitColumn = column("Debit");
    const auto creditColumn = column("Credit");
    if (!num || !lib || !debitColumn || !creditColumn)
        return refused(refusal);

    BalanceFile file;
    auto& accounts = file.accounts;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto fields = splitFields(rows[r], separator);
        // Guarantees that the column positions found in the header are in range; extra fields are
        // tolerated.
        if (fields.size() < columns.size())
            return refused("Ligne " + std::to_string(r + 1) + " incomplète.");
        const auto debit = parseAmount(fields[*debitColumn]);
        const auto credit = parseAmount(fields[*creditColumn]);
        if (!debit || !credit)
            return refused("Montant illisible ligne " + std::to_string(r + 1) + ".");
        if (fields[*num].empty())
            return refused("Numéro de compte manquant ligne " + std::to_string(r + 1) + ".");
        // Creates the account at zero on first sight. Repeated rows add up, 100 then 250 cents
        // giving 350, and the last label wins.
        auto& account = accounts[fields[*num]];
        account.label = fields[*lib];
        account.debit += *debit;
        account.credit += *credit;
    }
    if (accounts.empty())
        return refused("Le fichier ne contient aucun solde à reprendre.");
    return file;
}

} // namespace vermix::testing
