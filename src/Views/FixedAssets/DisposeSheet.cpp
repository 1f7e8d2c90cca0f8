/*
 * Lets the user enter the terms of an asset's disposal while the draft itself stays in the view
 * model. The constructor builds the widgets once and wires each edit to editDispose, which writes
 * one field of DisposeFields as text. refresh() goes the other way: it copies the draft into the
 * widgets, works out the preview line and sets the state of the confirm button. The sheet holds no
 * typed value of its own, so a change made to the draft elsewhere shows only after refresh() runs.
 */
#include "Views/FixedAssets/DisposeSheet.hpp"

#include "ViewModels/FixedAssets/FixedAssetTexts.hpp"
#include "ViewModels/FixedAssets/FixedAssetsViewModel.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Fields.hpp"
#include "Views/DesignSystem/SegmentedPicker.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/FixedAssets/FixedAssetFormRows.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

// Keeps a reference to the view model, which must outlive the sheet, and its own copy of the
// asset. The title and the net book value are read from that copy here only; refresh() does not
// update them.
DisposeSheet::DisposeSheet(FixedAssetsViewModel& vm, FixedAssetDto asset, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("dispose"))
    , m_asset(std::move(asset))
{
    setObjectName(QStringLiteral("DisposeSheet"));
    setAccessibleName(QStringLiteral("Cession"));
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    m_title = theme::makeLabel(QStringLiteral("Céder « ") + sentenceText(qstr(m_asset.name), 800) + QStringLiteral(" »"),
                               theme::font(TextStyle::Title3, QFont::Bold), theme::black(0.85));
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(theme::makeLabel(QStringLiteral("VNC actuelle : ") + fixedassettext::euros(m_asset.netBookValue),
                                       theme::font(TextStyle::Callout), theme::black(0.5)));

    m_date = new IsoDateField(QStringLiteral("Date de cession"));
    // The inner lambda holds `iso` by reference, so it has to run before editDispose returns; the
    // value and rate handlers below rely on the same.
    connect(m_date, &IsoDateField::isoTextPicked, this,
            [this](const QString& iso) { m_vm.editDispose([&](DisposeFields& f) { f.date = iso; }); });
    column->addWidget(m_date);

    const LabeledField value = labeledField(QStringLiteral("Valeur de cession HT (€)"), QStringLiteral("0.00"));
    m_value = value.edit;
    // textEdited fires for typing but not for setText, so refresh() can fill the field without
    // writing back into the draft.
    connect(m_value, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_vm.editDispose([&](DisposeFields& f) { f.value = text; }); });
    column->addWidget(value.row);

    auto* rateRow = new QHBoxLayout;
    QLabel* rateLabel = formLabel(QStringLiteral("Taux de TVA (%)"));
    rateRow->addWidget(rateLabel);
    // The first text of each pair is the value kept in the draft, with a dot ("5.5"); the second
    // is the French label with a comma ("5,5 %"). refresh() selects by the first.
    m_rates = new SegmentedPicker({{QStringLiteral("0"), QStringLiteral("0 %")},
                                   {QStringLiteral("5.5"), QStringLiteral("5,5 %")},
                                   {QStringLiteral("10"), QStringLiteral("10 %")},
                                   {QStringLiteral("20"), QStringLiteral("20 %")}},
                                  QStringLiteral("Taux de TVA (%)"));
    m_rates->setFixedWidth(260);
    connect(m_rates, &SegmentedPicker::picked, this,
            [this](const QString& rate) { m_vm.editDispose([&](DisposeFields& f) { f.vatRate = rate; }); });
    rateRow->addWidget(m_rates);
    rateRow->addStretch(1);
    column->addLayout(rateRow);

    m_preview = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
    column->addWidget(m_preview);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.5));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_vm.cancelDispose(); });
    buttons->addWidget(m_cancel);
    m_confirm = new GlassPrimaryButton(QStringLiteral("Confirmer la cession"));
    connect(m_confirm, &QPushButton::clicked, this, [this] { m_vm.confirmDispose(); });
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    // The fields are registered under their names before refresh(), whose last step is follow().
    m_focus.add({{QStringLiteral("value"), m_value},
                 {QStringLiteral("vatRate"), m_rates}});
    refresh();
}

// Runs at the end of the constructor and again whenever the draft or the running state has
// changed; it needs every widget to exist.
void DisposeSheet::refresh()
{
    const DisposeFields& f = m_vm.disposeFields();
    // The fallback day is the view model's today text, read as an ISO date, or the system date
    // when that text is empty.
    m_date->setIsoText(f.date, m_vm.todayText().isEmpty() ? QDate::currentDate() : QDate::fromString(m_vm.todayText(), Qt::ISODate));
    // setText moves the cursor to the end and drops the undo history, so it is skipped when the
    // field already shows the draft, as it does while the user types.
    if (m_value->text() != f.value)
        m_value->setText(f.value);
    m_rates->setValue(f.vatRate);
    // No preview for the current value and rate means no line at all: the label is hidden and its
    // text emptied.
    const auto preview = fixedassettext::disposePreview(f.value, f.vatRate);
    m_preview->setVisible(preview.has_value());
    m_preview->setText(preview.value_or(QString()));
    // A disposal under way disables the button, so a second click cannot start another; "Annuler"
    // is left enabled.
    m_confirm->setEnabled(!m_vm.isDisposing());
    m_confirm->setProgressVisible(m_vm.isDisposing());
    m_focus.follow();
}

} // namespace vermix
