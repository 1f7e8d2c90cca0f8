/*
 * Builds the form once from a ClassifySheetData, then passes the edited values to the view model.
 * The constructor copies the record into widgets and keeps only its identity, so edits live in the
 * widgets until confirm() gathers them into a ClassifyEdits. applyClassifyEdits() runs first and
 * may refuse with a message; otherwise the sheet enters its saving state and awaits
 * confirmClassify(). The name field and the party picker follow each other, through
 * syncThirdPartyPicker() one way and the picker's activated handler the other.
 */
#include "Views/Treasury/ClassifySheet.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/ViewModelSupport.hpp"
#include "ViewModels/Treasury/PendingTransactions.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

namespace {

using theme::NamedColor;
using theme::TextStyle;

// The label is shown in the picker; the value is the item's data, matched against the record's
// partyType and sent back by confirm().
struct PartyChoice {
    const char* label;
    const char* value;
};
constexpr PartyChoice kPartyChoices[] = {{"Client", "customer"}, {"Fournisseur", "supplier"}, {"Autre", "other"}};

QLabel* caption(const QString& text)
{
    return theme::makeLabel(text, theme::font(TextStyle::Caption2), theme::black(0.55));
}

QLineEdit* plainField(const QString& hint, const QString& accessibleName, const QString& text)
{
    auto* edit = makePlainLineEdit(hint);
    edit->setAccessibleName(accessibleName);
    edit->setText(text);
    return edit;
}

// The box starts without a parent. Its layout makes the two widgets its children, and the box is
// adopted in turn when the caller adds it to a layout.
QWidget* column(QWidget* captionLabel, QWidget* control)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(captionLabel);
    layout->addWidget(control);
    return box;
}

} // namespace

// The source wins over the confidence: "global_knowledge" at 0.95 still gives the sentence about
// other companies. For other sources the bound is inclusive, so 0.8 reads as high confidence and
// 0.79 as low.
QString ClassifySheet::suggestionBannerText(double confidence, const std::optional<std::string>& source)
{
    // An absent source compares unequal here, so it needs no test of its own and falls through to
    // the confidence.
    if (source == std::optional<std::string>("global_knowledge"))
        return QStringLiteral("Suggestion basée sur d'autres entreprises utilisant Vermix (jamais rencontré ce cas vous-même) — vérifiez avant de confirmer.");
    if (confidence >= 0.8)
        return QStringLiteral("Suggestion automatique (confiance élevée) — vérifiez et modifiez si besoin avant de confirmer.");
    return QStringLiteral("Suggestion indicative (confiance faible) — merci de vérifier les champs ci-dessous.");
}

bool ClassifySheet::showsBanner(const ClassifySheetData& sheet)
{
    return sheet.suggestionConfidence && *sheet.suggestionConfidence > 0
        && (!sheet.thirdPartyName.empty() || !sheet.chargeFamily.empty());
}

