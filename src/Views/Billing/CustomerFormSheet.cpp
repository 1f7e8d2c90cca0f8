/*
 * Lays out the customer form once and binds it to the customer form state held by the customers
 * view model. Each edit or click calls a setter or an action there; nothing typed is stored in the
 * sheet. refresh() is the way back: it rereads the whole form and sets texts, visibility, labels
 * and enabled states. The constructor calls it once at its end, when all widgets exist, and later
 * calls must come from outside as the view model changes.
 */
#include "Views/Billing/CustomerFormSheet.hpp"

#include "ViewModels/Billing/CustomersViewModel.hpp"
#include "Views/Billing/BusinessLinePicker.hpp"
#include "Views/Billing/SheetParts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/SheetBody.hpp"

#include <QButtonGroup>
#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vermix {

using namespace sheetparts;
using theme::TextStyle;

namespace {

// Pairs of stored value and shown label. The value becomes the combo entry's data, so a label can
// be reworded without touching what is saved.
const std::vector<std::pair<QString, QString>>& regimes()
{
    static const std::vector<std::pair<QString, QString>> table {
        {vatregime::debits, QStringLiteral("TVA sur les débits (facturation)")},
        {vatregime::encaissements, QStringLiteral("TVA sur les encaissements (paiement reçu)")},
    };
    return table;
}

// The layout has no parent yet; the caller must add it to another layout, which then owns it.
QHBoxLayout* row(int spacing = 8)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Turns a missing text into an empty string, so the card's lines can be concatenated without a
// test for each part.
QString orEmpty(const std::optional<std::string>& text)
{
    return text ? qstr(*text) : QString();
}

} // namespace

// The presence of an editing id is what separates the two modes. Being static, it gives the title
// without a sheet.
QString CustomerFormSheet::titleFor(const BillingViewModel& vm)
{
    return vm.customersVm().editingCustomerId() ? QStringLiteral("Modifier le client") : QStringLiteral("Nouveau client");
}

