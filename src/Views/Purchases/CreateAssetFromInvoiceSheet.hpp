#pragma once

// The sheet that turns a purchase invoice into a fixed asset: which invoice,
// the category (its defaults copied in when another is picked), whether the
// asset is depreciated and, if so, over how many months and by which method.
// Every control writes the view model; "Créer" sends, "Annuler" closes.

#include "Models/PurchaseModels.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QCoro/QCoroTask>
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class GlassPrimaryButton;
class PurchasesViewModel;

class CreateAssetFromInvoiceSheet : public QDialog {
    Q_OBJECT

public:
    CreateAssetFromInvoiceSheet(PurchasesViewModel& vm, PurchaseInvoiceDto invoice, QWidget* parent = nullptr);

    void refresh();

    QLabel* invoiceLine() const { return m_invoiceLine; }
    QComboBox* categoryPicker() const { return m_category; }
    QCheckBox* depreciableSwitch() const { return m_depreciable; }
    QLineEdit* durationEdit() const { return m_duration; }
    QPushButton* methodSegment(const QString& method) const;
    bool showsDepreciationRows() const;
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* createButton() const { return m_create; }

private:
    QCoro::Task<> create();

    PurchasesViewModel& m_vm;
    FieldFocusFollower m_focus;
    PurchaseInvoiceDto m_invoice;
    QLabel* m_invoiceLine = nullptr;
    QComboBox* m_category = nullptr;
    QCheckBox* m_depreciable = nullptr;
    QWidget* m_depreciationRows = nullptr;
    QLineEdit* m_duration = nullptr;
    QPushButton* m_linear = nullptr;
    QPushButton* m_declining = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_create = nullptr;
    int m_shownCategories = -1;
};

} // namespace vermix
