#pragma once

// Turning the second factor off with the account password. Closing the sheet
// by any route forgets the typed password.

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class ActivityIndicator;
class CoalescedRefresh;
class SecurityViewModel;

class TwoFactorDisableSheet : public QDialog {
    Q_OBJECT

public:
    explicit TwoFactorDisableSheet(SecurityViewModel& vm, QWidget* parent = nullptr);
    ~TwoFactorDisableSheet() override;

    void refresh();
    QLineEdit* passwordField() const { return m_password; }
    QLabel* errorLine() const { return m_error; }
    QPushButton* disableButton() const { return m_disable; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void reject() override;

private:
    SecurityViewModel& m_vm;
    QLineEdit* m_password = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_disable = nullptr;
    ActivityIndicator* m_spinner = nullptr;
    std::unique_ptr<CoalescedRefresh> m_coalesced;
};

} // namespace vermix
