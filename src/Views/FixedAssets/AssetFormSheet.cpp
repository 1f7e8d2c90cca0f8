/*
 * Builds the asset form once and then keeps it in step with the view model's form in both
 * directions. The constructor creates the rows, wires their handlers and registers five text
 * fields with the focus follower; refresh then copies values, visibility and saving state into the
 * widgets. User input goes the other way, through editForm or chooseFormCategory. Apart from the
 * constructor's call nothing here calls refresh, so a changed form shows once the sheet's user
 * calls it. m_refreshing keeps the switches from echoing refresh's own writes back into the form.
 */
#include "Views/FixedAssets/AssetFormSheet.hpp"

#include "ViewModels/FixedAssets/FixedAssetTexts.hpp"
#include "ViewModels/FixedAssets/FixedAssetsViewModel.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/SegmentedPicker.hpp"
#include "Views/DesignSystem/SheetBody.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/FixedAssets/FixedAssetFormRows.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

namespace {

// The box is returned without a parent; adding it to an installed layout hands it to that layout's
// widget, which then owns it.
QCheckBox* formSwitch(const QString& text)
{
    auto* box = new QCheckBox(text);
    box->setFont(theme::font(TextStyle::Callout));
    theme::setTextColor(box, theme::black(0.7));
    box->setAccessibleName(text);
    return box;
}

// Wrapping lets a long sentence grow downwards inside the sheet's fixed width instead of asking
// for a wider row.
QLabel* helpLine(const QString& text)
{
    QLabel* label = theme::makeLabel(text, theme::font(TextStyle::Caption2), theme::black(0.4));
    label->setWordWrap(true);
    return label;
}

// Parses the view model's ISO text, so "2024-03-05" becomes 5 March 2024. Empty or malformed text
// gives an invalid QDate, which refresh passes on to the date fields as it is.
QDate todayOf(const FixedAssetsViewModel& vm)
{
    return QDate::fromString(vm.todayText(), Qt::ISODate);
}

} // namespace

