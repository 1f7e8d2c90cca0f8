/*
 * Shows one shareholder either as a display card or as an inline form, and passes the user's
 * actions on to the view model. Both faces are built once in the constructor; refresh() then
 * decides which one is shown and fills it from the view model and the row's own copy of the
 * record. The open removal question is state of the row itself, not of the view model. The owner
 * has to call setShareholder() or refresh() after a change, since the row connects to no signal of
 * the view model here.
 */
#include "Views/Company/ShareholderRow.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Company/CompanyViewModel.hpp"
#include "ViewModels/ShellViewModel.hpp"
#include "Views/Company/InitialDisc.hpp"
#include "Views/Company/MemberLinkPicker.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

QString ShareholderRow::initialText(const std::string& name)
{
    return ShellViewModel::initialsFor(qstr(name));
}

QString ShareholderRow::accountText(const std::optional<std::string>& accountNumber)
{
    // A missing number gives "Compte —", so the line under the name is never blank.
    return QStringLiteral("Compte ") + (accountNumber ? qstr(*accountNumber) : QStringLiteral("—"));
}

QString ShareholderRow::sharesText(std::int64_t sharesCount)
{
    // The plural starts above one, as in French: 0 and 1 take "part", 2 takes "parts".
    return qstr(numtext::integer(sharesCount)) + (sharesCount > 1 ? QStringLiteral(" parts") : QStringLiteral(" part"));
}

QString ShareholderRow::percentageText(double sharePercentage)
{
    // The figure is already a percentage and is not multiplied by 100: 25.0 means a quarter of the
    // shares, 0.25 a quarter of one percent.
    return qstr(numtext::twoDecimals(sharePercentage)) + QStringLiteral(" %");
}

