/*
 * Builds the form for a new member and keeps its widgets in step with a UsersViewModel that holds
 * the values. Typing and picking a role write to the view model at once, "Ajouter" calls
 * createMember() and "Annuler" calls toggleAddPanel(). refresh() goes the other way and copies the
 * view model's state into the widgets. The panel does not connect to changed() or show and hide
 * itself, so its owner has to call refresh() after a change.
 */
#include "Views/Users/AddMemberPanel.hpp"

#include "ViewModels/Users/MemberRoles.hpp"
#include "ViewModels/Users/UsersViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;
using NewField = UsersViewModel::NewMemberField;

namespace {

// The roles a new member can be given, in the picker's order.
constexpr const char* kOfferedRoles[] = {"employee", "manager", "accountant", "admin", "viewer"};

} // namespace

// Keeps a reference to `vm`, so the view model must outlive the panel.
AddMemberPanel::AddMemberPanel(UsersViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("newMember"))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new GlassPanel(GlassPanelModifier {16, 18});
    outer->addWidget(panel);
    auto* column = panel->contentLayout();
    column->setSpacing(12);
    column->addWidget(theme::makeLabel(QStringLiteral("Nouveau membre"), theme::font(TextStyle::Headline), theme::black(0.85)));

    // textEdited fires for the user's own edits and not for setText(), so refresh() can write a
    // field without sending the value back. `bound` is captured by value because the connection
    // outlives this lambda.
    const auto field = [this](const QString& placeholder, NewField bound) {
        QLineEdit* edit = makePlainLineEdit(placeholder);
        edit->setAccessibleName(placeholder);
        connect(edit, &QLineEdit::textEdited, this, [this, bound](const QString& text) { m_vm.setNewField(bound, text); });
        return edit;
    };
    m_firstName = field(QStringLiteral("Prénom"), NewField::firstName);
    m_lastName = field(QStringLiteral("Nom"), NewField::lastName);
    m_email = field(QStringLiteral("E-mail"), NewField::email);
    m_password = field(QStringLiteral("Mot de passe (min. 8 caractères)"), NewField::password);
    m_password->setEchoMode(QLineEdit::Password);
    m_jobTitle = field(QStringLiteral("Poste (optionnel)"), NewField::jobTitle);
    m_department = field(QStringLiteral("Service (optionnel)"), NewField::department);
    // Only these four fields can be reached by key; the two optional ones are left out. The keys
    // come from fieldKey(), so both sides share one spelling.
    m_focus.add({{UsersViewModel::fieldKey(NewField::firstName), m_firstName},
                 {UsersViewModel::fieldKey(NewField::lastName), m_lastName},
                 {UsersViewModel::fieldKey(NewField::email), m_email},
                 {UsersViewModel::fieldKey(NewField::password), m_password}});

    auto* names = new QHBoxLayout;
    names->setSpacing(10);
    names->addWidget(glassFieldStyle(m_firstName, false), 1);
    names->addWidget(glassFieldStyle(m_lastName, false), 1);
    column->addLayout(names);
    column->addWidget(glassFieldStyle(m_email, false));
    column->addWidget(glassFieldStyle(m_password, false));
    auto* job = new QHBoxLayout;
    job->setSpacing(10);
    job->addWidget(glassFieldStyle(m_jobTitle, false), 1);
    job->addWidget(glassFieldStyle(m_department, false), 1);
    column->addLayout(job);

    auto* roleRow = new QHBoxLayout;
    roleRow->setSpacing(8);
    QLabel* roleLabelWidget = theme::makeLabel(QStringLiteral("Rôle"), theme::font(TextStyle::Body), theme::black(0.85));
    roleRow->addWidget(roleLabelWidget);
    m_role = new QComboBox;
    m_role->setAccessibleName(QStringLiteral("Rôle"));
    roleLabelWidget->setBuddy(m_role);
    // The visible text comes from roleLabel(), while the item data keeps the raw role such as
    // "employee". The raw role is what setNewRole() receives and what refresh() looks up.
    for (const char* value : kOfferedRoles)
        m_role->addItem(roleLabel(QString::fromLatin1(value)), QString::fromLatin1(value));
    roleRow->addWidget(m_role);
    roleRow->addStretch(1);
    column->addLayout(roleRow);
    // activated, unlike currentIndexChanged, stays silent when refresh() moves the index.
    connect(m_role, &QComboBox::activated, this, [this](int index) { m_vm.setNewRole(m_role->itemData(index).toString()); });

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.6));
    m_cancel->setAccessibleName(QStringLiteral("Annuler le nouveau membre"));
    actions->addWidget(m_cancel);
    m_add = new GlassPrimaryButton(QStringLiteral("Ajouter"));
    m_add->setAccessibleName(QStringLiteral("Ajouter le membre"));
    actions->addWidget(m_add);
    column->addLayout(actions);
    focus::setSavedBy(*this, *m_add);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_vm.toggleAddPanel(); });
    connect(m_add, &QPushButton::clicked, this, [this] { (void)m_vm.createMember(); });
    // Added, the panel closes and the rows move up: a member's bin comes under "Ajouter".
    doubleclicks::changesItsSpot(*m_add, QStringLiteral("ajouter un membre"));
    // Comes last because refresh() touches widgets created throughout the constructor.
    refresh();
}

void AddMemberPanel::refresh()
{
    const std::pair<QLineEdit*, NewField> fields[] {
        {m_firstName, NewField::firstName}, {m_lastName, NewField::lastName},     {m_email, NewField::email},
        {m_password, NewField::password},   {m_jobTitle, NewField::jobTitle},     {m_department, NewField::department},
    };
    // setText() moves the cursor to the end and drops the undo history, so a field is written only
    // when it differs. While someone types in the middle of a name, the view model already holds
    // the same text and the cursor stays put.
    for (const auto& [edit, bound] : fields)
        if (edit->text() != m_vm.newField(bound))
            edit->setText(m_vm.newField(bound));
    // findData() gives -1 for a role the picker does not offer, such as "owner"; the current
    // choice then stays.
    const int role = m_role->findData(m_vm.newRole());
    if (role >= 0 && role != m_role->currentIndex())
        m_role->setCurrentIndex(role);
    // A disabled button emits no clicks, so "Ajouter" cannot start a second creation during the
    // first. Its text is emptied meanwhile, but the accessible name set in the constructor still
    // names it.
    const bool creating = m_vm.isCreating();
    m_add->setEnabled(!creating);
    m_add->setProgressVisible(creating);
    m_add->setText(creating ? QString() : QStringLiteral("Ajouter"));
    m_focus.follow();
}

} // namespace vermix
