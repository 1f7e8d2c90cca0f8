/*
 * Shows four financial ratios as cards in an adaptive grid, with a note of caution underneath. The
 * constructor sets up the empty label, grid and note; refresh() then clears the grid and creates
 * new cards whenever the report's revision has changed. Cards are not updated in place: each takes
 * its value at construction and keeps it.
 */
#include "Views/Reporting/RatiosReportView.hpp"

#include "ViewModels/Reporting/ReportTexts.hpp"
#include "Views/DesignSystem/AdaptiveGrid.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/Reporting/ReportBlocks.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

// An absent value is passed on as it is, and reporttext::ratio() chooses the text for it. The
// suffix is the unit, a percent sign or a multiplication sign.
RatioCard::RatioCard(const QString& title, std::optional<double> value, const QString& suffix, const QString& subtitle,
                     QWidget* parent)
    : QWidget(parent)
    , m_title(title)
{
    QVBoxLayout* column = nullptr;
    QWidget* panel = reportui::card(16, 16, 6, &column);
    column->addWidget(theme::makeLabel(title, theme::font(TextStyle::Caption), theme::black(0.5)));
    m_value = theme::makeLabel(reporttext::ratio(value, suffix), theme::font(TextStyle::Title2, QFont::Bold), theme::black(0.88));
    column->addWidget(m_value);
    QLabel* sub = theme::makeLabel(subtitle, theme::font(TextStyle::Caption2), theme::black(0.4));
    sub->setWordWrap(true);
    column->addWidget(sub);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // Built from the label's text, so a screen reader hears the same formatted value that is on
    // screen. It needs m_value to be set already.
    setAccessibleName(title + QStringLiteral(" : ") + m_value->text());
}

// Reads the label back, so the answer is the formatted text with its unit and not the raw number.
QString RatioCard::valueText() const { return m_value->text(); }

RatiosReportView::RatiosReportView(ReportingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    m_empty = theme::makeLabel(QStringLiteral("Aucune donnée pour cet exercice."), theme::font(TextStyle::Caption),
                               theme::black(0.4));
    column->addWidget(m_empty);
    m_gridHolder = new QWidget;
    m_grid = new AdaptiveGrid(220, 14, m_gridHolder);
    column->addWidget(m_gridHolder);
    m_note = theme::makeLabel(QStringLiteral("Ratios approximatifs calculés depuis le plan comptable — à interpréter avec "
                                             "prudence, pas des ratios certifiés."),
                              theme::font(TextStyle::Caption2), theme::black(0.4));
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    connect(&vm, &ReportingViewModel::changed, this, &RatiosReportView::refresh);
    // Comes last because refresh() uses the label, the grid and the note without null checks.
    refresh();
}

// Asks the grid each time instead of keeping a list. A result should not be held across a
// refresh(), which clears the grid.
std::vector<RatioCard*> RatiosReportView::cards() const { return m_grid->cardsAs<RatioCard>(); }

void RatiosReportView::refresh()
{
    // The first call gets through because m_revision starts at a value that an ordinary revision
    // number does not reach.
    if (!m_vm || m_vm->reportRevision(ReportKind::ratios) == m_revision)
        return;
    m_revision = m_vm->reportRevision(ReportKind::ratios);
    const auto& ratios = m_vm->ratios();
    m_empty->setVisible(!ratios);
    m_gridHolder->setVisible(ratios.has_value());
    m_note->setVisible(ratios.has_value());
    // Clearing comes before the early return, so cards of an earlier record do not stay in the
    // hidden grid.
    m_grid->clear();
    if (!ratios)
        return;
    const QString times = QStringLiteral("×");
    // All four cards are added whenever there is a record, even if a single ratio has no value.
    // The order of the calls is the order in which they join the grid.
    m_grid->addCard(new RatioCard(QStringLiteral("Marge nette"), ratios->netMarginPercent, QStringLiteral("%"),
                                  QStringLiteral("Résultat net / CA")));
    m_grid->addCard(new RatioCard(QStringLiteral("Liquidité générale"), ratios->currentRatio, times,
                                  QStringLiteral("Actif circulant / Passif circulant")));
    m_grid->addCard(new RatioCard(QStringLiteral("Autonomie financière"), ratios->equityRatioPercent, QStringLiteral("%"),
                                  QStringLiteral("Capitaux propres / Total bilan")));
    m_grid->addCard(new RatioCard(QStringLiteral("Endettement"), ratios->debtToEquity, times,
                                  QStringLiteral("Dettes financières / Capitaux propres")));
}

} // namespace vermix
