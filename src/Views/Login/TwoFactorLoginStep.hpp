#pragma once

// The code entry that replaces the password step while a second factor is asked.

#include "Views/Login/LoginErrorLine.hpp"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace vermix {

class GlassField;
class GlassPanel;
class GlassPrimaryButton;
class LoginViewModel;

// The code entry that replaces the password step while a second factor is asked.
class TwoFactorLoginStep : public QWidget {
    Q_OBJECT

public:
    explicit TwoFactorLoginStep(LoginViewModel& vm, QWidget* parent = nullptr);

    QLineEdit* codeEdit() const { return m_code; }
    GlassField* codeField() const { return m_field; }
    GlassPrimaryButton* verifyButton() const { return m_verify; }
    QAbstractButton* backButton() const { return m_back; }
    LoginErrorLine* errorLine() const { return m_error; }
    bool isCodeFocused() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sync();
    void startVerification();

    LoginViewModel& m_vm;
    GlassField* m_field = nullptr;
    QLabel* m_symbol = nullptr;
    QLineEdit* m_code = nullptr;
    LoginErrorLine* m_error = nullptr;
    GlassPrimaryButton* m_verify = nullptr;
    QAbstractButton* m_back = nullptr;
};

} // namespace vermix
