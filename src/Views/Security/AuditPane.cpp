/*
 * Turns the view model's audit events into a list of painted rows. AuditPane::refresh() copies the
 * events into the model when they differ from the last copy; the delegate reads whole records back
 * from that model to paint them, while data() serves the same events as one spoken sentence or as
 * an id. The model has to exist before the first refresh(), which the constructor therefore runs
 * last.
 */
#include "Views/Security/AuditPane.hpp"

#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "ViewModels/Security/SecurityTexts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

QVariant AuditEventModel::data(const QModelIndex& index, int role) const
{
    // An invalid index or a row past the end gives an empty variant, so record() is not asked for
    // a row that is missing.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const AuditEventDto& event = record(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return qstr(event.action) + QStringLiteral(", ") + securitytext::auditCaption(event) + QStringLiteral(", ")
            + securitytext::auditTime(event.createdAt);
    if (role == RowRecordIdRole)
        return qlonglong(event.id);
    return {};
}

AuditEventDelegate::AuditEventDelegate(QObject* parent)
    : GlassRowDelegate(56, 12, 8, parent)
{
}

void AuditEventDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    // The cast needs an index that comes straight from an AuditEventModel; a proxy model set on
    // the list would break it.
    const auto& model = static_cast<const AuditEventModel&>(*index.model());
    const AuditEventDto& event = model.record(index.row());
    const QRect inner = rect.adjusted(12, 10, -12, -10);
    painter.drawPixmap(QRect(inner.left(), inner.top() + 1, 16, 16),
                       symbolPixmap(QStringLiteral("recordingtape"), theme::named(NamedColor::Blue), 16,
                                    painter.device()->devicePixelRatioF()));
    const QFont caption = theme::font(TextStyle::Caption);
    QFont digits = caption;
    const QString time = securitytext::auditTime(event.createdAt);
    const int timeWidth = QFontMetrics(digits).horizontalAdvance(time) + 2;
    painter.setFont(digits);
    painter.setPen(theme::black(0.45));
    painter.drawText(QRect(inner.right() - timeWidth, inner.top(), timeWidth, QFontMetrics(digits).height()),
                     Qt::AlignRight | Qt::AlignVCenter, time);

    // The time keeps its full width and the texts take what is left. With inner 400 wide and a
    // time box of 80, that is 400 - 28 - 80 - 12 = 280, where 28 is the 16 pixel icon plus a 12
    // pixel gap.
    const QRect texts(inner.left() + 28, inner.top(), inner.width() - 28 - timeWidth - 12, inner.height());
    const QFont title = theme::font(TextStyle::Subheadline, QFont::Bold);
    const int titleHeight = QFontMetrics(title).height();
    painter.setFont(title);
    painter.setPen(theme::black(0.86));
    painter.drawText(QRect(texts.left(), texts.top(), texts.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     fitText(QFontMetrics(title), qstr(event.action), texts.width()));
    painter.setFont(caption);
    painter.setPen(theme::black(0.48));
    painter.drawText(QRect(texts.left(), texts.top() + titleHeight + 3, texts.width(), texts.height() - titleHeight - 3),
                     Qt::AlignLeft | Qt::AlignTop, fitText(QFontMetrics(caption), securitytext::auditCaption(event), texts.width()));
}

AuditPane::AuditPane(SecurityCenterViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_model = new AuditEventModel(this);
    m_list = new GlassRowList(new AuditEventDelegate);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Journal d'audit"));
    column->addWidget(m_list);
    refresh();
}

void AuditPane::refresh()
{
    // Comparing with the last copy shown leaves the rows alone when a refresh was caused by some
    // other change.
    if (m_shown == m_vm.auditEvents())
        return;
    m_shown = m_vm.auditEvents();
    m_model->setRecords(m_shown);
}

} // namespace vermix