// The focus follower is bound to the customers view model, not to the billing one that m_vm points
// to.
CustomerFormSheet::CustomerFormSheet(BillingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_focus(vm.customersVm(), QStringLiteral("customer"))
{
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    m_title = title(titleFor(vm));
    column->addWidget(m_title);
    // The fields scroll when the screen is short; the actions stay in view.
    QVBoxLayout* const sheet = column;
    // From here column is the layout returned by SheetBody, while sheet keeps the outer one. The
    // button row at the end is added to sheet, which is what keeps it out of the scrolling part.
    column = SheetBody::addTo(*sheet);

    // "Type": company or private person.
    auto* kind = row(0);
    kind->addWidget(theme::makeLabel(QStringLiteral("Type"), theme::font(TextStyle::Body), theme::black(0.85)));
    kind->addSpacing(10);
    m_company = segment(QStringLiteral("Professionnel"), QStringLiteral("Type : Professionnel"));
    m_private = segment(QStringLiteral("Particulier"), QStringLiteral("Type : Particulier"));
    // The exclusive group keeps one of the two segments checked; refresh() relies on it when it
    // switches them.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_company);
    group->addButton(m_private);
    kind->addWidget(m_company);
    kind->addWidget(m_private);
    kind->addStretch(1);
    column->addLayout(kind);

    // Makes a field's edit callback from a pointer to a setter. With setCustomerFormIban, for
    // example, each edit calls that setter on the customers view model with the new text. The
    // lambda copies the setter and tests m_vm at call time, so an edit made after the view model
    // is gone does nothing.
    const auto write = [this](void (CustomersViewModel::*setter)(const QString&)) {
        return [this, setter](const QString& text) {
            if (m_vm)
                (m_vm->customersVm().*setter)(text);
        };
    };
    m_name = field(QStringLiteral("Raison sociale"), write(&CustomersViewModel::setCustomerFormName), this,
                   QStringLiteral("Nom du client"));
    column->addWidget(m_name);

    // The register block, for a company only.
    m_registry = new QWidget;
    // SIRET, SIREN, VAT number, message and card share one parent widget, so refresh() shows or
    // hides them with a single call.
    auto* registry = new QVBoxLayout(m_registry);
    registry->setContentsMargins(0, 0, 0, 0);
    registry->setSpacing(8);
    auto* siretRow = row();
    m_siret = field(QStringLiteral("SIRET"), write(&CustomersViewModel::setCustomerFormSiret), this);
    siretRow->addWidget(m_siret, 1);
    m_verify = plainButton(QStringLiteral("Vérifier"), theme::font(TextStyle::Caption, QFont::Bold), theme::accent());
    m_verify->setAccessibleName(QStringLiteral("Vérifier le SIRET"));
    siretRow->addWidget(m_verify);
    registry->addLayout(siretRow);
    auto* numbersRow = row();
    m_siren = field(QStringLiteral("SIREN"), write(&CustomersViewModel::setCustomerFormSiren), this);
    m_vatNumber = field(QStringLiteral("N° TVA intracommunautaire"), write(&CustomersViewModel::setCustomerFormVatNumber), this);
    numbersRow->addWidget(m_siren, 1);
    numbersRow->addWidget(m_vatNumber, 1);
    registry->addLayout(numbersRow);
    m_message = theme::makeLabel(QString(), theme::font(TextStyle::Caption2), theme::named(theme::NamedColor::Red));
    m_message->setWordWrap(true);
    registry->addWidget(m_message);

    // Built with empty labels; refresh() fills and shows it once a lookup has found a company.
    m_card = new FilledBox(theme::named(theme::NamedColor::Green, 0.08), 10);
    m_card->setAccessibleName(QStringLiteral("Entreprise trouvée"));
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(10, 10, 10, 10);
    card->setSpacing(4);
    m_cardTitle = theme::makeLabel(QString(), theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.85));
    m_cardTitle->setWordWrap(true);
    card->addWidget(m_cardTitle);
    m_cardAddress = theme::makeLabel(QString(), theme::font(TextStyle::Caption2), theme::black(0.7));
    m_cardAddress->setWordWrap(true);
    card->addWidget(m_cardAddress);
    m_cardClosed = theme::makeLabel(QStringLiteral("⚠️ Établissement déclaré cessé"), theme::font(TextStyle::Caption2),
                                    theme::named(theme::NamedColor::Orange));
    card->addWidget(m_cardClosed);
    m_useRegistry = plainButton(QStringLiteral("Utiliser ces informations"), theme::font(TextStyle::Caption, QFont::Bold),
                                theme::named(theme::NamedColor::Green));
    card->addWidget(m_useRegistry, 0, Qt::AlignLeft);
    registry->addWidget(m_card);
    column->addWidget(m_registry);

    // The business line, when the company has any.
    m_lineBlock = new QWidget;
    auto* lineBlock = new QVBoxLayout(m_lineBlock);
    lineBlock->setContentsMargins(0, 0, 0, 0);
    lineBlock->setSpacing(4);
    lineBlock->addWidget(theme::makeLabel(QStringLiteral("Activité"), theme::font(TextStyle::Caption), theme::black(0.5)));
    // The picker keeps no choice of its own: it reads the form's id through the first callback and
    // writes it through the second. Its constructor already calls the first one, so m_vm must be
    // set before this point, as the initializer list does.
    m_businessLine = new BusinessLinePicker(
        vm, [this] { return m_vm ? m_vm->customersVm().customerFormBusinessLineId() : std::nullopt; },
        [this](std::optional<std::int64_t> id) {
            if (m_vm)
                m_vm->customersVm().setCustomerFormBusinessLineId(id);
        });
    lineBlock->addWidget(m_businessLine);
    column->addWidget(m_lineBlock);

    auto* regimeRow = row();
    auto* regimeLabel = theme::makeLabel(QStringLiteral("Régime de TVA"), theme::font(TextStyle::Body), theme::black(0.85));
    regimeRow->addWidget(regimeLabel);
    m_regime = new QComboBox;
    m_regime->setAccessibleName(QStringLiteral("Régime de TVA"));
    // The regime value travels as item data: the activated handler sends it to the form and
    // refresh() searches for it.
    for (const auto& [value, label] : regimes())
        m_regime->addItem(label, value);
    regimeLabel->setBuddy(m_regime);
    regimeRow->addWidget(m_regime, 1);
    column->addLayout(regimeRow);

    m_email = field(QStringLiteral("Email"), write(&CustomersViewModel::setCustomerFormEmail), this);
    column->addWidget(m_email);
    m_phone = field(QStringLiteral("Téléphone"), write(&CustomersViewModel::setCustomerFormPhone), this);
    column->addWidget(m_phone);
    m_address = field(QStringLiteral("Adresse"), write(&CustomersViewModel::setCustomerFormAddress), this);
    column->addWidget(m_address);

    auto* ibanRow = row();
    m_iban = field(QStringLiteral("IBAN"), write(&CustomersViewModel::setCustomerFormIban), this);
    ibanRow->addWidget(m_iban, 1);
    auto* termsLabel = theme::makeLabel(QStringLiteral("Délai paiement (j) :"), theme::font(TextStyle::Body), theme::black(0.85));
    ibanRow->addWidget(termsLabel);
    m_terms = field(QStringLiteral("30"), write(&CustomersViewModel::setCustomerFormPaymentTermsDays), this,
                    QStringLiteral("Délai paiement (jours)"));
    m_terms->setFixedWidth(50);
    termsLabel->setBuddy(m_terms);
    ibanRow->addWidget(m_terms);
    column->addLayout(ibanRow);

    auto* buttons = row();
    m_cancel = sheetparts::cancelButton();
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_save = new GlassPrimaryButton(QStringLiteral("Créer le client"));
    buttons->addWidget(m_save);
    sheet->addLayout(buttons);

    // clicked comes from the user, not from setChecked(), so refresh() can move the segments
    // without writing to the form.
    connect(m_company, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->customersVm().setCustomerFormIsCompany(true);
    });
    connect(m_private, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->customersVm().setCustomerFormIsCompany(false);
    });
    connect(m_verify, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->customersVm().verifyCustomerSiret();
    });
    // Copying the register's data into the form is left to the view model; the fields show it at
    // the next refresh().
    connect(m_useRegistry, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->customersVm().applyCustomerSiretInfo();
    });
    // activated is emitted for a user's pick, so setting the index from code does not reach the
    // form.
    connect(m_regime, &QComboBox::activated, this, [this](int index) {
        if (m_vm)
            m_vm->customersVm().setCustomerFormVatRegime(m_regime->itemData(index).toString());
    });
    // The sheet does not close itself: it clears the active sheet in the view model. The form's
    // contents are not reset here.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setActiveSheet(std::nullopt);
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->customersVm().confirmSaveCustomer();
    });
    // The keys are the names under which the follower knows these two fields; the other fields are
    // not registered with it.
    m_focus.add({{QStringLiteral("name"), m_name},
                 {QStringLiteral("paymentTermsDays"), m_terms}});
    refresh();
}

