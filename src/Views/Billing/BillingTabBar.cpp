/*
 * Draws the tabs of the billing screen as a row of checkable buttons over a rounded, faintly dark
 * background. A click on a segment first moves the checked state and then emits tabChosen, while a
 * call to setSelection() from outside moves the state silently. The checked states are always set
 * from m_selection's new value through m_segments, so the segments cannot drift apart.
 */
#include "Views/Billing/BillingTabBar.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace vermix {

BillingTabBar::BillingTabBar(BillingTab selection, QWidget* parent)
    : QWidget(parent)
    , m_selection(selection)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Onglets de la facturation"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const BillingTab tab : allBillingTabs()) {
        auto* segment = new QPushButton(billingTabTitle(tab));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFont(theme::font(theme::TextStyle::Callout));
        segment->setAccessibleName(billingTabTitle(tab));
        segment->setStyleSheet(QStringLiteral(
            "QPushButton { border: none; border-radius: 7px; padding: 5px 12px; background: transparent; color: rgba(0,0,0,0.7); }"
            "QPushButton:checked { background: white; color: black; font-weight: 600; }"
            "QPushButton:focus { outline: none; border: 1px solid palette(highlight); }"));
        // Wide enough for the title in the checked (semibold) face, so that no
        // title is cut when it is selected.
        QFont checkedFont = segment->font();
        checkedFont.setWeight(QFont::DemiBold);
        // The 2 * 12 repeats the horizontal padding of the style sheet above, so the two must
        // change together; a title 60 wide gets 60 + 24 + 4 = 88.
        segment->setMinimumWidth(QFontMetrics(checkedFont).horizontalAdvance(billingTabTitle(tab)) + 2 * 12 + 4);
        segment->setChecked(tab == selection);
        // clicked comes from user action and not from setChecked(), so setSelection() cannot echo
        // a tabChosen. Clicking the segment already checked would toggle it off; setSelection()
        // checks it again.
        connect(segment, &QPushButton::clicked, this, [this, tab] {
            setSelection(tab);
            emit tabChosen(tab);
        });
        row->addWidget(segment);
        m_segments[tab] = segment;
    }
}

void BillingTabBar::setSelection(BillingTab tab)
{
    m_selection = tab;
    for (const auto& [t, segment] : m_segments)
        segment->setChecked(t == tab);
}

void BillingTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 9), theme::black(0.06));
}

} // namespace vermix
