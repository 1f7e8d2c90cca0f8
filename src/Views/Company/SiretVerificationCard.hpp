#pragma once

// The company-register check of the edit mode: its title and "Vérifier"
// (a small progress indicator while a check runs; never disabled), the
// orange message of a check that found nothing or failed, and the block of a
// found answer with "Utiliser ces informations".

#include <QWidget>

class QLabel;
class QPushButton;

namespace vermix {

class ActivityIndicator;
class CompanyViewModel;

class SiretVerificationCard : public QWidget {
    Q_OBJECT

public:
    explicit SiretVerificationCard(CompanyViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    QPushButton* checkButton() const { return m_check; }
    QPushButton* useButton() const { return m_use; }
    bool showsResult() const;
    QString errorText() const;
    QString resultName() const;
    QString resultAddress() const;
    bool showsCeasedWarning() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CompanyViewModel& m_vm;
    QPushButton* m_check = nullptr;
    ActivityIndicator* m_progress = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_result = nullptr;
    QLabel* m_stateIcon = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_address = nullptr;
    QLabel* m_ceased = nullptr;
    QPushButton* m_use = nullptr;
};

} // namespace vermix