ShareholderRow::ShareholderRow(CompanyViewModel& vm, const ShareholderDto& shareholder, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("editShareholder"))
    , m_shareholder(shareholder)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new GlassPanel(GlassPanelModifier {14, 14});
    outer->addWidget(panel);
    auto* column = panel->contentLayout();
    column->setSpacing(10);

    // The display card.
    m_card = new QWidget;
    auto* card = new QHBoxLayout(m_card);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(14);
    m_disc = new InitialDisc(38, theme::font(TextStyle::Footnote, QFont::Bold), 0.75);
    card->addWidget(m_disc);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = theme::makeLabel(QString(), theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.85));
    m_account = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
    names->addWidget(m_name);
    names->addWidget(m_account);
    // The stretch gives the spare width to the names, which keeps the figures and the buttons at
    // the right edge.
    card->addLayout(names, 1);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    m_shares = theme::makeLabel(QString(), theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.8));
    m_percentage = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
    m_shares->setAlignment(Qt::AlignRight);
    m_percentage->setAlignment(Qt::AlignRight);
    figures->addWidget(m_shares, 0, Qt::AlignRight);
    figures->addWidget(m_percentage, 0, Qt::AlignRight);
    card->addLayout(figures);
    m_edit = symbolButton(QStringLiteral("pencil"), theme::black(0.35), 14, QString());
    m_trash = symbolButton(QStringLiteral("trash"), theme::black(0.35), 14, QString());
    m_confirm = plainButton(QStringLiteral("Confirmer"), theme::font(TextStyle::Caption, QFont::Bold), theme::named(NamedColor::Red));
    m_cancelRemoval = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Caption), theme::black(0.4));
    // The casts give the braced list a single element type; pointers to two different button
    // classes would not let it be deduced.
    for (QWidget* w : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_trash), static_cast<QWidget*>(m_confirm),
                       static_cast<QWidget*>(m_cancelRemoval)})
        card->addWidget(w);
    column->addWidget(m_card);
    // The handlers read m_shareholder at the moment of the click, so after setShareholder() they
    // act on the newest copy. The texts built from shareholder.id below are fixed at construction,
    // which holds because the section keeps each row for one id.
    connect(m_edit, &QToolButton::clicked, this, [this] { m_vm.startEditShareholder(m_shareholder); });
    connect(m_trash, &QToolButton::clicked, this, [this] { setConfirming(true); });
    // The inline form takes the card's place, its « Enregistrer » where the pencil was;
    // the trash gives way to « Confirmer » and « Annuler », « Annuler » where it was.
    doubleclicks::changesItsSpot(*m_edit, QStringLiteral("modifier l'associé ") + QString::number(shareholder.id));
    doubleclicks::changesItsSpot(*m_trash, QStringLiteral("demander le retrait de l'associé ") + QString::number(shareholder.id));
    // The click changes nothing in the row itself. The row goes when a refresh of the section no
    // longer finds its id in the list.
    connect(m_confirm, &QPushButton::clicked, this, [this] { (void)m_vm.deleteShareholder(m_shareholder); });
    // The next card slides up into this one's place, its pencil at the end of "Confirmer".
    doubleclicks::changesItsSpot(*m_confirm, QStringLiteral("retirer l'associé ") + QString::number(shareholder.id));
    connect(m_cancelRemoval, &QPushButton::clicked, this, [this] { setConfirming(false); });

    // The inline edit form.
    m_form = new QWidget;
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    m_nameField = makePlainLineEdit(QStringLiteral("Nom"));
    m_nameField->setAccessibleName(QStringLiteral("Nom de l'associé"));
    fields->addWidget(glassFieldStyle(m_nameField, false), 1);
    m_sharesField = makePlainLineEdit(QStringLiteral("Parts"));
    m_sharesField->setAccessibleName(QStringLiteral("Nombre de parts"));
    QWidget* sharesFrame = glassFieldStyle(m_sharesField, false);
    sharesFrame->setFixedWidth(100);
    fields->addWidget(sharesFrame);
    QPushButton* cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.5));
    cancel->setAccessibleName(QStringLiteral("Annuler la modification de l'associé"));
    fields->addWidget(cancel);
    m_save = new GlassPrimaryButton(QStringLiteral("Enregistrer"));
    m_save->setAccessibleName(QStringLiteral("Enregistrer l'associé"));
    fields->addWidget(m_save);
    form->addLayout(fields);
    m_pickerRow = new QWidget;
    auto* pickerLayout = new QHBoxLayout(m_pickerRow);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(8);
    QLabel* pickerLabel = theme::makeLabel(QStringLiteral("Lié au compte"), theme::font(TextStyle::Callout), theme::black(0.7));
    pickerLayout->addWidget(pickerLabel);
    m_picker = new MemberLinkPicker;
    m_picker->setMaximumWidth(300);
    m_picker->setAccessibleName(QStringLiteral("Lié au compte"));
    pickerLabel->setBuddy(m_picker);
    pickerLayout->addWidget(m_picker, 1);
    pickerLayout->addStretch(0);
    form->addWidget(m_pickerRow);
    column->addWidget(m_form);
    focus::setSavedBy(*m_form, *m_save);

    // textEdited fires for typing but not for setText(), so the values that refresh() writes into
    // the fields do not come back to the view model as edits.
    connect(m_nameField, &QLineEdit::textEdited, this, [this](const QString& t) { m_vm.setEditShareholderName(t); });
    connect(m_sharesField, &QLineEdit::textEdited, this, [this](const QString& t) { m_vm.setEditShareholderShares(t); });
    connect(m_picker, &MemberLinkPicker::picked, this, [this](std::optional<std::int64_t> id) { m_vm.setEditShareholderLinkedUserId(id); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_vm.cancelEditShareholder(); });
    connect(m_save, &QPushButton::clicked, this, [this] { (void)m_vm.saveEditShareholder(); });
    // Saved, the form gives way to the card, whose pencil and trash stand where "Enregistrer" was.
    doubleclicks::changesItsSpot(*m_save, QStringLiteral("enregistrer l'associé ") + QString::number(shareholder.id));
    m_focus.add({{QStringLiteral("name"), m_nameField},
                 {QStringLiteral("shares"), m_sharesField}});
    // This comes last because refresh() uses the widgets made above without null checks. It also
    // fills the labels, which were created empty.
    refresh();
}

void ShareholderRow::setShareholder(const ShareholderDto& shareholder)
{
    // m_confirmingRemoval is left alone, so a removal question that was open before a reload is
    // still open after it.
    m_shareholder = shareholder;
    refresh();
}

