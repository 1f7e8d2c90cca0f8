#include "Views/Billing/ListTabParts.hpp"

#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"

#include <QListView>

namespace vermix::billingui {

GlassPrimaryButton* newItemButton(const QString& label, const QString& symbol)
{
    auto* button = new GlassPrimaryButton(label);
    button->setIcon(icon(symbol, Qt::white, 14));
    button->setIconSize(QSize(14, 14));
    button->setAccessibleName(label);
    button->setAutoDefault(false);
    return button;
}

void setUpRowList(QListView& list, const QString& accessibleName)
{
    list.setFrameShape(QFrame::NoFrame);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    styleSlimScrollBars(&list, 6);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setUniformItemSizes(true);
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    list.setAccessibleName(accessibleName);
    list.viewport()->setAutoFillBackground(false);
    list.setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

} // namespace vermix::billingui
