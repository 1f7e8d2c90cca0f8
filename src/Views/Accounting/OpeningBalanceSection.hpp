#pragma once

// The opening-balance import: its explanation, the import button and the
// outcome of the last import.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace vermix {

// The opening-balance import and the outcome of the last one.
class OpeningBalanceSection : public QWidget {
    Q_OBJECT

public:
    explicit OpeningBalanceSection(AccountingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    GlassPrimaryButton* importButton() const { return m_import; }
    // The result line ("212 compte(s) importé(s) — écriture #57"), empty when hidden.
    QString resultText() const;
    // The difference text ("Écart : -12.50"), empty when hidden.
    QString differenceText() const;

private:
    QPointer<AccountingViewModel> m_vm;
    QWidget* m_resultRow = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_difference = nullptr;
    GlassPrimaryButton* m_import = nullptr;
};

} // namespace vermix