ClassifySheet::ClassifySheet(TreasuryViewModel& vm, const ClassifySheetData& sheet, QWidget* parent)
    : QDialog(parent)
    , m_vm(&vm)
    , m_focus(vm, QStringLiteral("classify"))
    , m_identity(sheet.identity())
{
    setFixedWidth(460);
    const sheetframe::Column parts = sheetframe::titledColumn(*this, QStringLiteral("Classer l'opération"));
    QVBoxLayout* layout = parts.body;

    // The transaction.
    auto* card = new FilledBox(theme::black(0.04), 10);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 10, 12, 10);
    cardLayout->setSpacing(4);
    auto* description = theme::makeLabel(sentenceText(treasury::transactionDescription(sheet.transaction), 1600),
                                         theme::font(TextStyle::Body, QFont::Bold), theme::black(0.8));
    description->setWordWrap(true);
    cardLayout->addWidget(description);
    // Zero is green like a positive amount; only a negative one turns red.
    cardLayout->addWidget(theme::makeLabel(qstr(sheet.transaction.amountLabel()), theme::font(TextStyle::Body),
                                           sheet.transaction.amount >= 0 ? theme::named(NamedColor::Green)
                                                                         : theme::named(NamedColor::Red)));
    layout->addWidget(card);

    // The suggestion.
    if (showsBanner(sheet)) {
        auto* banner = new FilledBox(theme::accent(0.08), 8);
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        row->addWidget(theme::makeSymbolLabel(QStringLiteral("sparkles"), theme::accent(), 14), 0, Qt::AlignTop);
        // Created only in this branch, so bannerLabel() returns null for a sheet without a banner.
        m_banner = theme::makeLabel(suggestionBannerText(*sheet.suggestionConfidence, sheet.suggestionSource),
                                    theme::font(TextStyle::Caption), theme::black(0.6));
        m_banner->setWordWrap(true);
        row->addWidget(m_banner, 1);
        layout->addWidget(banner);
    }

    // Party type.
    auto* partyRow = new QHBoxLayout;
    partyRow->setSpacing(10);
    auto* partyCaption = theme::makeLabel(QStringLiteral("Type de tiers"), theme::font(TextStyle::Body), theme::black(0.8));
    partyRow->addWidget(partyCaption);
    m_partyType = new QComboBox;
    m_partyType->setAccessibleName(QStringLiteral("Type de tiers"));
    for (const auto& choice : kPartyChoices)
        m_partyType->addItem(QString::fromUtf8(choice.label), QString::fromUtf8(choice.value));
    // findData() gives -1 when no item carries the record's type.
    const int partyIndex = m_partyType->findData(qstr(sheet.partyType));
    if (partyIndex < 0) {
        // A type the picker does not offer stays until the user picks one.
        m_partyType->addItem(QString(), qstr(sheet.partyType));
        // The added item is the last one, index 3 after the three fixed choices. Its label is
        // blank but its data is the record's own type, so confirming without touching the picker
        // sends that type back unchanged.
        m_partyType->setCurrentIndex(m_partyType->count() - 1);
    } else {
        m_partyType->setCurrentIndex(partyIndex);
    }
    partyRow->addWidget(m_partyType, 1);
    layout->addLayout(partyRow);

    // Third party: the field and the picker edit one text.
    m_name = plainField(QString(), QStringLiteral("Nom du tiers"), qstr(sheet.thirdPartyName));
    auto* nameBlock = new QWidget;
    auto* nameLayout = new QVBoxLayout(nameBlock);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(6);
    nameLayout->addWidget(caption(QStringLiteral("Nom du tiers")));
    nameLayout->addWidget(glassFieldStyle(m_name, false));
    m_thirdParty = new QComboBox;
    m_thirdParty->setAccessibleName(QStringLiteral("Choisir un tiers existant"));
    // Its data is an empty QString, so picking this line clears the name field.
    m_thirdParty->addItem(QStringLiteral("— Choisir un tiers existant —"), QString());
    for (const auto& party : sheet.thirdParties)
        m_thirdParty->addItem(qstr(party.name.value_or("")), qstr(party.name.value_or("")));
    nameLayout->addWidget(m_thirdParty);
    layout->addWidget(nameBlock);
    // Needs the name and the full item list in place, so that the picker opens on the record's
    // party.
    syncThirdPartyPicker();
    // textEdited comes from the user's typing and not from setText(), so a name written by the
    // picker does not come back through here.
    connect(m_name, &QLineEdit::textEdited, this, [this] { syncThirdPartyPicker(); });
    // activated comes from a user's choice and not from setCurrentIndex(). With
    // currentIndexChanged, a sync that finds no match would wipe the name while it is being typed.
    connect(m_thirdParty, &QComboBox::activated, this, [this](int index) {
        m_name->setText(m_thirdParty->itemData(index).toString());
    });

    m_create = new QCheckBox(QStringLiteral("Créer ce tiers s'il n'existe pas"));
    m_create->setAccessibleName(QStringLiteral("Créer ce tiers s'il n'existe pas"));
    m_create->setChecked(sheet.createThirdParty);
    layout->addWidget(m_create);

    m_family = plainField(QStringLiteral("ex : Achats, Frais bancaires…"), QStringLiteral("Famille de charge / produit"),
                          qstr(sheet.chargeFamily));
    layout->addWidget(column(caption(QStringLiteral("Famille de charge / produit")), glassFieldStyle(m_family, false)));

    m_account = new QComboBox;
    m_account->setAccessibleName(QStringLiteral("Compte comptable"));
    m_account->addItem(QStringLiteral("— Suggestion automatique —"), QString());
    // The label joins number and description, while the data holds the number alone, which is what
    // confirm() sends.
    for (const auto& account : sheet.accounts)
        m_account->addItem(qstr(account.accountNumber.value_or("") + " - " + account.label.value_or("")),
                           qstr(account.accountNumber.value_or("")));
    const int accountIndex = m_account->findData(qstr(sheet.accountNumber));
    // An account missing from the list gives -1, raised to 0: the picker then shows the automatic
    // suggestion line.
    m_account->setCurrentIndex(std::max(0, accountIndex));
    layout->addWidget(column(caption(QStringLiteral("Compte comptable")), m_account));

    // Amounts, written with two decimals whatever the locale.
    m_gross = plainField(QString(), QStringLiteral("Montant brut"), qstr(numtext::twoDecimals(sheet.grossAmount)));
    m_fee = plainField(QString(), QStringLiteral("Frais"), qstr(numtext::twoDecimals(sheet.feeAmount)));
    auto* amounts = new QHBoxLayout;
    amounts->setSpacing(10);
    amounts->addWidget(column(caption(QStringLiteral("Montant brut")), glassFieldStyle(m_gross, false)), 1);
    amounts->addWidget(column(caption(QStringLiteral("Frais")), glassFieldStyle(m_fee, false)), 1);
    layout->addLayout(amounts);

    // Hidden until confirm() has a refusal to show. It sits in the footer, above the buttons.
    m_error = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::named(NamedColor::Red));
    m_error->setWordWrap(true);
    m_error->hide();
    parts.footer->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Annuler"));
    m_cancel->setAccessibleName(QStringLiteral("Annuler"));
    m_cancel->setFlat(true);
    theme::setTextColor(m_cancel, theme::black(0.6));
    buttons->addWidget(m_cancel);
    m_confirm = new GlassPrimaryButton(QStringLiteral("Classer"));
    m_confirm->setAccessibleName(QStringLiteral("Classer"));
    buttons->addWidget(m_confirm);
    parts.footer->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A QCoro task starts as soon as it is called and runs on when its handle is dropped, so the
    // returned task can be ignored.
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    // The follower takes the widgets themselves, so they are registered after both are created.
    // Only the two amounts are known to it.
    m_focus.add({{QStringLiteral("gross"), m_gross}, {QStringLiteral("fee"), m_fee}});
}

