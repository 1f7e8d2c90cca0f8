/*
 * Lists the first detected recurring series, one row each, or a note when there are none. The
 * constructor builds the fixed frame and an empty row container, then calls refresh, which takes
 * its data from the view model. refresh compares the new series with the copy kept from the last
 * build and replaces the rows only on a difference. The two static methods make the texts of a
 * row.
 */
#include "Views/Treasury/RecurringCard.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

// The frequency is not translated, and a missing date becomes a dash: "monthly · prochaine le —".
QString RecurringCard::subtitleText(const RecurringSeriesDto& series)
{
    return qstr(series.frequency.value_or("")) + QStringLiteral(" · prochaine le ") + qstr(series.nextExpectedDate.value_or("—"));
}

// Only the plus sign is added here; a minus comes with the number itself. The sign follows the
// unrounded amount, so 0.4 gives "+0 €".
QString RecurringCard::amountText(double averageAmount)
{
    return (averageAmount >= 0 ? QStringLiteral("+") : QString()) + qstr(numtext::noDecimals(averageAmount)) + QStringLiteral(" €");
}

RecurringCard::RecurringCard(TreasuryViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(theme::makeSymbolLabel(QStringLiteral("arrow.triangle.2.circlepath.circle"), theme::black(0.85), 13));
    header->addWidget(theme::makeLabel(QStringLiteral("Opérations récurrentes détectées"),
                                       theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.85)));
    header->addStretch(1);
    column->addLayout(header);
    m_emptyNote = theme::makeLabel(QStringLiteral("Aucune récurrence détectée pour l'instant."), theme::font(TextStyle::Caption),
                                     theme::black(0.4));
    column->addWidget(m_emptyNote);
    // The rows have a container of their own, so they can be hidden or cleared without touching
    // the header and the note.
    m_rows = new QWidget;
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(6);
    column->addWidget(m_rows);
    column->addStretch(1);
    outer->addWidget(glassPanel(body, 18, 0));
    refresh();
}

// Reads the texts from the live labels, so it reports what is on screen and not what the view
// model holds now.
QStringList RecurringCard::rowLabels() const
{
    QStringList out;
    for (QLabel* label : m_labels)
        out << label->text();
    return out;
}

void RecurringCard::refresh()
{
    if (!m_vm)
        return;
    const auto& all = m_vm->recurringSeries();
    // The minimum keeps the end iterator inside the source: eight series give five rows, three
    // give three. The copy can then be kept for the next comparison.
    const std::vector<RecurringSeriesDto> shown(all.begin(), all.begin() + std::ptrdiff_t(std::min(all.size(), kShown)));
    m_emptyNote->setVisible(shown.empty());
    m_rows->setVisible(!shown.empty());
    // Rebuilt only when the series moved: at most five small rows.
    if (shown.size() == m_shown.size()
        && std::equal(shown.begin(), shown.end(), m_shown.begin(), [](const auto& a, const auto& b) {
               // Order matters, as series are compared pair by pair. On a first call without
               // series both lists are empty, so nothing is built and the note alone is shown.
               return a.identity() == b.identity() && a.averageAmount == b.averageAmount && a.frequency == b.frequency;
           }))
        return;
    m_shown = shown;
    clearLayout(m_rowLayout);
    // These pointers refer to labels in the rows just cleared, so they must go at the same time or
    // rowLabels would read stale ones.
    m_labels.clear();
    for (const auto& series : shown) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* label = theme::makeLabel(qstr(series.label.value_or("—")), theme::font(TextStyle::Caption, QFont::Bold),
                                       theme::black(0.85));
        label->setMinimumWidth(40);
        // The label's own text width is ignored, so a long name cannot widen the card; the label
        // takes the space left beside the amount, down to 40 pixels.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(label);
        texts->addWidget(theme::makeLabel(subtitleText(series), theme::font(TextStyle::Caption2), theme::black(0.45)));
        layout->addLayout(texts, 1);
        // The same test as in amountText, so a zero average has both the plus sign and the green
        // colour.
        const bool incoming = series.averageAmount >= 0;
        layout->addWidget(theme::makeLabel(amountText(series.averageAmount), theme::font(TextStyle::Caption, QFont::Bold),
                                           incoming ? theme::named(NamedColor::Green) : theme::black(0.75)),
                          0, Qt::AlignVCenter);
        m_rowLayout->addWidget(row);
        m_labels.push_back(label);
    }
}

} // namespace vermix
