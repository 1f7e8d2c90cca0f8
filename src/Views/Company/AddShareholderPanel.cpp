/*
 * Lets the user enter a new shareholder and keeps the entered values in the view model rather than
 * in the widgets. Typing and picking go to the view model's setters, and refresh() copies its
 * state back into the fields, the picker and the add button. Both buttons only call the view
 * model, so closing the panel and sending the shareholder are decided there. The focus follower
 * knows the two text fields by key.
 */
#include "Views/Company/AddShareholderPanel.hpp"

#include "ViewModels/Company/CompanyViewModel.hpp"
#include "Views/Company/MemberLinkPicker.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

AddShareholderPanel::AddShareholderPanel(CompanyViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("newShareholder"))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new GlassPanel(GlassPanelModifier {16, 16});
    outer->addWidget(panel);
    auto* column = panel->contentLayout();
    column->setSpacing(12);
    column->addWidget(theme::makeLabel(QStringLiteral("Nouvel associé"), theme::font(TextStyle::Headline), theme::black(0.85)));

    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    m_name = makePlainLineEdit(QStringLiteral("Nom de l'associé"));
    m_name->setAccessibleName(QStringLiteral("Nom de l'associé"));
    // The stretch of 1 gives the name all the width left beside the shares field, which is fixed
    // at 140.
    fields->addWidget(glassFieldStyle(m_name, false), 1);
    m_shares = makePlainLineEdit(QStringLiteral("Nombre de parts"));
    m_shares->setAccessibleName(QStringLiteral("Nombre de parts"));
    QWidget* sharesFrame = glassFieldStyle(m_shares, false);
    sharesFrame->setFixedWidth(140);
    fields->addWidget(sharesFrame);
    column->addLayout(fields);

    // The caption and the picker share one container so that refresh() can hide them together.
    m_linkBlock = new QWidget;
    auto* link = new QVBoxLayout(m_linkBlock);
    link->setContentsMargins(0, 0, 0, 0);
    link->setSpacing(4);
    const QString caption =
        QStringLiteral("Lier à un compte Vermix (pour router ses notes de frais vers son compte courant d'associé)");
    QLabel* captionLabel = theme::makeLabel(caption, theme::font(TextStyle::Caption2), theme::black(0.45));
    captionLabel->setWordWrap(true);
    link->addWidget(captionLabel);
    m_picker = new MemberLinkPicker;
    m_picker->setMaximumWidth(260);
    m_picker->setAccessibleName(QStringLiteral("Compte Vermix lié"));
    captionLabel->setBuddy(m_picker);
    link->addWidget(m_picker, 0, Qt::AlignLeft);
    column->addWidget(m_linkBlock);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.5));
    m_cancel->setAccessibleName(QStringLiteral("Annuler le nouvel associé"));
    actions->addWidget(m_cancel);
    m_add = new GlassPrimaryButton(QStringLiteral("Ajouter"));
    m_add->setAccessibleName(QStringLiteral("Ajouter l'associé"));
    actions->addWidget(m_add);
    column->addLayout(actions);

    // textEdited is raised by typing and not by setText(), so the writes made in refresh() do not
    // return to the view model as edits.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& t) { m_vm.setNewShareholderName(t); });
    connect(m_shares, &QLineEdit::textEdited, this, [this](const QString& t) { m_vm.setNewShareholderShares(t); });
    connect(m_picker, &MemberLinkPicker::picked, this, [this](std::optional<std::int64_t> id) { m_vm.setNewShareholderLinkedUserId(id); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_vm.toggleAddShareholderPanel(); });
    // The result is dropped on purpose: what the panel shows of a running add comes from
    // isSavingShareholder() in refresh().
    connect(m_add, &QPushButton::clicked, this, [this] { (void)m_vm.addShareholder(); });
    focus::setSavedBy(*this, *m_add);
    // Added, the panel closes and the rows move up: the new card's pencil comes under "Ajouter".
    doubleclicks::changesItsSpot(*m_add, QStringLiteral("ajouter un associé"));
    // These keys are how the follower names the fields, so they must match the ones the view model
    // uses for this form.
    m_focus.add({{QStringLiteral("name"), m_name},
                 {QStringLiteral("shares"), m_shares}});
    refresh();
}

// Can be called at any time, even while the user types: setText() would move the cursor to the
// end, so it runs only when the texts differ.
void AddShareholderPanel::refresh()
{
    if (m_name->text() != m_vm.newShareholderName())
        m_name->setText(m_vm.newShareholderName());
    if (m_shares->text() != m_vm.newShareholderShares())
        m_shares->setText(m_vm.newShareholderShares());
    // With no member to link the whole block goes away; the picker still receives the empty list,
    // so it does not hold on to former members.
    m_linkBlock->setVisible(!m_vm.teamMembersForLinking().empty());
    m_picker->present(m_vm.teamMembersForLinking(), m_vm.newShareholderLinkedUserId());
    // Only "Ajouter" is blocked while saving; "Annuler" and the fields stay usable.
    m_add->setEnabled(!m_vm.isSavingShareholder());
    // Comes last, once the fields hold their current text.
    m_focus.follow();
}

} // namespace vermix
