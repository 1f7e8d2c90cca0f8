/*
 * Holds the team's members and paints each one as a row whose buttons are plain rectangles, not
 * widgets. The delegate reads members and confirmation state from the same UserListModel it is
 * given, and buttons() decides both which controls a row has and where they sit, so paintRow()
 * draws exactly what it returns. Nothing here removes a member: a button is known by its id, and
 * the owner of the list answers it, either through setConfirming(), which makes the row repaint,
 * or by removing the member and calling setUsers() again.
 */
#include "Views/Users/UserRow.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPainter>

#include <algorithm>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

namespace {

// Shared by buttons() and paintRow(), so that the controls and the painted content line up on the
// same inner rectangle.
constexpr int kPadding = 14;

// buttons() measures these texts and paintRow() draws them; taking both from here keeps each
// rectangle as wide as its label.
QString confirmText() { return QStringLiteral("Confirmer"); }
QString cancelText() { return QStringLiteral("Annuler"); }

} // namespace

// Replaces all rows in one model reset, which invalidates existing indexes and clears the view's
// current row. A caller that wants to keep the current member must note its id first and find it
// again afterwards.
void UserListModel::setUsers(std::vector<UserItem> users, bool canManage)
{
    beginResetModel();
    m_users = std::move(users);
    m_canManage = canManage;
    // A confirmation lives as long as its member's row.
    QSet<std::int64_t> kept;
    // With 4 and 9 confirming and a new list that holds only 4, the set becomes {4}. A member
    // hidden by a search leaves the list too, and comes back unconfirmed.
    for (const auto& u : m_users)
        if (m_confirming.contains(u.id))
            kept.insert(u.id);
    m_confirming = kept;
    endResetModel();
}

// A flat list: rows have no children, so a valid parent gets 0.
int UserListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_users.size());
}

QVariant UserListModel::data(const QModelIndex& index, int role) const
{
    // user() throws on a row outside the list, so a stale index has to stop here.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const UserItem& u = user(index.row());
    switch (role) {
    // The rows are painted, so this single string is the text that assistive tools can read for a
    // member.
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return u.fullName + (u.isCurrentUser ? QStringLiteral(" (vous)") : QString()) + QStringLiteral(", ") + u.email
            + QStringLiteral(", ") + u.roleLabel() + QStringLiteral(", ") + u.statusLabel();
    case RowRecordIdRole:
        // The id still points to the same member after a sort or reload, when the row number may
        // not.
        return QVariant::fromValue<qlonglong>(u.id);
    default:
        return {};
    }
}

// The range is tested before user() is called, so -1 or a row past the end gives false instead of
// throwing.
bool UserListModel::offersRemoval(int row) const
{
    return m_canManage && row >= 0 && row < rowCount() && !user(row).isCurrentUser;
}

// The state is stored by id, then the matching row is announced so that views repaint it with its
// other buttons. An id that is not in the list emits nothing and is dropped by the next
// setUsers().
void UserListModel::setConfirming(std::int64_t userId, bool confirming)
{
    if (confirming)
        m_confirming.insert(userId);
    else
        m_confirming.remove(userId);
    for (int row = 0; row < rowCount(); ++row)
        if (user(row).id == userId)
            emit dataChanged(index(row), index(row));
}

// Keeps a reference to the model, which must outlive the delegate's use.
UserRowDelegate::UserRowDelegate(const UserListModel& model, QObject* parent)
    : GlassRowDelegate(kRowHeight, 14, 8, parent)
    , m_model(model)
{
}

std::vector<RowButton> UserRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || !m_model.offersRemoval(index.row()))
        return {};
    const UserItem& u = m_model.user(index.row());
    const QRect inner = rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const int y = inner.center().y();
    // In a row 600 wide and 66 high at the origin, `inner` runs from 14 to 585 across and its
    // centre is at y = 32, so the bin is the 24-pixel square at (561, 20).
    if (!m_model.isConfirming(u.id))
        return {{QStringLiteral("remove"), QRect(inner.right() - 24, y - 12, 24, 24),
                 QStringLiteral("Retirer ") + u.fullName + QStringLiteral(" de l'équipe")}};
    const QFont bold = theme::font(TextStyle::Caption, QFont::Bold);
    const QFont plain = theme::font(TextStyle::Caption);
    const int cancelWidth = textWidth(plain, cancelText()) + 8;
    const int confirmWidth = textWidth(bold, confirmText()) + 8;
    // Laid out from the right: with widths of 50 and 60 in that same row, "Annuler" starts at 535
    // and "Confirmer" at 535 - 4 - 60 = 471. A second click where the bin was thus meets
    // "Annuler", not the removal.
    const QRect cancel(inner.right() - cancelWidth, y - 11, cancelWidth, 22);
    const QRect confirm(cancel.left() - 4 - confirmWidth, y - 11, confirmWidth, 22);
    return {{QStringLiteral("confirm"), confirm, QStringLiteral("Confirmer le retrait de ") + u.fullName},
            {QStringLiteral("cancel"), cancel, QStringLiteral("Annuler le retrait de ") + u.fullName}};
}

// Stays "remove" while the row is confirming, although buttons() then lists other ids.
QString UserRowDelegate::deleteActionId(const QModelIndex& index) const
{
    if (!index.isValid() || !m_model.offersRemoval(index.row()))
        return {};
    return QStringLiteral("remove");
}

