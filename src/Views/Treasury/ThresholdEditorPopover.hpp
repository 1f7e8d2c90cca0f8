#pragma once

// The low-balance threshold editor, a popover under the balance hero's
// threshold button: the amount field, "Supprimer" (when the account has a
// threshold) and "Enregistrer". An empty field removes the threshold; a text
// that is not a number is refused under the field and the popover stays open
// with it; otherwise the popover closes at once and the view model reports.
// Only the buttons send: Return in the field does nothing.

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class GlassPrimaryButton;
class TreasuryViewModel;

class ThresholdEditorPopover : public QFrame {
    Q_OBJECT

public:
    ThresholdEditorPopover(TreasuryViewModel& vm, const QString& thresholdText, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* removeButton() const { return m_remove; }
    GlassPrimaryButton* saveButton() const { return m_save; }

    void save();
    void remove();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<TreasuryViewModel> m_vm;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_remove = nullptr;
    GlassPrimaryButton* m_save = nullptr;
};

} // namespace vermix
