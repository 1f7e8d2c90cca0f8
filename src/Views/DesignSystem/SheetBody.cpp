#include "Views/DesignSystem/SheetBody.hpp"

#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetItem>

#include <algorithm>

namespace vermix {

namespace {

// What the body keeps, at least, of a long content: a few rows to scroll through.
constexpr int kLeastHeight = 96;

} // namespace

SheetBody::SheetBody(int cap, QWidget* parent)
    : FocusScrollArea(parent)
    , m_cap(cap)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fields inside take the keyboard, not the area around them.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    styleSlimScrollBars(this, 4);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    setContent(content);
}

QVBoxLayout* SheetBody::column() const
{
    return qobject_cast<QVBoxLayout*>(widget()->layout());
}

void SheetBody::setContent(QWidget* content)
{
    if (QWidget* old = widget())
        old->removeEventFilter(this);
    setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on: the sheet's background shows
    content->installEventFilter(this);
    updateGeometry();
}

int SheetBody::contentHeight() const
{
    const QWidget* content = widget();
    const int hinted = content->sizeHint().expandedTo(content->minimumSizeHint()).height();
    // Wrapped texts take the height their laid-out width gives them.
    if (isVisible() && content->hasHeightForWidth())
        return std::max(hinted, content->heightForWidth(viewport()->width()));
    return hinted;
}

QSize SheetBody::sizeHint() const
{
    const QWidget* content = widget();
    const int frame = 2 * frameWidth();
    const int height = std::min(contentHeight(), m_cap);
    int width = content->sizeHint().expandedTo(content->minimumSizeHint()).width();
    // When it scrolls, the bar's room comes beside the content, not out of it.
    if (contentHeight() > std::min(m_cap, maximumHeight() - frame))
        width += verticalScrollBar()->sizeHint().width();
    return {width + frame, height + frame};
}

QSize SheetBody::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return {hint.width(), std::min(hint.height(), kLeastHeight)};
}

QVBoxLayout* SheetBody::addTo(QVBoxLayout& column, int cap)
{
    auto* body = new SheetBody(cap);
    body->column()->setSpacing(column.spacing());
    column.addWidget(body);
    return body->column();
}

bool SheetBody::fit(QWidget& sheet, int room)
{
    auto* body = sheet.findChild<SheetBody*>();
    if (!body || body->isHidden())
        return sheet.sizeHint().height() <= room;
    // The rest of the sheet asks for what it asks; the body takes what is left.
    const int share = QWidgetItem(body).sizeHint().height();
    const int rest = sheet.sizeHint().height() - share;
    const int limit = std::max(body->minimumSizeHint().height(), room - rest);
    if (body->maximumHeight() != limit)
        body->setMaximumHeight(limit);
    return rest + std::min(limit, body->sizeHint().height()) <= room;
}

void SheetBody::keepFocusInView()
{
    // Once the layouts have run: a refusal that leaves the keyboard where it
    // is, a message or a line that comes, a body that gets shorter.
    QTimer::singleShot(0, this, [this] {
        QWidget* field = QApplication::focusWidget();
        if (!field || !widget()->isAncestorOf(field))
            return;
        focus::bringIntoView(*field);
    });
}

void SheetBody::resizeEvent(QResizeEvent* event)
{
    FocusScrollArea::resizeEvent(event);
    keepFocusInView();
}

bool SheetBody::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget())
        return FocusScrollArea::eventFilter(watched, event);
    // The content grew or shrank (a row came, a message went): so does the body;
    // wrapped texts grow or shrink with its width too.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        keepFocusInView();
    } else if (event->type() == QEvent::Resize) {
        if (widget()->hasHeightForWidth() && static_cast<QResizeEvent*>(event)->oldSize().width() != widget()->width())
            updateGeometry();
        keepFocusInView();
    }
    return FocusScrollArea::eventFilter(watched, event);
}

} // namespace vermix
