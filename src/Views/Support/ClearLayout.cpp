/*
 * Both functions walk a layout depth first, going from an item into its inner layout; the first
 * takes items out, the second only reads them.
 */
#include "Views/Support/ClearLayout.hpp"

#include <QLayout>
#include <QWidget>

namespace vermix {

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        // A nested layout is its own item: deleted once, here.
        delete item;
    }
}

void showAddedWidgets(QLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            // A widget hidden by an explicit hide() carries this attribute and stays hidden.
            if (w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                w->show();
        } else if (QLayout* inner = item->layout()) {
            showAddedWidgets(inner);
        }
    }
}

} // namespace vermix
