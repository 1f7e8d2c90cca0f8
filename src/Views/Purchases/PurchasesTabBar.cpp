/*
 * Builds one checkable button per purchases tab and keeps a single one checked through an
 * exclusive group. A click stores the tab and emits tabChosen(), while setSelection() changes the
 * same state without a signal, so the owner can push its selection back without causing a loop.
 */
#include "Views/Purchases/PurchasesTabBar.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace vermix {

PurchasesTabBar::PurchasesTabBar(QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setMaximumWidth(420);
    setAccessibleName(QStringLiteral("Onglets des achats"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    m_group->setExclusive(true);
    const QString style = QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; padding: 4px 8px; background: transparent; color: rgba(0,0,0,0.75); }"
        "QPushButton:checked { background: white; color: black; font-weight: 600; }"
        "QPushButton:focus { outline: none; border: 1px solid %1; }")
                              .arg(theme::accent(0.7).name(QColor::HexArgb));
    for (const PurchasesTab tab : allPurchasesTabs()) {
        auto* button = new QPushButton(purchasesTabTitle(tab), this);
        button->setCheckable(true);
        button->setFont(theme::font(theme::TextStyle::Callout));
        // Room for the title in bold, as the selected segment draws it.
        button->setMinimumWidth(QFontMetrics(theme::font(theme::TextStyle::Callout, QFont::Bold))
                                    .horizontalAdvance(purchasesTabTitle(tab)) + 18);
        button->setStyleSheet(style);
        button->setAccessibleName(purchasesTabTitle(tab));
        button->setCursor(Qt::PointingHandCursor);
        m_group->addButton(button);
        m_segments[tab] = button;
        layout->addWidget(button, 1);
        // clicked() is not emitted by setChecked(), which is what keeps setSelection() silent.
        connect(button, &QPushButton::clicked, this, [this, tab] {
            m_selection = tab;
            emit tabChosen(tab);
        });
    }
    // An exclusive group checks nothing by itself, so the default tab is checked here, after every
    // segment exists.
    m_segments[m_selection]->setChecked(true);
}

void PurchasesTabBar::setSelection(PurchasesTab tab)
{
    m_selection = tab;
    // The exclusive group unchecks the previous segment.
    m_segments[tab]->setChecked(true);
}

void PurchasesTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::black(0.06));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace vermix