AssetFormSheet::AssetFormSheet(FixedAssetsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("asset"))
{
    setObjectName(QStringLiteral("AssetFormSheet"));
    setAccessibleName(QStringLiteral("Immobilisation"));
    setFixedWidth(560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // Title and subtitle start empty because their wording depends on the form's mode, which
    // refresh works out.
    m_title = theme::makeLabel(QString(), theme::font(TextStyle::Title3, QFont::Bold), theme::black(0.85));
    column->addWidget(m_title);
    m_subtitle = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);

    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 4, 8, 4);
    rowColumn->setSpacing(14);
    // textEdited fires on typing but not on setText, so refresh can fill these fields without a
    // guard. apply is captured by value because the connection outlives this constructor.
    const auto edit = [this](QLineEdit* e, auto apply) {
        connect(e, &QLineEdit::textEdited, this, [this, apply](const QString& text) {
            m_vm.editForm([&](AssetFormFields& f) { apply(f, text); });
        });
    };

    // 1. Name.
    LabeledField name = labeledField(QStringLiteral("Nom"), QStringLiteral("MacBook Pro 16\""));
    m_name = name.edit;
    edit(m_name, [](AssetFormFields& f, const QString& t) { f.name = t; });
    rowColumn->addWidget(name.row);

    // 2. Category.
    auto* categoryRow = new QHBoxLayout;
    QLabel* categoryLabel = formLabel(QStringLiteral("Catégorie"));
    categoryRow->addWidget(categoryLabel);
    m_category = new QComboBox;
    m_category->setAccessibleName(QStringLiteral("Catégorie"));
    m_category->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    categoryLabel->setBuddy(m_category);
    categoryRow->addWidget(m_category);
    categoryRow->addStretch(1);
    // activated comes from the user's choice and not from setCurrentIndex, so refresh does not
    // trigger it. It also fires when the current entry is picked again; the key comparison then
    // keeps chooseFormCategory from running for an unchanged category.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const QString key = m_category->itemData(index).toString();
        if (key != m_vm.form().category)
            m_vm.chooseFormCategory(key);
    });
    rowColumn->addLayout(categoryRow);

    // 3. In progress.
    m_inProgress = formSwitch(QStringLiteral("Immobilisation en cours (non encore mise en service)"));
    // toggled fires for setChecked as well as for a click, so without the m_refreshing check
    // refresh would edit the form while reading it. The other two switches follow the same rule.
    connect(m_inProgress, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_vm.editForm([&](AssetFormFields& f) { f.isInProgress = on; });
    });
    rowColumn->addWidget(m_inProgress);
    m_inProgressHelp = helpLine(QStringLiteral(
        "La valeur sera comptabilisée sur un compte « en cours » (231/232) jusqu'à ce que vous cliquiez sur « Mettre en "
        "service », qui transférera la valeur vers le compte définitif et démarrera l'amortissement."));
    rowColumn->addWidget(m_inProgressHelp);

    // 4. Depreciable.
    m_depreciable = formSwitch(QStringLiteral("Amortissable"));
    connect(m_depreciable, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_vm.editForm([&](AssetFormFields& f) { f.isDepreciable = on; });
    });
    rowColumn->addWidget(m_depreciable);
    m_depreciableHelp = helpLine(QStringLiteral(
        "Ex. : terrain, marque, fonds commercial, dépôt de garantie, titre de participation — la valeur reste inscrite au "
        "bilan sans dotation annuelle."));
    rowColumn->addWidget(m_depreciableHelp);

    // 5–7. Supplier and dates.
    LabeledField supplier = labeledField(QStringLiteral("Fournisseur (optionnel)"), QStringLiteral("Apple Store"));
    m_supplier = supplier.edit;
    edit(m_supplier, [](AssetFormFields& f, const QString& t) { f.supplierName = t; });
    rowColumn->addWidget(supplier.row);
    m_acquisitionDate = new IsoDateField(QStringLiteral("Date d'acquisition"));
    // The picked ISO text goes into the form, and refresh hands it back through setIsoText. Unlike
    // the switches, the date and method handlers do not look at m_refreshing.
    connect(m_acquisitionDate, &IsoDateField::isoTextPicked, this,
            [this](const QString& iso) { m_vm.editForm([&](AssetFormFields& f) { f.acquisitionDate = iso; }); });
    rowColumn->addWidget(m_acquisitionDate);
    m_serviceDate = new IsoDateField(QStringLiteral("Date de mise en service"));
    connect(m_serviceDate, &IsoDateField::isoTextPicked, this,
            [this](const QString& iso) { m_vm.editForm([&](AssetFormFields& f) { f.putInServiceDate = iso; }); });
    rowColumn->addWidget(m_serviceDate);

    // 8–9. Values.
    LabeledField value = labeledField(QStringLiteral("Valeur d'acquisition HT (€)"), QStringLiteral("2500.00"));
    m_value = value.edit;
    // Amounts and the duration are kept as typed text. Nothing in this sheet parses them, so
    // half-typed input such as "25." goes to the form unchanged.
    edit(m_value, [](AssetFormFields& f, const QString& t) { f.acquisitionValueHt = t; });
    rowColumn->addWidget(value.row);
    LabeledField residual = labeledField(QStringLiteral("Valeur résiduelle (€)"), QStringLiteral("0.00"));
    m_residual = residual.edit;
    edit(m_residual, [](AssetFormFields& f, const QString& t) { f.residualValue = t; });
    rowColumn->addWidget(residual.row);

    // 10. Duration with its years hint.
    m_durationRow = new QWidget;
    auto* durationColumn = new QVBoxLayout(m_durationRow);
    durationColumn->setContentsMargins(0, 0, 0, 0);
    durationColumn->setSpacing(4);
    LabeledField duration = labeledField(QStringLiteral("Durée d'amortissement (mois)"), QStringLiteral("60"));
    m_duration = duration.edit;
    edit(m_duration, [](AssetFormFields& f, const QString& t) { f.durationMonths = t; });
    durationColumn->addWidget(duration.row);
    m_yearsHint = theme::makeLabel(QString(), theme::font(TextStyle::Caption2), theme::black(0.4));
    m_yearsHint->setContentsMargins(174, 0, 0, 0);
    durationColumn->addWidget(m_yearsHint);
    rowColumn->addWidget(m_durationRow);

    // 11. Method.
    m_methodRow = new QWidget;
    auto* methodRow = new QHBoxLayout(m_methodRow);
    methodRow->setContentsMargins(0, 0, 0, 0);
    methodRow->addWidget(formLabel(QStringLiteral("Méthode")));
    m_method = new SegmentedPicker({{QStringLiteral("linear"), QStringLiteral("Linéaire")},
                                    {QStringLiteral("declining"), QStringLiteral("Dégressif")}},
                                   QStringLiteral("Méthode"));
    m_method->setFixedWidth(220);
    connect(m_method, &SegmentedPicker::picked, this,
            [this](const QString& key) { m_vm.editForm([&](AssetFormFields& f) { f.method = key; }); });
    methodRow->addWidget(m_method);
    methodRow->addStretch(1);
    rowColumn->addWidget(m_methodRow);

    // 12. Notes.
    LabeledField notes = labeledField(QStringLiteral("Notes"), QStringLiteral("Facultatif"));
    m_notes = notes.edit;
    edit(m_notes, [](AssetFormFields& f, const QString& t) { f.notes = t; });
    rowColumn->addWidget(notes.row);

    // 13. Takeover switch under a separator.
    m_openingRow = new QWidget;
    auto* openingColumn = new QVBoxLayout(m_openingRow);
    openingColumn->setContentsMargins(0, 4, 0, 0);
    openingColumn->setSpacing(8);
    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setStyleSheet(QStringLiteral("color: rgba(0,0,0,30);"));
    openingColumn->addWidget(separator);
    m_hasOpening = formSwitch(QStringLiteral("Immobilisation déjà partiellement amortie (reprise d'un autre logiciel)"));
    connect(m_hasOpening, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_vm.editForm([&](AssetFormFields& f) { f.hasOpening = on; });
    });
    openingColumn->addWidget(m_hasOpening);
    rowColumn->addWidget(m_openingRow);

    // 14. Takeover box.
    auto* takeoverBody = new QWidget;
    auto* takeoverColumn = new QVBoxLayout(takeoverBody);
    takeoverColumn->setContentsMargins(14, 14, 14, 14);
    takeoverColumn->setSpacing(12);
    QLabel* takeoverHelp = theme::makeLabel(QStringLiteral(
        "L'échéancier repartira de ce point : le solde restant à amortir sera réparti sur la durée restante, sans "
        "reconstituer l'historique de l'ancien logiciel."), theme::font(TextStyle::Caption), theme::black(0.5));
    takeoverHelp->setWordWrap(true);
    takeoverColumn->addWidget(takeoverHelp);
    m_openingDate = new IsoDateField(QStringLiteral("Date de la reprise"));
    connect(m_openingDate, &IsoDateField::isoTextPicked, this,
            [this](const QString& iso) { m_vm.editForm([&](AssetFormFields& f) { f.openingDate = iso; }); });
    takeoverColumn->addWidget(m_openingDate);
    LabeledField opening = labeledField(QStringLiteral("Amortissements déjà pratiqués (€)"), QStringLiteral("800.00"));
    m_openingAmount = opening.edit;
    edit(m_openingAmount, [](AssetFormFields& f, const QString& t) { f.openingAmount = t; });
    takeoverColumn->addWidget(opening.row);
    m_takeover = new FilledBox(theme::named(theme::NamedColor::Orange, 0.06), 12);
    auto* takeoverLayout = new QVBoxLayout(m_takeover);
    takeoverLayout->setContentsMargins(0, 0, 0, 0);
    takeoverLayout->addWidget(takeoverBody);
    rowColumn->addWidget(m_takeover);
    // The stretch takes up spare height, so the visible rows stay together at the top when others
    // are hidden.
    rowColumn->addStretch(1);

    // As tall as the rows, at most 460 pixels of them, less in a short window.
    m_scroll = new SheetBody(460);
    m_scroll->setContent(rows);
    // Only the body has a stretch factor: extra height goes to it, while the title and the buttons
    // keep theirs.
    column->addWidget(m_scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.5));
    // The sheet does not close itself; both buttons only tell the view model, which decides what
    // follows.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_vm.closeSheet(); });
    buttons->addWidget(m_cancel);
    m_save = new GlassPrimaryButton;
    connect(m_save, &QPushButton::clicked, this, [this] { m_vm.saveAsset(); });
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    // The keys are the names of the AssetFormFields members that these edits write. Supplier and
    // notes are not registered; another field the follower should know needs its entry here.
    m_focus.add({{QStringLiteral("name"), m_name},
                 {QStringLiteral("acquisitionValueHt"), m_value},
                 {QStringLiteral("residualValue"), m_residual},
                 {QStringLiteral("durationMonths"), m_duration},
                 {QStringLiteral("openingAmount"), m_openingAmount}});
    // This comes last because refresh uses nearly every widget made above and must not run while
    // one of them is still null.
    refresh();
}

