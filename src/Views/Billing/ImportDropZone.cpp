/*
 * Offers two ways into the past invoice import: dropping local files on the zone or picking one
 * with the button. Both end in a call on the import view model, and the zone keeps nothing but its
 * hover state. That model is held by reference, so it must outlive the widget.
 */
#include "Views/Billing/ImportDropZone.hpp"

#include "ViewModels/Billing/PastInvoiceImportViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QDragEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

namespace {

const QString kSymbol = QStringLiteral("square.and.arrow.down.on.square");

} // namespace

ImportDropZone::ImportDropZone(PastInvoiceImportViewModel& import, QWidget* parent)
    : QWidget(parent)
    , m_import(import)
{
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Zone d'import des anciennes factures"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(6);
    m_symbol = theme::makeSymbolLabel(kSymbol, theme::black(0.35), 22);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_hint = theme::makeLabel(QStringLiteral("Glissez ici une ancienne facture (PDF, ex. Qonto) pour l'importer"),
                              theme::font(theme::TextStyle::Caption), theme::black(0.55));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    m_choose = plainButton(QStringLiteral("Choisir un fichier…"), theme::font(theme::TextStyle::Caption, QFont::Bold),
                           theme::accent());
    m_choose->setAccessibleName(QStringLiteral("Choisir un fichier…"));
    // Keeps Enter in an enclosing dialog from pressing this button.
    m_choose->setAutoDefault(false);
    column->addWidget(m_choose, 0, Qt::AlignHCenter);
    connect(m_choose, &QPushButton::clicked, this, [this] { m_import.pickAndImportInvoice(); });
}

// Switches the hover look on or off. The symbol is a pixmap, so its new colour needs a new
// rendering at the current device pixel ratio, while the outline picks up its colour in
// paintEvent().
void ImportDropZone::setTargeted(bool targeted)
{
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    m_symbol->setPixmap(symbolPixmap(kSymbol, targeted ? theme::accent() : theme::black(0.35), 22, devicePixelRatioF()));
    update();
}

void ImportDropZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Stroked inside the edge: the rectangle is inset by half the line.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPen pen(m_targeted ? theme::accent() : theme::black(0.2), 1.5);
    // Qt counts dash lengths in pen widths, hence the division: 6 / 1.5 = 4 units, which gives
    // dashes and gaps of 6 pixels.
    pen.setDashPattern({6.0 / pen.widthF(), 6.0 / pen.widthF()});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(box, 16));
}

// Only drags that carry at least one local file are accepted and highlighted; dragMoveEvent()
// applies the same test as the pointer moves.
void ImportDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppedLocalFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void ImportDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppedLocalFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void ImportDropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void ImportDropZone::dropEvent(QDropEvent* event)
{
    // No leave event follows a drop, so the highlight must be reset here.
    setTargeted(false);
    const QStringList paths = droppedLocalFiles(event->mimeData());
    event->acceptProposedAction();
    // Passes on the whole list of paths; the zone does not pick among them.
    m_import.importDroppedFiles(paths);
}

} // namespace vermix
