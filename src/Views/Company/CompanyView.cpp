/*
 * Assembles the company screen: a header with its edit buttons, progress and error rows, four
 * groups of fields, the SIRET card and the shareholders. Buttons call the view model, its changed
 * signal schedules a refresh, and refresh() brings every part in line with the new state. The
 * previous mode is not stored but read from the visibility of the editing buttons, which makes the
 * order of steps in refresh() matter. hostCompanyScreen() supplies the view model and ties a saved
 * company to the application state.
 */
#include "Views/Company/CompanyView.hpp"

#include "ViewModels/Company/CompanyViewModel.hpp"
#include "ViewModels/ShellViewModel.hpp"
#include "Views/Company/CompanyFieldsSection.hpp"
#include "Views/Company/InitialDisc.hpp"
#include "Views/Company/ShareholdersSection.hpp"
#include "Views/Company/SiretVerificationCard.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/Support/ScreenHost.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix {

using theme::TextStyle;
using Field = CompanyViewModel::Field;

CompanyView::CompanyView(CompanyViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("company"))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    m_disc = new InitialDisc(44, theme::font(TextStyle::Headline), 0.8);
    header->addWidget(m_disc);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(theme::makeLabel(QStringLiteral("Mon entreprise"), theme::systemFont(24, QFont::Bold, true), theme::black(0.9)));
    m_subtitle = theme::makeLabel(QString(), theme::font(TextStyle::Subheadline), theme::black(0.5));
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_edit = new GlassPrimaryButton(QStringLiteral("Modifier"));
    m_edit->setAccessibleName(QStringLiteral("Modifier les informations de la société"));
    header->addWidget(m_edit);
    // "Annuler" and "Enregistrer" sit in one container whose visibility also tells refresh()
    // whether the screen was in editing mode.
    m_editing = new QWidget;
    auto* editing = new QHBoxLayout(m_editing);
    editing->setContentsMargins(0, 0, 0, 0);
    editing->setSpacing(8);
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.6));
    m_cancel->setAccessibleName(QStringLiteral("Annuler les modifications de la société"));
    editing->addWidget(m_cancel);
    m_save = new GlassPrimaryButton(QStringLiteral("Enregistrer"));
    m_save->setAccessibleName(QStringLiteral("Enregistrer les informations de la société"));
    editing->addWidget(m_save);
    header->addWidget(m_editing);
    column->addLayout(header);
    // "Modifier" and "Enregistrer" take turns at the header's right end.
    doubleclicks::changesItsSpot(*m_edit, QStringLiteral("modifier la société"));
    doubleclicks::changesItsSpot(*m_save, QStringLiteral("enregistrer la société"));
    connect(m_edit, &QPushButton::clicked, this, [this] { m_vm.startEdit(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_vm.cancelEdit(); });
    connect(m_save, &QPushButton::clicked, this, [this] { (void)m_vm.save(); });

    m_progress = makeActivityRow(QMargins());
    column->addWidget(m_progress);
    const ErrorBanner banner = makeErrorBanner();
    m_banner = banner.row;
    m_bannerText = banner.text;
    column->addWidget(m_banner);

    // Position matters: group 0 is where editing starts, and it is placed above the SIRET card
    // while the loop below adds the others after it.
    m_groups[0] = new CompanyFieldsSection(vm, QStringLiteral("Identité"),
                                           {{QStringLiteral("Raison sociale"), Field::companyName},
                                            {QStringLiteral("Forme juridique"), Field::legalForm},
                                            {QStringLiteral("SIRET"), Field::siret},
                                            {QStringLiteral("SIREN"), Field::siren},
                                            {QStringLiteral("N° TVA"), Field::vatNumber},
                                            {QStringLiteral("RCS"), Field::rcs}});
    m_siretCard = new SiretVerificationCard(vm);
    m_groups[1] = new CompanyFieldsSection(vm, QStringLiteral("Adresse"),
                                           {{QStringLiteral("Adresse"), Field::address},
                                            {QStringLiteral("Code postal"), Field::postalCode},
                                            {QStringLiteral("Ville"), Field::city},
                                            {QStringLiteral("Pays"), Field::country}});
    m_groups[2] = new CompanyFieldsSection(vm, QStringLiteral("Contact"),
                                           {{QStringLiteral("Téléphone"), Field::phone},
                                            {QStringLiteral("E-mail"), Field::companyEmail},
                                            {QStringLiteral("Site web"), Field::website}});
    m_groups[3] = new CompanyFieldsSection(vm, QStringLiteral("Informations complémentaires"),
                                           {{QStringLiteral("Capital social (€)"), Field::capital},
                                            {QStringLiteral("Effectif"), Field::employeeCount}});
    column->addWidget(m_groups[0]);
    column->addWidget(m_siretCard);
    for (int i = 1; i < 4; ++i)
        column->addWidget(m_groups[i]);
    // A field that takes the keyboard comes into view with « Enregistrer » above when both fit.
    for (CompanyFieldsSection* group : m_groups)
        focus::setSavedBy(*group, *m_save);
    m_shareholders = new ShareholdersSection(vm);
    column->addWidget(m_shareholders);
    column->addStretch(1);

    // The follower asks by key, and the fields are spread over four groups, so each group is tried
    // in turn. A key that no group knows gives null.
    m_focus.setLookup([this](const QString& key) -> QWidget* {
        for (CompanyFieldsSection* group : m_groups)
            if (QLineEdit* editor = group->editorOf(key))
                return editor;
        return nullptr;
    });
    // Changes are scheduled through m_refreshSoon instead of calling refresh() directly from the
    // signal.
    connect(&m_vm, &CompanyViewModel::changed, this, [this] { m_refreshSoon.schedule(); });
    // The first fill is direct, so the screen is complete as soon as it is built.
    refresh();
}

