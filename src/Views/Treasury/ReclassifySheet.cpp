/*
 * Lets the user change how a booked entry is assigned, working on a copy of the values held by the
 * widgets. The constructor fills the widgets from the sheet data, selects the starting choices and
 * only then connects the signals. The party type decides through syncFields which block is
 * visible, and the name field and the third-party list keep each other in step. On confirmation
 * the widgets are read into one set of edits, handed to the view model, and the save is awaited
 * while the button is blocked.
 */
#include "Views/Treasury/ReclassifySheet.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Treasury/BookedEntryRows.hpp"
#include "ViewModels/ViewModelSupport.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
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

using theme::TextStyle;

// The label is shown to the user; the value is stored as the item's data, compared in syncFields
// and sent as the party type.
struct PartyChoice {
    const char* label;
    const char* value;
};
constexpr PartyChoice kPartyChoices[] = {{"Client", "customer"}, {"Fournisseur", "supplier"}, {"Autre", "other"}};

QLabel* caption(const QString& text)
{
    return theme::makeLabel(text, theme::font(TextStyle::Caption2), theme::black(0.55));
}

QVBoxLayout* stack(QWidget* box)
{
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    return layout;
}

// Selects the item carrying `value`; a value no item carries leaves none selected.
void selectValue(QComboBox* picker, const QString& value)
{
    picker->setCurrentIndex(picker->findData(value));
}

} // namespace

// An entry without a date still gets its number, with nothing after the separator.
QString ReclassifySheet::entryLine(const AccountingEntryDto& entry)
{
    return QStringLiteral("Écriture #") + qstr(numtext::integer(entry.entryNo)) + QStringLiteral(" · ")
        + qstr(entry.entryDate.value_or(""));
}

