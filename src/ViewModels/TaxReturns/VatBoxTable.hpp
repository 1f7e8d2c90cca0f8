#pragma once

// The boxes of the VAT return in screen order: code, French label, the field
// of the record, the rate of a rate line and whether an edit recomputes the
// totals. The form draws its rows from this table and the view model applies
// edits through it, so the two never disagree on a box.

#include "Models/VatBoxes.hpp"
#include "ViewModels/TaxReturns/VatArithmetic.hpp"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace vermix {

using VatBoxField = double TvaBoxesDto::*;

enum class VatBoxGroup {
    taxed,             // frame A, taxed operations
    taxedExtra,        // frame A, taxed, folded boxes
    nonTaxed,          // frame A, non-taxed operations
    nonTaxedExtra,     // frame A, non-taxed, folded boxes
    rates,             // frame B, rate lines
    petroleumImports,  // frame B, folded rate lines
    specialOperations, // frame B, grid of 15, 5B, 17, 18
    grossTotal,        // box 16
    deductible,        // grid of 19 to 2E
    deductibleTotal,   // box 23
    totalsLeft,        // 25, 26, AA, 27
    totalsRight,       // 28, 29, AB, 32
};

enum class VatRowKind { amount, rate, figure };

// How a figure row is drawn.
enum class VatFigureLook {
    boldBlack,       // 16, 23
    plain,           // 25, 28
    greenWhenCredit, // 27: bold green above 0, plain otherwise
    redWhenPayable,  // 32: always bold, red above 0
};

struct VatBoxRow {
    int number = 0; // 1..60, screen order
    VatBoxGroup group = VatBoxGroup::taxed;
    const char* code = "";
    const char* label = ""; // UTF-8
    VatRowKind kind = VatRowKind::amount;
    VatBoxField field = nullptr; // the amount, or the base of a rate line
    VatBoxField taxField = nullptr; // the tax of a rate line
    std::optional<vat::RateTenThousandths> rate; // rate lines with a fixed rate
    bool recomputes = false; // an edit of the amount (or of a rate line) recomputes the totals
    VatFigureLook figureLook = VatFigureLook::plain;

    QString labelText() const { return QString::fromUtf8(label); }
};

std::span<const VatBoxRow> vatBoxTable();

// The rows of one group, in screen order.
std::vector<const VatBoxRow*> vatBoxRows(VatBoxGroup group);

// The row whose code is `code` ("08", "9B", "AA"…), or none.
const VatBoxRow* vatBoxRow(const QString& code);

// The key of one amount of a row: its code, with ":tax" for a rate line's tax.
QString vatBoxKey(const VatBoxRow& row, bool tax);

} // namespace vermix
