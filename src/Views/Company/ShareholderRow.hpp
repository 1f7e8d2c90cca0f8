#pragma once

// One shareholder as a card (initial, name, account, shares, percentage; the
// pencil and the trash for those who may edit) that turns into the inline
// edit form while the view model edits this shareholder. The removal asks
// first: the trash turns into "Confirmer" and "Annuler", and "Confirmer"
// leaves the row confirming until the row goes away.

#include "Models/AdminModels.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vermix {

class CompanyViewModel;
class GlassPrimaryButton;
class InitialDisc;
class MemberLinkPicker;

class ShareholderRow : public QWidget {
    Q_OBJECT

public:
    ShareholderRow(CompanyViewModel& vm, const ShareholderDto& shareholder, QWidget* parent = nullptr);

    void setShareholder(const ShareholderDto& shareholder);
    const ShareholderDto& shareholder() const { return m_shareholder; }
    void refresh();

    bool isConfirmingRemoval() const { return m_confirmingRemoval; }
    bool showsEditForm() const;

    // The display texts.
    static QString initialText(const std::string& name);
    static QString accountText(const std::optional<std::string>& accountNumber);
    static QString sharesText(std::int64_t sharesCount);
    static QString percentageText(double sharePercentage);

    QLabel* nameLabel() const { return m_name; }
    QLabel* accountLabel() const { return m_account; }
    QLabel* sharesLabel() const { return m_shares; }
    QLabel* percentageLabel() const { return m_percentage; }
    InitialDisc* disc() const { return m_disc; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* trashButton() const { return m_trash; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelRemovalButton() const { return m_cancelRemoval; }
    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* sharesField() const { return m_sharesField; }
    GlassPrimaryButton* saveButton() const { return m_save; }
    MemberLinkPicker* picker() const { return m_picker; }
    QWidget* pickerRow() const { return m_pickerRow; }

private:
    void setConfirming(bool confirming);

    CompanyViewModel& m_vm;
    FieldFocusFollower m_focus;
    ShareholderDto m_shareholder;
    bool m_confirmingRemoval = false;

    QWidget* m_card = nullptr;
    InitialDisc* m_disc = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_account = nullptr;
    QLabel* m_shares = nullptr;
    QLabel* m_percentage = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_trash = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancelRemoval = nullptr;

    QWidget* m_form = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLineEdit* m_sharesField = nullptr;
    GlassPrimaryButton* m_save = nullptr;
    QWidget* m_pickerRow = nullptr;
    MemberLinkPicker* m_picker = nullptr;
};

} // namespace vermix
