#pragma once

// The disposal of an asset, drawn in the window: the disposal date, the
// price before tax and the VAT rate (four choices), a live line with the
// tax-inclusive price and its VAT, "Annuler" and "Confirmer la cession".

#include "Models/FixedAssetModels.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class FixedAssetsViewModel;
class GlassPrimaryButton;
class IsoDateField;
class SegmentedPicker;

class DisposeSheet : public QWidget {
    Q_OBJECT

public:
    DisposeSheet(FixedAssetsViewModel& vm, FixedAssetDto asset, QWidget* parent = nullptr);

    void refresh();

    QLabel* titleLabel() const { return m_title; }
    IsoDateField* dateField() const { return m_date; }
    QLineEdit* valueEdit() const { return m_value; }
    SegmentedPicker* ratePicker() const { return m_rates; }
    QLabel* previewLabel() const { return m_preview; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* confirmButton() const { return m_confirm; }

private:
    FixedAssetsViewModel& m_vm;
    FieldFocusFollower m_focus;
    FixedAssetDto m_asset;
    QLabel* m_title = nullptr;
    IsoDateField* m_date = nullptr;
    QLineEdit* m_value = nullptr;
    SegmentedPicker* m_rates = nullptr;
    QLabel* m_preview = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_confirm = nullptr;
};

} // namespace vermix