// The match is on the whole name. With "Boulangerie" in the list, typing "Boulang" gives -1 and
// leaves the picker without a selection; completing the word selects it.
void ClassifySheet::syncThirdPartyPicker()
{
    const int index = m_thirdParty->findData(m_name->text());
    m_thirdParty->setCurrentIndex(index);
}

// Keeps the flag and the button in step. The label is emptied while the progress indicator shows,
// and "Annuler" stays enabled, so the sheet can be dismissed during a save.
void ClassifySheet::setSaving(bool saving)
{
    m_isSaving = saving;
    m_confirm->setEnabled(!saving);
    m_confirm->setProgressVisible(saving);
    m_confirm->setText(saving ? QString() : QStringLiteral("Classer"));
}

// Reads every widget before the first suspension, so what is typed during the save does not reach
// the edits being sent.
QCoro::Task<> ClassifySheet::confirm()
{
    // The disabled button does not protect direct calls to this public method, so the flag is
    // tested as well.
    if (m_isSaving || !m_vm)
        co_return;
    // The sheet can be destroyed while the coroutine is suspended; this guard lives in the
    // coroutine's frame and turns null when that happens.
    QPointer<ClassifySheet> self(this);
    ClassifyEdits edits;
    edits.partyType = m_partyType->currentData().toString();
    edits.thirdPartyName = m_name->text();
    edits.createThirdParty = m_create->isChecked();
    edits.chargeFamily = m_family->text();
    edits.accountNumber = m_account->currentData().toString();
    edits.feeText = m_fee->text();
    edits.grossText = m_gross->text();
    // A returned value is the refusal message. Nothing has been sent and the saving state is not
    // entered, so the user can correct the field and confirm again.
    if (const auto error = m_vm->applyClassifyEdits(edits)) {
        m_error->setText(*error);
        m_error->show();
        m_focus.follow(); // to the amount at fault
        co_return;
    }
    // Clears the message of an earlier refusal before the new attempt.
    m_error->hide();
    setSaving(true);
    QPointer<TreasuryViewModel> vm = m_vm;
    co_await vm->confirmClassify();
    // No member may be touched after the await until this test has passed.
    if (!self)
        co_return;
    // The sheet is still there, so the button gets its label back and can be used again.
    setSaving(false);
}

} // namespace vermix