// Compares the old mode, still visible in the widgets, with the new one in the view model, and
// moves the keyboard only when the mode changes. Clicking "Modifier" gives wasEditing false and
// editing true, so focus goes to the first field; saving or cancelling gives the reverse, so it
// returns to "Modifier".
void CompanyView::refresh()
{
    const QString& name = m_vm.field(Field::companyName);
    m_disc->setText(ShellViewModel::initialsFor(name));
    m_subtitle->setText(name.isEmpty() ? QStringLiteral("—") : name);
    const bool canEdit = m_vm.canEdit();
    const bool editing = m_vm.isEditing();
    // Must be read before m_editing is shown or hidden below, or the change of mode would go
    // unnoticed.
    const bool wasEditing = !m_editing->isHidden();
    // Editing ends with the keyboard back on "Modifier", not handed on by Qt.
    QWidget* focused = QApplication::focusWidget();
    // True when the keyboard is on an editing button or inside one of the groups. Focus elsewhere,
    // for instance among the shareholders, is not taken away when editing ends.
    const bool inForm = focused && (m_editing->isAncestorOf(focused) || std::any_of(std::begin(m_groups), std::end(m_groups),
                                                                                    [focused](QWidget* g) { return g->isAncestorOf(focused); }));
    // The button has to be visible before it can take the focus, and it takes it before the
    // focused field or button is hidden; otherwise Qt would pick the next widget itself. The
    // isVisible() test also skips the move while the screen is not displayed.
    m_edit->setVisible(canEdit && !editing);
    if (wasEditing && !editing && inForm && m_edit->isVisible())
        m_edit->setFocus(Qt::OtherFocusReason);
    // At most one of "Modifier" and this container is shown, and neither when the user may not
    // edit.
    m_editing->setVisible(canEdit && editing);
    // "Enregistrer" stays enabled while the save runs; the keyboard goes back to the field.
    if (m_vm.isSaving())
        focus::leaveButton(*m_save);
    m_progress->setVisible(m_vm.isBusy());
    // The banner follows the error's presence, so an error that is cleared removes it at the next
    // refresh.
    m_banner->setVisible(m_vm.errorMessage().has_value());
    m_bannerText->setText(m_vm.errorMessage().value_or(QString()));
    // Runs before the focus moves to the first field, because the editors stay hidden until their
    // group has been refreshed.
    for (CompanyFieldsSection* group : m_groups)
        group->refresh();
    // Editing starts in the form's first field.
    if (editing && !wasEditing && canEdit)
        focus::toFirstField(*m_groups[0]);
    // The card belongs to editing only, so it is not refreshed while hidden; entering editing mode
    // brings it up to date.
    m_siretCard->setVisible(editing);
    if (editing)
        m_siretCard->refresh();
    m_shareholders->refresh();
    m_focus.follow();
}

// The host receives a function that makes the view model, not a finished one. It captures `state`
// by reference, so the application state must still exist whenever the host calls it.
QWidget* hostCompanyScreen(AppState& state, QWidget* parent)
{
    return makeScreenHost<CompanyViewModel, CompanyView>(
        [&state] {
            auto vm = std::make_unique<CompanyViewModel>(state.api(), state.toast());
            // Passes a save on to the application state, so that parts of the application outside
            // this screen can learn of it. The connection ends when either object is destroyed.
            QObject::connect(vm.get(), &CompanyViewModel::companySaved, &state, &AppState::companyChanged);
            return vm;
        },
        parent);
}

} // namespace vermix
