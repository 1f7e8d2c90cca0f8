#pragma once

// The company's fiscal years (name, period, status, "Balance reprise") and the
// form that creates one.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QDateEdit>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vermix {

// The fiscal years of the company and the creation form.
class FiscalYearsSection : public QWidget {
    Q_OBJECT

public:
    explicit FiscalYearsSection(AccountingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    QPushButton* newYearButton() const { return m_newYear; }
    QLineEdit* nameField() const { return m_name; }
    QDateEdit* startPicker() const { return m_start; }
    QDateEdit* endPicker() const { return m_end; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* createButton() const { return m_create; }
    bool showsForm() const;
    // The rows' texts, for tests: name, period, status, "Balance reprise" shown.
    struct RowTexts {
        QString name;
        QString period;
        QString status;
        bool openingBalanceDone = false;
    };
    std::vector<RowTexts> rowTexts() const { return m_rowTexts; }

private:
    void rebuildRows();

    QPointer<AccountingViewModel> m_vm;
    QPushButton* m_newYear = nullptr;
    QWidget* m_form = nullptr;
    QLineEdit* m_name = nullptr;
    QDateEdit* m_start = nullptr;
    QDateEdit* m_end = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_create = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<RowTexts> m_rowTexts;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