// Writes the whole form into the widgets, so it can be repeated whenever the form has changed.
// There is no return between setting and clearing m_refreshing; one added there would leave the
// switches ignoring clicks.
void AssetFormSheet::refresh()
{
    m_refreshing = true;
    const AssetFormFields& f = m_vm.form();
    // Two optional ids give the mode. For the title, editing wins over component, while the
    // subtitle looks at the parent alone: a form with both ids reads "Modifier l'immobilisation"
    // with the parent's name beneath.
    const bool editing = f.editingAssetId.has_value();
    const bool component = f.parentAssetId.has_value();
    m_title->setText(editing ? QStringLiteral("Modifier l'immobilisation")
                             : component ? QStringLiteral("Nouveau composant") : QStringLiteral("Nouvelle immobilisation"));
    m_subtitle->setVisible(component);
    m_subtitle->setText(QStringLiteral("Composant de « ") + f.parentAssetName
                        + QStringLiteral(" » — amorti séparément, mais affiché comme sous-élément."));

    // setText moves the cursor to the end, so equal text is left alone. Otherwise a digit typed in
    // the middle of 2500.00, followed by a refresh, would throw the cursor behind the last zero.
    const auto setText = [](QLineEdit* e, const QString& t) {
        if (e->text() != t)
            e->setText(t);
    };
    setText(m_name, f.name);
    setText(m_supplier, f.supplierName);
    setText(m_value, f.acquisitionValueHt);
    setText(m_residual, f.residualValue);
    setText(m_duration, f.durationMonths);
    setText(m_notes, f.notes);
    setText(m_openingAmount, f.openingAmount);

    // The picker lists the categories; an unknown key selects nothing.
    if (m_category->count() != int(m_vm.categories().size())) {
        // A differing count triggers the refill, as on the first call, when the picker is still
        // empty. The key travels as item data, so the form does not depend on an entry's label or
        // position.
        m_category->clear();
        for (const auto& c : m_vm.categories())
            m_category->addItem(qstr(c.label), qstr(c.key));
    }
    m_category->setCurrentIndex(m_category->findData(f.category));

    const QDate today = todayOf(m_vm);
    m_acquisitionDate->setIsoText(f.acquisitionDate, today);
    m_serviceDate->setIsoText(f.putInServiceDate, today);
    m_openingDate->setIsoText(f.openingDate, today);

    // The choice is offered for a new asset without a parent. In the other modes the switch is
    // hidden, yet its state still follows the form.
    m_inProgress->setVisible(!editing && !component);
    m_inProgress->setChecked(f.isInProgress);
    m_inProgressHelp->setVisible(!editing && !component && f.isInProgress);
    m_depreciable->setChecked(f.isDepreciable);
    // While the asset is in progress this switch still shows the form's value but cannot be
    // clicked; it is enabled again by the first refresh after isInProgress turns false.
    m_depreciable->setEnabled(!f.isInProgress);
    m_depreciableHelp->setVisible(!f.isDepreciable);

    m_durationRow->setVisible(f.isDepreciable);
    // The hint is optional: without one the label is hidden, and value_or empties it rather than
    // reading a missing value.
    const auto hint = fixedassettext::yearsHint(f.durationMonths);
    m_yearsHint->setVisible(hint.has_value());
    m_yearsHint->setText(hint.value_or(QString()));
    m_methodRow->setVisible(f.isDepreciable);
    m_method->setValue(f.method);
    m_openingRow->setVisible(f.isDepreciable);
    m_hasOpening->setChecked(f.hasOpening);
    // Both flags are needed: with hasOpening true and isDepreciable false, the box stays hidden
    // together with the switch that opens it.
    m_takeover->setVisible(f.isDepreciable && f.hasOpening);

    m_save->setText(editing ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter"));
    // Disabled during a save, so a second click cannot call saveAsset again before the first one
    // is done.
    m_save->setEnabled(!m_vm.isSaving());
    m_save->setProgressVisible(m_vm.isSaving());

    m_refreshing = false;
    // The follower is told last, when texts, visibility and enabled states are final and
    // m_refreshing is cleared again.
    m_focus.follow();
}

} // namespace vermix
