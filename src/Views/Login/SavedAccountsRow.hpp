#pragma once

// "Identifiants enregistrés": one chip per saved account (initial disc,
// address, a cross that forgets it) in a sideways strip, or a short text.
// The keyboard reaches each chip and its cross (Space chooses or forgets);
// the strip brings what has the keyboard into view whole.

#include "Views/DesignSystem/SidewaysStrip.hpp"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QMessageBox;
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

// One saved account: initial disc, address, and a cross that forgets it. A
// click anywhere else on the chip, or Space while it has the keyboard,
// chooses the account. Reached by a key (Space on the cross, Suppr), the
// forgetting asks first.
class SavedAccountChip : public QWidget {
    Q_OBJECT

public:
    SavedAccountChip(QString email, std::function<void()> onSelect, std::function<void()> onForget,
                     QWidget* parent = nullptr);

    const QString& email() const { return m_email; }
    // The first user-perceived character of the address, upper-cased ("" for an empty address).
    static QString initialOf(const QString& email);

    QAbstractButton* forgetButton() const { return m_forget; }
    // The question a key opened before forgetting, while it is up.
    QMessageBox* forgetConfirmation() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askToForget();

    QString m_email;
    std::function<void()> m_onSelect;
    std::function<void()> m_onForget;
    QAbstractButton* m_forget = nullptr;
    QPointer<QMessageBox> m_forgetConfirmation;
    bool m_pressed = false; // a left press came down on the chip itself
};

// "Identifiants enregistrés": one chip per saved account in a sideways strip,
// or a short text saying where accounts will appear.
class SavedAccountsRow : public QWidget {
    Q_OBJECT

public:
    explicit SavedAccountsRow(LoginViewModel& vm, QWidget* parent = nullptr);

    std::vector<SavedAccountChip*> chips() const;
    // The text shown when no account is saved.
    static QString emptyText();
    bool showsEmptyText() const;
    SidewaysStrip* strip() const { return m_strip; }
    // The keyboard's stops, in order: each chip, then its cross.
    std::vector<QWidget*> tabStops() const;

signals:
    // The chips were built again (their stops are new widgets).
    void chipsChanged();
    // The keyboard was on the row and no chip is left to take it.
    void keyboardLeftRow();

private:
    void sync();

    LoginViewModel& m_vm;
    QLabel* m_empty = nullptr;
    QLabel* m_notice = nullptr;
    SidewaysStrip* m_strip = nullptr;
    QWidget* m_chipBox = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    QStringList m_shown;
};

} // namespace vermix
