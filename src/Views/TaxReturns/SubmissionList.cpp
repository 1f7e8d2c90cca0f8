/*
 * Lists past declarations and lets drafts be deleted. The model holds its own copy of the view
 * model's records, the delegate reads them through roles and offers the bin only where the status
 * is "draft", and the list replaces the copy when the view model's revision changes. A click on
 * the bin comes back as a row, which requestDelete() turns into a record id and checks against the
 * view model's present history before it deletes.
 */
#include "Views/TaxReturns/SubmissionList.hpp"

#include "Views/TaxReturns/TaxReturnsViewSupport.hpp"

#include <QPainter>

#include <algorithm>

namespace vermix {

using namespace taxui;

// An absent status gives a dash, while one not listed here, even an empty one, is shown as it
// came.
QString submissionStatusLabel(const std::optional<std::string>& status)
{
    if (!status)
        return QStringLiteral("—");
    if (*status == "draft")
        return QStringLiteral("Brouillon");
    if (*status == "validated")
        return QStringLiteral("Validée");
    if (*status == "transmitted")
        return QStringLiteral("Transmis");
    if (*status == "acknowledged")
        return QStringLiteral("Accusé reçu");
    if (*status == "rejected")
        return QStringLiteral("Rejeté");
    return QString::fromStdString(*status);
}

void SubmissionListModel::setSubmissions(std::vector<EdiSubmissionSummaryDto> submissions)
{
    // The rows may change only between these two calls, which tell the views that the indexes they
    // hold are void.
    beginResetModel();
    m_rows = std::move(submissions);
    endResetModel();
}

int SubmissionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SubmissionListModel::data(const QModelIndex& index, int role) const
{
    // An index kept from a longer list may point past the end: with 3 rows, row 3 gets an empty
    // value.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const EdiSubmissionSummaryDto& s = m_rows[std::size_t(index.row())];
    const QString label = QString::fromStdString(s.periodLabel.value_or(""));
    switch (role) {
    case Qt::DisplayRole:
        return label;
    case StatusLabelRole:
        return submissionStatusLabel(s.status);
    case IsDraftRole:
        return s.status && *s.status == "draft";
    case RowRecordIdRole:
        return rowRecordId(s.id);
    case Qt::AccessibleTextRole:
        return label + QStringLiteral(" — ") + submissionStatusLabel(s.status);
    default:
        return {};
    }
}

SubmissionDelegate::SubmissionDelegate(QObject* parent)
    : GlassRowDelegate(kRowHeight, 0, 0, parent)
{
}

// Takes its place from trashRect(), as paint() does, so a change there moves the drawn bin and the
// clickable one together.
std::vector<RowButton> SubmissionDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.data(SubmissionListModel::IsDraftRole).toBool())
        return {};
    return {{QStringLiteral("delete"), trashRect(rect), QStringLiteral("Supprimer le brouillon")}};
}

std::vector<RowAction> SubmissionDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.data(SubmissionListModel::IsDraftRole).toBool())
        return {};
    return {{QStringLiteral("delete"), QStringLiteral("Supprimer le brouillon ") + index.data(Qt::DisplayRole).toString()}};
}

QString SubmissionDelegate::deleteActionId(const QModelIndex& index) const
{
    return index.data(SubmissionListModel::IsDraftRole).toBool() ? QStringLiteral("delete") : QString();
}

// For a row 300 wide and 44 high at the origin, right() is 299 and the centre's y is 21, so the
// bin starts at x 265, y 7.
QRect SubmissionDelegate::trashRect(const QRect& row)
{
    return QRect(row.right() - 6 - 28, row.center().y() - 14, 28, 28);
}

QSize SubmissionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), kRowHeight};
}

void SubmissionDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // In a row 300 wide this leaves 288, and the texts take 288 - 40 = 248 from x 6, ending short
    // of the bin at x 265. Rows without a bin keep the same room.
    const QRect r = option.rect.adjusted(6, 6, -6, -6);
    if (option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected)
        p->fillRect(option.rect, theme::black(0.04));
    const QFont title = theme::font(TextStyle::Callout, QFont::Bold);
    const QFont caption = theme::font(TextStyle::Caption2);
    const QFontMetrics tm(title);
    p->setFont(title);
    p->setPen(theme::black(0.85));
    p->drawText(QRect(r.left(), r.top(), r.width() - 40, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fitText(tm, index.data(Qt::DisplayRole).toString(), r.width() - 40));
    p->setFont(caption);
    p->setPen(theme::black(0.45));
    p->drawText(QRect(r.left(), r.top() + tm.height(), r.width() - 40, r.height() - tm.height()),
                Qt::AlignLeft | Qt::AlignTop, index.data(SubmissionListModel::StatusLabelRole).toString());
    if (index.data(SubmissionListModel::IsDraftRole).toBool()) {
        const QRect t = trashRect(option.rect);
        // 28 less 7 on either side leaves 14, the size asked of the pixmap, so it is not
        // stretched.
        p->drawPixmap(t.adjusted(7, 7, -7, -7), symbolPixmap(QStringLiteral("trash"), red(0.6), 14, p->device()->devicePixelRatioF()));
    }
    p->restore();
}

SubmissionList::SubmissionList(TaxReturnsViewModel& vm, QWidget* parent)
    : GlassRowList(new SubmissionDelegate, parent)
    , m_vm(&vm)
    , m_model(new SubmissionListModel(this))
{
    setModel(m_model);
    // The button's id can be ignored because the delegate offers a single button.
    connect(rowDelegate(), &GlassRowDelegate::buttonClicked, this,
            [this](const QModelIndex& index, const QString&, const QPoint&) { requestDelete(index.row()); });
    setAccessibleName(QStringLiteral("Historique des déclarations"));
    setToolTip(QStringLiteral("Suppr : supprimer le brouillon sélectionné"));
}

// Does nothing while the revision is the one already shown; m_shownRevision starts at the largest
// 64-bit value, so any smaller revision passes the first time. Three rows give a height of 3 * 44
// + 2 = 134, and an empty list keeps that of one row, 46.
void SubmissionList::refresh()
{
    if (!m_vm || m_shownRevision == m_vm->submissionsRevision())
        return;
    m_shownRevision = m_vm->submissionsRevision();
    m_model->setSubmissions(m_vm->submissions());
    // The page scrolls, not the list: it is as tall as its rows.
    setFixedHeight(std::max(1, m_model->rowCount()) * SubmissionDelegate::kRowHeight + 2);
}

void SubmissionList::requestDelete(int row)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    // The row as drawn may be older than the history: while it is read again
    // after a write, or once its record is no draft any more, its bin deletes
    // nothing.
    if (m_vm->isLoadingSubmissions())
        return;
    const std::int64_t id = m_model->submission(row).id;
    const auto& held = m_vm->submissions();
    // Searched by id, since the same row number may be another record in the view model's list.
    const auto current = std::find_if(held.begin(), held.end(), [id](const EdiSubmissionSummaryDto& s) { return s.id == id; });
    // A record without a status also differs from "draft" and is refused.
    if (current == held.end() || current->status != std::optional<std::string>("draft"))
        return;
    m_vm->deleteSubmission(*current);
}

} // namespace vermix