bool ShareholderRow::showsEditForm() const
{
    // isHidden() tells whether the form itself is hidden. isVisible() would also be false whenever
    // a parent is not on screen, for instance while the section hides its list during a reload.
    return !m_form->isHidden();
}

void ShareholderRow::setConfirming(bool confirming)
{
    m_confirmingRemoval = confirming;
    // The refresh swaps the buttons first, so the one that takes the focus below is already shown.
    // Hiding the button just clicked would otherwise leave the focus wherever Qt moves it.
    refresh();
    // The keyboard stays on the row's controls.
    if (confirming)
        m_confirm->setFocus();
    else
        m_trash->setFocus();
}

void ShareholderRow::refresh()
{
    const QString name = qstr(m_shareholder.name);
    // The view model names the shareholder being edited by id, so opening the form on one row
    // closes it on another at their next refresh.
    const bool editing = m_vm.editingShareholderId() == m_shareholder.id;
    // Read before either face changes, because the focus moves only on the step from closed to
    // open. A refresh while the form is already open leaves the keyboard in the field the user is
    // typing in.
    const bool wasEditing = !m_form->isHidden();
    // The keyboard moves with the form: into its first field as it opens, back
    // to the pencil as it closes; shown first, so that Qt never hands it on.
    if (editing) {
        m_form->setVisible(true);
        if (!wasEditing)
            m_nameField->setFocus(Qt::OtherFocusReason);
        m_card->setVisible(false);
    } else {
        m_card->setVisible(true);
        focus::hideGivingFocusTo(*m_form, m_edit);
    }

    m_disc->setText(initialText(m_shareholder.name));
    m_name->setText(name);
    m_account->setText(accountText(m_shareholder.accountNumber));
    m_shares->setText(sharesText(m_shareholder.sharesCount));
    m_percentage->setText(percentageText(m_shareholder.sharePercentage));
    const bool canEdit = m_vm.canEdit();
    m_edit->setVisible(canEdit);
    // Without the right to edit, all four controls are hidden, whatever the removal state. With
    // it, the pencil stays, and the trash alternates with the pair "Confirmer" and "Annuler".
    m_trash->setVisible(canEdit && !m_confirmingRemoval);
    m_confirm->setVisible(canEdit && m_confirmingRemoval);
    m_cancelRemoval->setVisible(canEdit && m_confirmingRemoval);
    m_edit->setToolTip(plainToolTip(QStringLiteral("Modifier ") + name));
    m_edit->setAccessibleName(QStringLiteral("Modifier ") + name);
    m_trash->setToolTip(plainToolTip(QStringLiteral("Retirer ") + name + QStringLiteral(" des associés")));
    m_trash->setAccessibleName(QStringLiteral("Retirer ") + name + QStringLiteral(" des associés"));
    m_confirm->setAccessibleName(QStringLiteral("Confirmer le retrait de ") + name);
    m_cancelRemoval->setAccessibleName(QStringLiteral("Annuler le retrait de ") + name);

    if (editing) {
        // setText() moves the cursor to the end and clears the undo history, so it runs only on a
        // real difference. If the user types a letter in the middle of the name and the view model
        // keeps the text as typed, both sides are equal here and the cursor stays put.
        if (m_nameField->text() != m_vm.editShareholderName())
            m_nameField->setText(m_vm.editShareholderName());
        if (m_sharesField->text() != m_vm.editShareholderShares())
            m_sharesField->setText(m_vm.editShareholderShares());
        // Disabled while a save is running, so a second click cannot start another one.
        m_save->setEnabled(!m_vm.isSavingShareholder());
        // With no members, "Aucun" would be the sole option, so the whole line is hidden. The
        // picker is still brought up to date, ready for the refresh that shows it.
        m_pickerRow->setVisible(!m_vm.teamMembersForLinking().empty());
        m_picker->present(m_vm.teamMembersForLinking(), m_vm.editShareholderLinkedUserId());
    }
    // Every row reads each request: only the one being edited shows the fields it names.
    m_focus.follow();
}

} // namespace vermix
