/*
 * Keeps a list of shareholder rows in step with the view model, along with the add panel, the
 * progress row and the empty notice. All changes arrive through refresh(), which updates the
 * panel, then matches rows to shareholders by id, then chooses between progress, rows and notice.
 * Rows are reused rather than rebuilt, so an open removal question or a half-typed form survives a
 * reload. The keyboard focus is handed over at each switch, and a row that was added or changed is
 * scrolled into view.
 */
#include "Views/Company/ShareholdersSection.hpp"

#include "ViewModels/Company/CompanyViewModel.hpp"
#include "Views/Company/AddShareholderPanel.hpp"
#include "Views/Company/ShareholderRow.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace vermix {

using theme::TextStyle;

ShareholdersSection::ShareholdersSection(CompanyViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(theme::makeLabel(QStringLiteral("ASSOCIÉS"), theme::font(TextStyle::Headline), theme::black(0.55)));
    header->addStretch(1);
    m_addButton = new GlassPrimaryButton(QStringLiteral("Ajouter un associé"));
    m_addButton->setIcon(icon(QStringLiteral("person.badge.plus"), Qt::white, 14));
    m_addButton->setAccessibleName(QStringLiteral("Ajouter un associé"));
    connect(m_addButton, &QPushButton::clicked, this, [this] { m_vm.toggleAddShareholderPanel(); });
    header->addWidget(m_addButton);
    column->addLayout(header);

    m_panel = new AddShareholderPanel(vm);
    column->addWidget(m_panel);

    m_progress = makeActivityRow(QMargins());
    column->addWidget(m_progress);

    auto* empty = new GlassPanel(GlassPanelModifier {16, 16});
    empty->contentLayout()->addWidget(theme::makeLabel(QStringLiteral("Aucun associé enregistré pour le moment."),
                                                       theme::font(TextStyle::Callout), theme::black(0.45)));
    m_empty = empty;
    column->addWidget(m_empty);

    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    column->addWidget(m_list);
    // Runs once all the widgets exist, since refresh() uses them without null checks.
    refresh();
}

ShareholderRow* ShareholdersSection::row(std::int64_t shareholderId) const
{
    // find() is used because operator[] would add an empty entry for an unknown id, and refresh()
    // expects a row behind each entry.
    const auto it = m_rows.find(shareholderId);
    return it == m_rows.end() ? nullptr : it->second;
}

void ShareholdersSection::refresh()
{
    m_addButton->setVisible(m_vm.canEdit());
    const bool panelOpen = m_vm.isAddShareholderOpen();
    // Refreshed before it is shown, so that it opens with current contents.
    if (panelOpen)
        m_panel->refresh();
    // The panel opens on its first field and, closing, gives the keyboard back
    // to the button that opened it.
    if (panelOpen && m_panel->isHidden()) {
        m_panel->show();
        focus::toFirstField(*m_panel);
    } else if (!panelOpen && !m_panel->isHidden()) {
        focus::hideGivingFocusTo(*m_panel, m_addButton);
    }

    // One row per shareholder id, in the list's order; a row that stays keeps its state.
    std::set<std::int64_t> present;
    for (const auto& s : m_vm.shareholders())
        present.insert(s.id);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        // Deleting a widget also takes it out of its layout. With rows 1, 2, 3 and a new list 1,
        // 3, row 3 has already moved to position 1 when the loop below reaches it. erase() returns
        // the next entry, which keeps the iterator valid.
        delete it->second;
        it = m_rows.erase(it);
    }
    int position = 0;
    ShareholderRow* changed = nullptr;
    for (const auto& s : m_vm.shareholders()) {
        // A new id gets a null pointer in the map, and the reference lets the assignment below
        // store the new row there.
        ShareholderRow*& row = m_rows[s.id];
        const bool isNew = !row;
        if (isNew) {
            row = new ShareholderRow(m_vm, s, m_list);
        } else {
            const ShareholderDto& was = row->shareholder();
            // Compared before setShareholder() overwrites the old copy. A percentage that differs
            // on its own does not count as a change to scroll to.
            if (was.name != s.name || was.sharesCount != s.sharesCount || was.linkedUserId != s.linkedUserId)
                changed = row;
            row->setShareholder(s);
        }
        // m_rowsShown is still false on the first fill, so opening the screen does not scroll to
        // its last row; a row added later does get scrolled to.
        if (isNew && m_rowsShown)
            changed = row;
        // Positions before this one are already right. Going from A, B, C to C, A, B, only C
        // moves, from 2 to 0, and A and B then sit at 1 and 2. A new row has index -1 and is
        // inserted the same way.
        if (m_listLayout->indexOf(row) != position) {
            m_listLayout->removeWidget(row);
            m_listLayout->insertWidget(position, row);
        }
        ++position;
    }
    const bool loading = m_vm.isLoadingShareholders();
    const bool empty = m_vm.shareholders().empty();
    // A reload shows its progress in the place of the rows and as tall as
    // they were: the page does not shrink, so its scroll position holds. The
    // progress holds the keyboard meanwhile, and gives it back to the row that had it.
    if (loading) {
        // The height is taken only as the progress opens, while the rows or the notice are still
        // on screen; a later refresh in the same load would find them hidden.
        if (m_progress->isHidden()) {
            const QWidget* shown = !m_list->isHidden() ? m_list : !m_empty->isHidden() ? m_empty : nullptr;
            m_progress->setMinimumHeight(shown ? shown->height() : 0);
            m_progress->show();
        }
        // Noted before the list is hidden, because hiding it moves the focus away.
        if (QWidget* focused = window()->focusWidget(); m_list->isAncestorOf(focused))
            m_focusInRows = focused;
        focus::hideGivingFocusTo(*m_list, m_progress);
        m_empty->hide();
    } else {
        m_empty->setVisible(empty);
        m_list->setVisible(!empty);
        // If the user has moved the keyboard elsewhere during the load, it stays there. Otherwise
        // it returns to the remembered control, or to the add button when that control is no
        // longer visible.
        if (window()->focusWidget() == m_progress) {
            QWidget* back = m_focusInRows && m_focusInRows->isVisible() ? m_focusInRows.data() : m_addButton;
            if (back->isVisible())
                back->setFocus(Qt::OtherFocusReason);
        }
        m_focusInRows = nullptr;
        m_progress->setMinimumHeight(0);
        m_progress->hide();
    }
    // Set after the loop above, so the rows of the first fill are not taken for additions.
    if (!loading && !m_vm.shareholders().empty())
        m_rowsShown = true;
    if (changed && !loading)
        bringIntoView(changed);
}

// The row is also the timer's context object: if it is deleted before the timer fires, the call is
// dropped and never touches a dead row.
void ShareholdersSection::bringIntoView(QWidget* row)
{
    // Once the screen is laid out again with the row in its place.
    QTimer::singleShot(0, row, [row] { focus::bringIntoView(*row); });
}

} // namespace vermix
