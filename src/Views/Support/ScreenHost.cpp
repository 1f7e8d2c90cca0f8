/*
 * Builds the screen on show in the order view model, view, first load, and takes it down with the
 * widgets first.
 */
#include "Views/Support/ScreenHost.hpp"

#include "Views/DesignSystem/FocusScrollArea.hpp"
#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"

#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vermix {

ScreenHost::ScreenHost(MakeViewModel makeViewModel, MakeView makeView, Start start, QWidget* parent)
    : QWidget(parent)
    , m_makeViewModel(std::move(makeViewModel))
    , m_makeView(std::move(makeView))
    , m_start(std::move(start))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new FocusScrollArea;
    setUpClearScrollArea(m_scroll);
    keepVerticalScrollBarRoom(m_scroll);
    layout->addWidget(m_scroll);
}

// Left to itself, ~QWidget would delete the children only after the members, the view model among
// them, are gone.
ScreenHost::~ScreenHost()
{
    // The widgets go before the view model they observe.
    delete m_scroll;
    m_scroll = nullptr;
    m_viewModel.reset();
}

void ScreenHost::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Later shows stop here; if the maker returned null, the next show tries again.
    if (m_viewModel || !m_makeViewModel)
        return;
    m_viewModel = m_makeViewModel();
    if (!m_viewModel)
        return;
    m_view = m_makeView(*m_viewModel);
    // The scroll area now owns the view, so deleting m_scroll deletes it too.
    m_scroll->setWidget(m_view);
    m_view->setAutoFillBackground(false); // setWidget() turned it on; the glass panel shows through
    if (m_start)
        m_start(*m_viewModel);
}

} // namespace vermix