// Given even when the row is not confirming, since the question takes the place of that step.
QString UserRowDelegate::confirmedDeleteId(const QModelIndex& index) const
{
    return deleteActionId(index).isEmpty() ? QString() : QStringLiteral("confirm");
}

QString UserRowDelegate::disarmActionId(const QModelIndex& index) const
{
    if (deleteActionId(index).isEmpty() || !m_model.isConfirming(m_model.user(index.row()).id))
        return {};
    return QStringLiteral("cancel");
}

QString UserRowDelegate::spotChangingAct(const QModelIndex& index, const QString& id) const
{
    return id == QLatin1String("remove") ? rowAct(index, id) : GlassRowDelegate::spotChangingAct(index, id);
}

// Needs a valid index, as user() throws otherwise.
ConfirmationText UserRowDelegate::deleteQuestion(const QModelIndex& index) const
{
    return {QStringLiteral("Confirmer le retrait"), QStringLiteral("Retirer "), m_model.user(index.row()).fullName,
            QStringLiteral(" de l'équipe ?"), QString(), QStringLiteral("Retirer")};
}

void UserRowDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    const UserItem& u = m_model.user(index.row());
    const QRect inner = rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);

    // Initials disc.
    const QRect disc(inner.left(), inner.center().y() - 19, 38, 38);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::accent(0.2));
    painter.drawEllipse(disc);
    painter.setFont(theme::font(TextStyle::Footnote, QFont::Bold));
    painter.setPen(theme::black(0.75));
    painter.drawText(disc, Qt::AlignCenter, u.initials.toUpper());

    // From the trailing edge: removal controls, status, role badge.
    int right = inner.right();
    // `right` ends 14 pixels before the leftmost button, whatever their order: 547 for a bin at
    // 561, 457 for a "Confirmer" at 471. Without buttons it stays at the inner edge.
    for (const RowButton& button : buttons(rect, index)) {
        right = std::min(right, button.rect.left() - 14);
        if (button.id == QLatin1String("remove")) {
            painter.drawPixmap(button.rect.adjusted(5, 5, -5, -5),
                               symbolPixmap(QStringLiteral("trash"), theme::black(0.35), 14, painter.device()->devicePixelRatioF()));
        } else {
            const bool confirm = button.id == QLatin1String("confirm");
            painter.setFont(confirm ? theme::font(TextStyle::Caption, QFont::Bold) : theme::font(TextStyle::Caption));
            painter.setPen(confirm ? theme::named(NamedColor::Red) : theme::black(0.4));
            painter.drawText(button.rect, Qt::AlignCenter, confirm ? confirmText() : cancelText());
        }
    }
    const QFont caption = theme::font(TextStyle::Caption);
    const QString status = u.statusLabel();
    const int statusWidth = textWidth(caption, status);
    const QRect statusRect(right - statusWidth, inner.top(), statusWidth, inner.height());
    painter.setFont(caption);
    painter.setPen(theme::black(0.45));
    painter.drawText(statusRect, Qt::AlignVCenter | Qt::AlignRight, status);

    const QFont badgeFont = theme::font(TextStyle::Caption, QFont::Bold);
    const QString role = u.roleLabel();
    // The role text counts for at most 160 pixels, plus 10 of padding on each side: a text of 70
    // gives a badge of 90, one of 300 a badge of 180.
    const int badgeWidth = std::min(textWidth(badgeFont, role), 160) + 20;
    const int badgeHeight = QFontMetrics(badgeFont).height() + 8;
    const QRect badge(statusRect.left() - 14 - badgeWidth, inner.center().y() - badgeHeight / 2, badgeWidth, badgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::accent(0.15));
    painter.drawRoundedRect(badge, badgeHeight / 2.0, badgeHeight / 2.0);
    drawRowText(painter, badge.adjusted(10, 0, -10, 0), role, badgeFont, theme::accent(), Qt::AlignCenter);

    // Name ("Vous") over the e-mail.
    const int textLeft = disc.right() + 15;
    // The name and e-mail get what the right side leaves. With the disc ending at 51 the text
    // starts at 66, and a badge at 380 leaves 380 - 14 - 66 = 300. A very narrow row gives 0, not
    // a negative width.
    const int textWidthAvailable = std::max(0, badge.left() - 14 - textLeft);
    const int half = inner.height() / 2;
    const QFont nameFont = theme::font(TextStyle::Callout, QFont::Bold);
    const QString name = fitText(QFontMetrics(nameFont), u.fullName, textWidthAvailable);
    painter.setFont(nameFont);
    painter.setPen(theme::black(0.85));
    const QRect nameRect(textLeft, inner.top(), textWidthAvailable, half - 1);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignBottom, name);
    if (u.isCurrentUser) {
        // Measures the name as fitted, not the full one, so "Vous" follows what is really drawn.
        const int after = textLeft + textWidth(nameFont, name) + 6;
        painter.setFont(theme::font(TextStyle::Caption2));
        painter.setPen(theme::black(0.4));
        painter.drawText(QRect(after, inner.top(), std::max(0, badge.left() - after), half - 1), Qt::AlignLeft | Qt::AlignBottom,
                         QStringLiteral("Vous"));
    }
    drawRowText(painter, QRect(textLeft, inner.top() + half + 1, textWidthAvailable, half - 1), u.email, caption,
                theme::black(0.5), Qt::AlignLeft | Qt::AlignTop);
}

} // namespace vermix
