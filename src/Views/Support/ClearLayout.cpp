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

} // namespace vermix
