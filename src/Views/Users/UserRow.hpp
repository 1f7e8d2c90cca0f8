#pragma once

// The team list on model/view: one painted row per member (initials disc,
// name with "Vous" on the signed-in member's row, e-mail, role badge,
// status) and, for those who may manage and never on their own row, the
// trash button that turns into "Confirmer" and "Annuler". Which rows are
// confirming is kept per member id, so a redraw or a reload keeps it until
// the member leaves the list. Suppr asks for the removal through a question,
// Échap disarms the row's confirmation; Entrée and the menu key list every
// action.

#include "ViewModels/Users/UserItem.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"

#include <QAbstractListModel>
#include <QSet>

#include <vector>

namespace vermix {

class UserListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setUsers(std::vector<UserItem> users, bool canManage);
    const UserItem& user(int row) const { return m_users.at(std::size_t(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    bool canManage() const { return m_canManage; }
    // The row offers removal: a manager, and not the signed-in member's own row.
    bool offersRemoval(int row) const;
    bool isConfirming(std::int64_t userId) const { return m_confirming.contains(userId); }
    void setConfirming(std::int64_t userId, bool confirming);

private:
    std::vector<UserItem> m_users;
    bool m_canManage = false;
    QSet<std::int64_t> m_confirming;
};

class UserRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 66;

    explicit UserRowDelegate(const UserListModel& model, QObject* parent = nullptr);

    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    // The bin turns into the row's "Confirmer" and "Annuler"; the keyboard
    // asks the list's question instead, whose answer removes outright.
    QString deleteActionId(const QModelIndex& index) const override;
    QString confirmedDeleteId(const QModelIndex& index) const override;
    QString disarmActionId(const QModelIndex& index) const override;
    ConfirmationText deleteQuestion(const QModelIndex& index) const override;
    // The bin gives way to "Confirmer" and "Annuler", "Annuler" at its place.
    QString spotChangingAct(const QModelIndex& index, const QString& id) const override;

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;

private:
    const UserListModel& m_model;
};

} // namespace vermix
