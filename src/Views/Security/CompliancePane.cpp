/*
 * Shows the view model's compliance report, or an activity row while there is none.
 * CompliancePane::refresh() makes that choice, writes and colours the score, then hands the checks
 * to the model, from which the delegate paints label and recommendation. The two states exclude
 * each other: header and list appear together, and the activity row only without them.
 */
#include "Views/Security/CompliancePane.hpp"

#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "ViewModels/Security/SecurityTexts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

QVariant ComplianceCheckModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ComplianceCheckDto& check = record(index.row());
    // The spoken sentence puts the verdict into words, since on screen it is carried by the icon
    // and its colour alone.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return qstr(check.label) + (check.ok ? QStringLiteral(" — conforme. ") : QStringLiteral(" — à corriger. "))
            + qstr(check.recommendation);
    // The painted recommendation is fitted to one row's width, so the tooltip offers the text
    // without that limit.
    if (role == Qt::ToolTipRole)
        return plainToolTip(qstr(check.recommendation));
    // The label doubles as the row's id, so two checks with the same label would share one id.
    if (role == RowRecordIdRole)
        return qstr(check.label);
    return {};
}

ComplianceCheckDelegate::ComplianceCheckDelegate(QObject* parent)
    : GlassRowDelegate(58, 12, 8, parent)
{
}

void ComplianceCheckDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    const auto& model = static_cast<const ComplianceCheckModel&>(*index.model());
    const ComplianceCheckDto& check = model.record(index.row());
    const QRect inner = rect.adjusted(12, 10, -12, -10);
    const qreal dpr = painter.device()->devicePixelRatioF();
    const QRect icon(inner.left(), inner.top() + 1, 16, 16);
    painter.drawPixmap(icon, check.ok ? symbolPixmap(QStringLiteral("checkmark.circle.fill"), theme::named(NamedColor::Green), 16, dpr)
                                      : symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                     theme::named(NamedColor::Orange), 16, dpr));
    // QRect::right() is the last pixel inside, so a 16 pixel icon at 0 has its right edge at 15.
    // With inner 400 wide, the texts start 27 pixels in and are 399 - 15 - 12 = 372 wide.
    const QRect texts(icon.right() + 12, inner.top(), inner.right() - icon.right() - 12, inner.height());
    const QFont title = theme::font(TextStyle::Subheadline, QFont::Bold);
    const QFont caption = theme::font(TextStyle::Caption);
    const int titleHeight = QFontMetrics(title).height();
    painter.setFont(title);
    painter.setPen(theme::black(0.86));
    painter.drawText(QRect(texts.left(), texts.top(), texts.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     fitText(QFontMetrics(title), qstr(check.label), texts.width()));
    painter.setFont(caption);
    painter.setPen(theme::black(0.5));
    painter.drawText(QRect(texts.left(), texts.top() + titleHeight + 3, texts.width(), texts.height() - titleHeight - 3),
                     Qt::AlignLeft | Qt::AlignTop,
                     fitText(QFontMetrics(caption), qstr(check.recommendation), texts.width()));
}

CompliancePane::CompliancePane(SecurityCenterViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_progress = makeActivityRow(QMargins(8, 8, 8, 8));
    column->addWidget(m_progress);

    m_header = new QWidget;
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(theme::makeLabel(QStringLiteral("Score conformité"), theme::font(TextStyle::Headline), theme::black(0.86)));
    header->addStretch(1);
    m_score = theme::makeLabel(QString(), theme::systemFont(30, QFont::Bold, true), theme::black(0.86));
    header->addWidget(m_score);
    column->addWidget(m_header);

    m_model = new ComplianceCheckModel(this);
    m_list = new GlassRowList(new ComplianceCheckDelegate);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Contrôles de conformité"));
    column->addWidget(m_list);
    // Runs last because it touches the widgets and the model built above. They already sit in the
    // layout by then, which made them children of the pane; showing a widget that has no parent
    // would open it as a window of its own.
    refresh();
}

bool CompliancePane::showsProgress() const
{
    // isHidden() tells whether the row itself was hidden. isVisible() would also be false when the
    // pane or its window is not on screen, for example while another tab is selected.
    return !m_progress->isHidden();
}

void CompliancePane::refresh()
{
    const std::optional<ComplianceDto>& compliance = m_vm.compliance();
    m_progress->setVisible(!compliance);
    m_header->setVisible(compliance.has_value());
    m_list->setVisible(compliance.has_value());
    // Without a report the score and the model keep their former content, which stays out of sight
    // because header and list were hidden above.
    if (!compliance)
        return;
    m_score->setText(qstr(numtext::integer(compliance->score)) + QLatin1Char('%'));
    switch (securitytext::scoreBand(compliance->score)) {
    case securitytext::ScoreBand::good:
        theme::setTextColor(m_score, theme::named(NamedColor::Green));
        break;
    case securitytext::ScoreBand::fair:
        theme::setTextColor(m_score, theme::named(NamedColor::Orange));
        break;
    case securitytext::ScoreBand::poor:
        theme::setTextColor(m_score, theme::named(NamedColor::Red));
        break;
    }
    // Built from the label's own text, so it has to follow setText(). A score of 85 is read out
    // with its caption and the percent sign, not as a bare figure.
    m_score->setAccessibleName(QStringLiteral("Score conformité : ") + m_score->text());
    m_model->setRecords(compliance->checks);
}

} // namespace vermix
