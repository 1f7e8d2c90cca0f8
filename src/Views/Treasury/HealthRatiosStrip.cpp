/*
 * Shows four ratio cards in a row and fills them from the view model. The static cards method
 * turns one set of ratios into texts, icon names and tints, while the constructor builds empty
 * labels and refresh copies the results into them. The two sides are joined by index alone, so the
 * order of the entries in cards is the order on screen.
 */
#include "Views/Treasury/HealthRatiosStrip.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

QString HealthRatiosStrip::wholeEuros(double value)
{
    return qstr(numtext::noDecimals(value)) + QStringLiteral(" €");
}

std::array<HealthRatiosStrip::Card, 4> HealthRatiosStrip::cards(const TreasuryHealthRatiosDto& r)
{
    QColor daysTint = theme::black(0.6);
    // Below 30 days is red, from 30 to just under 90 orange, from 90 green, and without a figure
    // the tint stays grey. For example, 29.7 days reads "30 j" but is still red.
    if (r.daysOfCashLeft) {
        const double days = *r.daysOfCashLeft; // the unrounded value decides
        daysTint = theme::named(days < 30 ? NamedColor::Red : days < 90 ? NamedColor::Orange : NamedColor::Green);
    }
    // A missing amount is shown as 0 €, whereas missing days show a dash. A missing working
    // capital also counts as not negative, so its icon is green.
    return {{
        {QStringLiteral("Trésorerie nette"), wholeEuros(r.netTreasury.value_or(0)), QString(), QStringLiteral("banknote"),
         theme::accent()},
        {QStringLiteral("BFR estimé"), wholeEuros(r.bfrEstimate.value_or(0)), QStringLiteral("Clients − fournisseurs (approx.)"),
         QStringLiteral("arrow.left.arrow.right"),
         theme::named(r.bfrEstimate && *r.bfrEstimate < 0 ? NamedColor::Orange : NamedColor::Green)},
        {QStringLiteral("Jours de trésorerie"),
         r.daysOfCashLeft ? qstr(numtext::noDecimals(*r.daysOfCashLeft)) + QStringLiteral(" j") : QStringLiteral("—"),
         QStringLiteral("au rythme des 90 derniers jours"), QStringLiteral("hourglass"), daysTint},
        {QStringLiteral("Charges mensuelles"), wholeEuros(r.monthlyBurn.value_or(0)), QStringLiteral("moyenne 6 mois"),
         QStringLiteral("chart.line.downtrend.xyaxis"), theme::black(0.6)},
    }};
}

HealthRatiosStrip::HealthRatiosStrip(TreasuryViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    for (std::size_t i = 0; i < 4; ++i) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        auto* head = new QHBoxLayout;
        head->setSpacing(6);
        m_icons[i] = new QLabel;
        head->addWidget(m_icons[i]);
        m_titles[i] = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
        head->addWidget(m_titles[i], 1);
        column->addLayout(head);
        m_values[i] = theme::makeLabel(QString(), theme::font(TextStyle::Title3, QFont::Bold), theme::black(0.88));
        column->addWidget(m_values[i]);
        m_subtitles[i] = theme::makeLabel(QString(), theme::font(TextStyle::Caption2), theme::black(0.4));
        column->addWidget(m_subtitles[i]);
        column->addStretch(1);
        row->addWidget(glassPanel(content, 16, 0), 1);
    }
    // Comes last, since it writes to the labels created in the loop.
    refresh();
}

void HealthRatiosStrip::refresh()
{
    // Without ratios the labels keep the texts they had; this method does not hide the strip.
    if (!m_vm || !m_vm->healthRatios())
        return;
    const auto all = cards(*m_vm->healthRatios());
    for (std::size_t i = 0; i < 4; ++i) {
        m_titles[i]->setText(all[i].title);
        m_values[i]->setText(all[i].value);
        m_values[i]->setAccessibleName(all[i].title);
        m_subtitles[i]->setText(all[i].subtitle);
        // The first card has no subtitle, and a hidden label takes no room in its column.
        m_subtitles[i]->setVisible(!all[i].subtitle.isEmpty());
        // Rendered for the pixel ratio the widget has at this call. The tint is also stored as a
        // property, because it cannot be read back from the label's text or icon name.
        m_icons[i]->setPixmap(symbolPixmap(all[i].icon, all[i].tint, 13, devicePixelRatioF()));
        m_icons[i]->setProperty("tint", all[i].tint);
    }
}

} // namespace vermix