// The sheet data is read only during construction, so later changes to it do not reach the open
// dialog. The identity is kept to tell which record the dialog belongs to.
ReclassifySheet::ReclassifySheet(BookedEntriesViewModel& vm, const ReclassifySheetData& sheet, QWidget* parent)
    : QDialog(parent)
    , m_vm(&vm)
    , m_identity(sheet.identity())
{
    setFixedWidth(440);
    const sheetframe::Column column = sheetframe::titledColumn(*this, QStringLiteral("Modifier l'affectation"));
    QVBoxLayout* layout = column.body;

    auto* card = new FilledBox(theme::black(0.04), 10);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 10, 12, 10);
    cardLayout->setSpacing(4);
    auto* description = theme::makeLabel(sentenceText(treasury::entryDescription(sheet.entry), 1600), theme::font(TextStyle::Body, QFont::Bold),
                                         theme::black(0.8));
    description->setWordWrap(true);
    cardLayout->addWidget(description);
    cardLayout->addWidget(theme::makeLabel(entryLine(sheet.entry), theme::font(TextStyle::Caption2), theme::black(0.5)));
    layout->addWidget(card);

    auto* partyRow = new QHBoxLayout;
    partyRow->setSpacing(10);
    partyRow->addWidget(theme::makeLabel(QStringLiteral("Type de tiers"), theme::font(TextStyle::Body), theme::black(0.8)));
    m_partyType = new QComboBox;
    m_partyType->setAccessibleName(QStringLiteral("Type de tiers"));
    for (const auto& choice : kPartyChoices)
        m_partyType->addItem(QString::fromUtf8(choice.label), QString::fromUtf8(choice.value));
    // Runs before currentIndexChanged is connected, so the first choice of blocks comes from the
    // explicit syncFields call at the end of the constructor.
    selectValue(m_partyType, qstr(sheet.partyType));
    partyRow->addWidget(m_partyType, 1);
    layout->addLayout(partyRow);

    // "Autre": the account.
    m_accountBlock = new QWidget;
    auto* accountLayout = stack(m_accountBlock);
    accountLayout->addWidget(caption(QStringLiteral("Compte comptable")));
    m_account = new QComboBox;
    m_account->setAccessibleName(QStringLiteral("Compte comptable"));
    // This entry carries no account number, so picking it clears the number that will be sent.
    m_account->addItem(QStringLiteral("— Choisir un compte —"), QString());
    for (const auto& account : sheet.accounts)
        m_account->addItem(qstr(account.accountNumber.value_or("") + " - " + account.label.value_or("")),
                           qstr(account.accountNumber.value_or("")));
    accountLayout->addWidget(m_account);
    layout->addWidget(m_accountBlock);
    // A number the list does not hold shows no choice and is sent unchanged.
    QString typedAccount = qstr(sheet.accountNumber);

    // A client or a supplier: the third party.
    m_partyBlock = new QWidget;
    auto* partyLayout = stack(m_partyBlock);
    partyLayout->addWidget(caption(QStringLiteral("Nom du tiers")));
    m_name = makePlainLineEdit();
    m_name->setAccessibleName(QStringLiteral("Nom du tiers"));
    m_name->setText(qstr(sheet.thirdPartyName));
    partyLayout->addWidget(glassFieldStyle(m_name, false));
    m_thirdParty = new QComboBox;
    m_thirdParty->setAccessibleName(QStringLiteral("Choisir un tiers existant"));
    m_thirdParty->addItem(QStringLiteral("— Choisir un tiers existant —"), QString());
    // The name serves as both text and data, because the lookup and the value sent work by name.
    // If two parties share a name, the lookup selects the first.
    for (const auto& party : sheet.thirdParties)
        m_thirdParty->addItem(qstr(party.name.value_or("")), qstr(party.name.value_or("")));
    partyLayout->addWidget(m_thirdParty);
    m_create = new QCheckBox(QStringLiteral("Créer ce tiers s'il n'existe pas"));
    m_create->setAccessibleName(QStringLiteral("Créer ce tiers s'il n'existe pas"));
    m_create->setChecked(sheet.createThirdParty);
    partyLayout->addWidget(m_create);
    layout->addWidget(m_partyBlock);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Annuler"));
    m_cancel->setAccessibleName(QStringLiteral("Annuler"));
    m_cancel->setFlat(true);
    theme::setTextColor(m_cancel, theme::black(0.6));
    buttons->addWidget(m_cancel);
    m_confirm = new GlassPrimaryButton(QStringLiteral("Enregistrer"));
    m_confirm->setAccessibleName(QStringLiteral("Enregistrer"));
    buttons->addWidget(m_confirm);
    column.footer->addLayout(buttons);

    selectValue(m_account, typedAccount);
    // The number to send lives in this property and not in the current index, since an index of -1
    // has no data to read. With "471" missing from the list, the picker is blank but confirm still
    // reads "471".
    m_account->setProperty("typedAccount", typedAccount);
    m_thirdParty->setCurrentIndex(m_thirdParty->findData(m_name->text()));
    // The activated signal comes only from a user's choice, so selecting an item from code leaves
    // the stored number alone.
    connect(m_account, &QComboBox::activated, this, [this](int index) {
        m_account->setProperty("typedAccount", m_account->itemData(index).toString());
    });
    // Typing a name that matches an entry exactly, including case, selects it; otherwise the list
    // goes blank. Neither textEdited nor activated is emitted for changes made in code, so this
    // connection and the next cannot trigger each other.
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_thirdParty->setCurrentIndex(m_thirdParty->findData(m_name->text())); });
    connect(m_thirdParty, &QComboBox::activated, this, [this](int index) { m_name->setText(m_thirdParty->itemData(index).toString()); });
    // Unlike activated, this signal also fires when code changes the index, so the visible block
    // follows the type in both cases.
    connect(m_partyType, &QComboBox::currentIndexChanged, this, [this] { syncFields(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    syncFields();
}

// Anything but "other" shows the third-party block, including a picker with no selection.
void ReclassifySheet::syncFields()
{
    const bool other = m_partyType->currentData().toString() == QStringLiteral("other");
    m_accountBlock->setVisible(other);
    m_partyBlock->setVisible(!other);
}

// The flag stops a second confirm and the disabled button a second click. The caption is emptied
// while progress is shown, but the accessible name set in the constructor remains.
void ReclassifySheet::setSaving(bool saving)
{
    m_isSaving = saving;
    m_confirm->setEnabled(!saving);
    m_confirm->setProgressVisible(saving);
    m_confirm->setText(saving ? QString() : QStringLiteral("Enregistrer"));
}

QCoro::Task<> ReclassifySheet::confirm()
{
    if (m_isSaving || !m_vm)
        co_return;
    // The dialog can be destroyed while the save is awaited, so this guard is held in the
    // coroutine and checked before any member is used again.
    QPointer<ReclassifySheet> self(this);
    ReclassifyEdits edits;
    edits.partyType = m_partyType->currentData().toString();
    edits.thirdPartyName = m_name->text();
    edits.createThirdParty = m_create->isChecked();
    edits.accountNumber = m_account->property("typedAccount").toString();
    // confirmReclassify takes no arguments, so the edits have to be in the view model before it is
    // called.
    m_vm->applyReclassifyEdits(edits);
    setSaving(true);
    QPointer<BookedEntriesViewModel> vm = m_vm;
    co_await vm->confirmReclassify();
    // Reaching past this point means the dialog still exists, and the button is freed for another
    // try.
    if (!self)
        co_return;
    setSaving(false);
}

} // namespace vermix
