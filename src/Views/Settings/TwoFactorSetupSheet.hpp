#pragma once

// Turning the second factor on: the code step (QR code of the provisioning
// URI, the secret for manual entry, the six-digit code) then, once the server
// accepted the code, the backup codes, shown this once. A thin view over
// SecurityViewModel: it keeps, logs and copies nothing.

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vermix {

class GlassPrimaryButton;
class CoalescedRefresh;
class QRCodeView;
class SecurityViewModel;

class TwoFactorSetupSheet : public QDialog {
    Q_OBJECT

public:
    explicit TwoFactorSetupSheet(SecurityViewModel& vm, QWidget* parent = nullptr);
    ~TwoFactorSetupSheet() override;

    void refresh();

    bool showsBackupCodes() const;
    QRCodeView* qrCode() const { return m_qr; }
    QLabel* secretLine() const { return m_secret; }
    QLineEdit* codeField() const { return m_code; }
    QLabel* errorLine() const { return m_error; }
    QPushButton* confirmButton() const;
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* finishButton() const { return m_finish; }
    QLabel* codesBox() const { return m_codes; }

protected:
    void reject() override;

private:
    SecurityViewModel& m_vm;
    QWidget* m_codeStep = nullptr;
    QWidget* m_codesStep = nullptr;
    QRCodeView* m_qr = nullptr;
    QLabel* m_secret = nullptr;
    QLineEdit* m_code = nullptr;
    QLabel* m_error = nullptr;
    GlassPrimaryButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_codes = nullptr;
    QPushButton* m_finish = nullptr;
    std::unique_ptr<CoalescedRefresh> m_coalesced;
};

} // namespace vermix
