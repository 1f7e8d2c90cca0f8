/*
 * Assembles the team screen and redraws it from a UsersViewModel. Search, sort and the add button
 * write to the view model, whose changed() signal leads back to refresh() through m_refreshSoon.
 * Row buttons take another path: asking for or cancelling a removal only changes the list model's
 * confirmation state, and just the confirmed removal reaches the view model. refresh() resets the
 * rows only when their content or the right to manage them has changed.
 */
#include "Views/Users/UsersView.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Users/UsersViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/ScreenTitles.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/Users/AddMemberPanel.hpp"
#include "Views/Users/UserRow.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

UsersView::UsersView(UsersViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    const ScreenTitles titles = makeScreenTitles(QStringLiteral("Équipe"), 24);
    m_count = titles.subtitle;
    header->addLayout(titles.layout);
    header->addStretch(1);
    m_addButton = new GlassPrimaryButton(QStringLiteral("Ajouter un membre"));
    m_addButton->setIcon(icon(QStringLiteral("person.badge.plus"), Qt::white, 14));
    m_addButton->setAccessibleName(QStringLiteral("Ajouter un membre"));
    connect(m_addButton, &QPushButton::clicked, this, [this] { m_vm.toggleAddPanel(); });
    header->addWidget(m_addButton);
    column->addLayout(header);

    auto* searchRow = new GlassField;
    searchRow->addWidget(theme::makeSymbolLabel(QStringLiteral("magnifyingglass"), theme::black(0.4), 14));
    m_search = searchRow->addLineEdit(QStringLiteral("Rechercher…"));
    m_search->setAccessibleName(QStringLiteral("Rechercher un membre"));
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_vm.setSearchText(text); });
    m_sort = new QComboBox;
    m_sort->setFixedWidth(140);
    m_sort->setAccessibleName(QStringLiteral("Trier par"));
    // The item data is the sort mode exchanged with the view model; the label is only for display.
    m_sort->addItem(QStringLiteral("Rôle"), QStringLiteral("role"));
    m_sort->addItem(QStringLiteral("Nom"), QStringLiteral("name"));
    m_sort->addItem(QStringLiteral("Statut"), QStringLiteral("status"));
    connect(m_sort, &QComboBox::activated, this, [this](int index) { m_vm.setSortMode(m_sort->itemData(index).toString()); });
    searchRow->addWidget(m_sort);
    column->addWidget(searchRow);

    m_panel = new AddMemberPanel(vm);
    column->addWidget(m_panel);
    m_progress = makeActivityRow(QMargins());
    column->addWidget(m_progress);
    const ErrorBanner banner = makeErrorBanner();
    m_banner = banner.row;
    m_bannerText = banner.text;
    column->addWidget(m_banner);

    // The model comes first because the delegate holds a reference to it.
    m_model = new UserListModel(this);
    auto* delegate = new UserRowDelegate(*m_model);
    m_list = new GlassRowList(delegate);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Membres de l'équipe"));
    // The click is turned into a member id at once, since rows can move. An index that no longer
    // leads to a member gives an invalid value and is ignored.
    connect(delegate, &GlassRowDelegate::buttonClicked, this, [this](const QModelIndex& index, const QString& id, const QPoint&) {
        const QVariant record = index.data(RowRecordIdRole);
        if (record.isValid())
            onRowButton(record.toLongLong(), id);
    });
    column->addWidget(m_list);
    column->addStretch(1);

    connect(&m_vm, &UsersViewModel::changed, this, [this] { m_refreshSoon.schedule(); });
    // Fills the screen directly, without waiting for a first changed().
    refresh();
}

// Handles the ids that UserRowDelegate gives its buttons. "remove" only arms the row; "confirm"
// does the removal and does not check that the row was armed, which lets the keyboard's question
// use the same id. If the member is no longer among the filtered users, nothing happens.
void UsersView::onRowButton(std::int64_t userId, const QString& id)
{
    if (id == QLatin1String("remove")) {
        m_model->setConfirming(userId, true);
    } else if (id == QLatin1String("cancel")) {
        m_model->setConfirming(userId, false);
    } else if (id == QLatin1String("confirm")) {
        // The row stays confirming until the member leaves the list.
        for (const UserItem& user : m_vm.filteredUsers())
            if (user.id == userId)
                (void)m_vm.removeUser(user);
    }
}

void UsersView::refresh()
{
    // Counts the members that match the search, not the whole team.
    m_count->setText(qstr(numtext::integer(std::int64_t(m_vm.filteredUsers().size()))) + QStringLiteral(" membre(s)"));
    m_addButton->setVisible(m_vm.canManage());
    // Writing equal text again would throw the cursor to the end while someone types.
    if (m_search->text() != m_vm.searchText())
        m_search->setText(m_vm.searchText());
    // An unknown sort mode gives -1 and leaves the picker as it is.
    const int sort = m_sort->findData(m_vm.sortMode());
    if (sort >= 0)
        m_sort->setCurrentIndex(sort);
    // Filled before it is shown, so the form never opens on old values. While closed it is not
    // updated.
    if (m_vm.isAddPanelOpen())
        m_panel->refresh();
    // The panel opens on its first field and, closing, gives the keyboard back
    // to the button that opened it.
    if (m_vm.isAddPanelOpen() && m_panel->isHidden()) {
        // isHidden() looks at the panel's own state. isVisible() is also false while a parent is
        // hidden, so testing that instead would move the focus again on each refresh of a hidden
        // screen.
        m_panel->show();
        focus::toFirstField(*m_panel);
    } else if (!m_vm.isAddPanelOpen() && !m_panel->isHidden()) {
        focus::hideGivingFocusTo(*m_panel, m_addButton);
    }
    m_progress->setVisible(m_vm.isBusy());
    m_banner->setVisible(m_vm.errorMessage().has_value());
    m_bannerText->setText(m_vm.errorMessage().value_or(QString()));
    // A reset costs the list its current row, so changes such as the busy state must not cause
    // one. canManage() is compared as well because it alters the rows' buttons even when the
    // members are the same.
    if (m_vm.filteredRevision() != m_shownRevision || m_vm.canManage() != m_shownCanManage) {
        m_shownRevision = m_vm.filteredRevision();
        m_shownCanManage = m_vm.canManage();
        // Must be read before setUsers(), whose reset clears the current index. If member 7 was in
        // row 2 and a new sort puts it in row 4, row 4 becomes current; if it was filtered out, no
        // row is restored.
        const QVariant current = m_list->currentIndex().data(RowRecordIdRole);
        m_model->setUsers(m_vm.filteredUsers(), m_vm.canManage());
        // The keyboard stays on the same member after a reload.
        for (int row = 0; current.isValid() && row < m_model->rowCount(); ++row)
            if (m_model->index(row).data(RowRecordIdRole) == current)
                m_list->setCurrentIndex(m_model->index(row));
    }
}

} // namespace vermix