void CustomerFormSheet::refresh()
{
    if (!m_vm)
        return;
    const CustomersViewModel& form = m_vm->customersVm();
    const bool editing = form.editingCustomerId().has_value();
    m_title->setText(titleFor(*m_vm));

    const bool company = form.customerFormIsCompany();
    // Going from company to private person, the first call is refused because an exclusive group
    // keeps its checked button. The second call then checks the other segment, which unchecks this
    // one.
    m_company->setChecked(company);
    m_private->setChecked(!company);
    m_name->setPlaceholderText(company ? QStringLiteral("Raison sociale") : QStringLiteral("Nom complet"));
    setIfDifferent(m_name, form.customerFormName());

    // Hidden for a private person, never cleared: switching back shows them again.
    m_registry->setVisible(company);
    setIfDifferent(m_siret, form.customerFormSiret());
    setIfDifferent(m_siren, form.customerFormSiren());
    setIfDifferent(m_vatNumber, form.customerFormVatNumber());
    const bool verifying = form.isVerifyingCustomerSiret();
    m_verify->setText(verifying ? QStringLiteral("…") : QStringLiteral("Vérifier"));
    // A lookup needs a SIRET and no other lookup running, so repeated clicks cannot start a second
    // one.
    m_verify->setEnabled(!verifying && !form.customerFormSiret().isEmpty());
    // An absent error both hides the label and empties it, so no old message comes back.
    m_message->setVisible(form.customerSiretError().has_value());
    m_message->setText(form.customerSiretError().value_or(QString()));

    const auto& result = form.customerSiretResult();
    // No lookup result and a result that found nothing both hide the card. Its labels then keep
    // their former text, unseen, until the next company is found.
    const bool found = result && result->found;
    m_card->setVisible(found);
    if (found) {
        // A missing company name is shown as a dash; the other missing parts become empty text.
        m_cardTitle->setText(sentenceText((result->companyName ? qstr(*result->companyName) : QStringLiteral("—"))
                                              + QStringLiteral(" — ") + orEmpty(result->legalForm),
                                          1200));
        m_cardAddress->setText(sentenceText(orEmpty(result->address) + QLatin1Char(' ') + orEmpty(result->postalCode)
                                                + QLatin1Char(' ') + orEmpty(result->city),
                                            1200));
        // Only an explicit false raises the warning; an unknown state leaves it hidden.
        m_cardClosed->setVisible(result->isActive == std::optional<bool>(false));
    }

    // Without business lines there is nothing to choose, so the block is hidden. The id held by
    // the form is left as it is.
    m_lineBlock->setVisible(!m_vm->businessLines().empty());
    m_businessLine->refresh();

    {
        // A regime the server sent that is neither entry selects none.
        const QSignalBlocker blocker(m_regime);
        // With the table above, debits gives index 0 and encaissements 1; any other value gives
        // -1, which leaves the combo blank.
        m_regime->setCurrentIndex(m_regime->findData(form.customerFormVatRegime()));
    }
    setIfDifferent(m_email, form.customerFormEmail());
    setIfDifferent(m_phone, form.customerFormPhone());
    setIfDifferent(m_address, form.customerFormAddress());
    setIfDifferent(m_iban, form.customerFormIban());
    setIfDifferent(m_terms, form.customerFormPaymentTermsDays());

    const bool saving = form.isSavingCustomer();
    // Saving takes precedence over the mode, so both a creation and an edit read "Enregistrement…"
    // while the request runs.
    const QString label = saving ? QStringLiteral("Enregistrement…")
                                 : (editing ? QStringLiteral("Enregistrer") : QStringLiteral("Créer le client"));
    m_save->setText(label);
    m_save->setAccessibleName(label);
    // The name is the one field the sheet asks for before saving; the rest is left to the view
    // model.
    m_save->setEnabled(!saving && !form.customerFormName().isEmpty());
    // Runs last, once the visibility and enabled state of the fields are settled.
    m_focus.follow();
}

} // namespace vermix
