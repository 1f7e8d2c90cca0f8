/*
 * Shows a drop zone that switches between an invitation to drop or choose a file and a busy
 * notice, following the view model's analysing state through refresh(). The drag handlers accept
 * only drags that carry local files and drive setTargeted(), which animates m_highlight between 0
 * and 1. That one value sets the tint, the border and the tile, so painting needs no other hover
 * state. Dropped paths and the file button both end in the view model, which does the analysis.
 */
#include "Views/Purchases/AnalyzeSection.hpp"

#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vermix {

using namespace purchasesui;

namespace {

// Draws at twice the size for sharp results on dense screens: 96 by 96 pixels with a ratio of 2
// paint as 48 by 48 units. The tint's opacity runs from 0.12 at highlight 0 to 0.22 at highlight
// 1.
QPixmap tilePixmap(bool analyzing, qreal highlight)
{
    const int side = 48;
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::accent(0.12 + 0.10 * highlight));
    painter.drawPath(continuousRoundedRect(QRectF(0, 0, side, side), 12));
    const QString symbol = analyzing ? QStringLiteral("arrow.triangle.2.circlepath")
                                     : QStringLiteral("doc.text.magnifyingglass");
    // The 24-unit symbol is centred by a margin of (48 - 24) / 2 = 12. The source rectangle counts
    // real pixels, hence 48 for a symbol 24 wide at scale 2.
    painter.drawPixmap(QRectF(12, 12, 24, 24), symbolPixmap(symbol, theme::accent(), 24, 2), QRectF(0, 0, 48, 48));
    return pixmap;
}

} // namespace

AnalyzeSection::AnalyzeSection(PurchasesViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_animation(new QVariantAnimation(this))
{
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Zone de dépôt des factures"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 22, 20, 22);
    layout->setSpacing(8);
    m_tile = new QLabel;
    m_tile->setFixedSize(48, 48);
    layout->addWidget(m_tile, 0, Qt::AlignHCenter);

    m_idle = new QWidget;
    auto* idle = new QVBoxLayout(m_idle);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(4);
    idle->addWidget(theme::makeLabel(QStringLiteral("Glissez une facture ici"), theme::font(TextStyle::Callout, QFont::Bold),
                          theme::black(0.85)),
                    0, Qt::AlignHCenter);
    QLabel* hint = theme::makeLabel(QStringLiteral("PDF, JPG ou PNG — OCR complet : fournisseur, TVA, HT/TTC et compte de charge "
                                        "suggéré automatiquement."),
                         theme::font(TextStyle::Caption), theme::black(0.5));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    idle->addWidget(hint);
    m_choose = plainButton(QStringLiteral("ou choisir un fichier…"), theme::font(TextStyle::Caption, QFont::Bold),
                           theme::accent(), QStringLiteral("folder"));
    connect(m_choose, &QPushButton::clicked, this, [this] { m_vm.pickAndAnalyzeInvoice(); });
    idle->addWidget(m_choose, 0, Qt::AlignHCenter);
    layout->addWidget(m_idle);

    m_busy = new QWidget;
    auto* busy = new QVBoxLayout(m_busy);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(6);
    busy->addWidget(new ActivityIndicator(ActivityIndicator::Size::Small), 0, Qt::AlignHCenter);
    m_busyText = theme::makeLabel(QStringLiteral("Analyse OCR en cours…"), theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.75));
    busy->addWidget(m_busyText, 0, Qt::AlignHCenter);
    layout->addWidget(m_busy);

    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores the value first, because both the tile and the next paintEvent()
    // read m_highlight.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_highlight = value.toReal();
        m_tile->setPixmap(tilePixmap(m_vm.isAnalyzing(), m_highlight));
        update();
    });
    // Seeded with the opposite of the current state so the first refresh() does not return early.
    // When idle, m_shownBusy starts as true, differs from false, and the idle part is shown and
    // the busy part hidden.
    m_shownBusy = !m_vm.isAnalyzing();
    refresh();
}

void AnalyzeSection::refresh()
{
    const bool analyzing = m_vm.isAnalyzing();
    if (analyzing == m_shownBusy)
        return;
    m_shownBusy = analyzing;
    m_idle->setVisible(!analyzing);
    m_busy->setVisible(analyzing);
    // Passes the current highlight, so a change of state during a hover keeps the tile's tint.
    m_tile->setPixmap(tilePixmap(analyzing, m_highlight));
}

// The preferred width is fixed at 520, while the height still comes from the layout.
QSize AnalyzeSection::sizeHint() const
{
    return QSize(520, QWidget::sizeHint().height());
}

// Starts from the current highlight, not from an end point, so a drag that leaves halfway fades
// back without a jump: left at 0.4, it runs from 0.4 to 0. Repeated calls with the same value do
// nothing.
void AnalyzeSection::setTargeted(bool targeted)
{
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    m_animation->stop();
    m_animation->setStartValue(m_highlight);
    m_animation->setEndValue(targeted ? 1.0 : 0.0);
    // While hidden there is nothing to animate, so the value goes straight to its end.
    if (isVisible())
        m_animation->start();
    else
        m_highlight = targeted ? 1.0 : 0.0;
    update();
}

void AnalyzeSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline and is at most 2 wide, so 1 unit falls outside it; the
    // inset of 1.5 keeps that from being clipped.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QPainterPath shape = continuousRoundedRect(box, 16);
    painter.fillPath(shape, ultraThinMaterial());
    if (m_highlight > 0)
        painter.fillPath(shape, theme::accent(0.08 * m_highlight));
    // The colour switches at the halfway point, while the width grows steadily from 1.5 to 2.
    QColor border = m_highlight > 0.5 ? theme::accent(0.6) : theme::black(0.15);
    QPen pen(border, 1.5 + 0.5 * m_highlight);
    // Qt measures dashes in pen widths, so dividing keeps them at 7 on and 5 off as the pen
    // thickens: at width 2 the pattern is 3.5 and 2.5.
    pen.setDashPattern({7.0 / pen.widthF(), 5.0 / pen.widthF()});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

// Refusing the drag here leaves the zone without its highlight, so text or web content dragged
// across it changes nothing.
void AnalyzeSection::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppedLocalFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void AnalyzeSection::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppedLocalFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void AnalyzeSection::dragLeaveEvent(QDragLeaveEvent* event)
{
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

// A drop is not followed by a leave event, so the highlight is ended here, before the paths are
// checked. The paths are copied out of the event first, since its data is only valid while it is
// being handled.
void AnalyzeSection::dropEvent(QDropEvent* event)
{
    setTargeted(false);
    const QStringList paths = droppedLocalFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_vm.analyzeDroppedFiles(paths);
}

} // namespace vermix
