#include "Views/Login/LoginView.hpp"

#include "Services/UpdateService.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"
#include "Views/DesignSystem/AppLogo.hpp"

#include "ViewModels/LoginViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/FocusScrollArea.hpp"
#include "Views/Login/LoginSupport.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix {

using namespace loginui;

WindowMaximizer::WindowMaximizer(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
}

void WindowMaximizer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_enabled || m_adjusted)
        return;
    m_adjusted = true;
    // After the screen has been placed in its window; once per screen, never again.
    QTimer::singleShot(0, this, [this] {
        QWidget* top = window();
        if (top && top != this && top->screen())
            top->showMaximized();
    });
}

// =============================================================================================
// Screen
// =============================================================================================

LoginView::LoginView(LoginViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The screen is drawn light whatever the system's appearance.
    setPalette(theme::lightPalette());
    setAutoFillBackground(false);

    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new GlassBackground(this);
    stack->addWidget(backdrop);
    // The bottom layer, drawn in every frame of the screen.
    m_backdrop = backdrop;
    m_backdrop->installEventFilter(this);

    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(28, 28, 28, 28);
    row->setSpacing(24);

    auto* brandHolder = new QWidget(content);
    brandHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* brandLayout = new QHBoxLayout(brandHolder);
    brandLayout->setContentsMargins(0, 0, 0, 0);
    brandLayout->setSpacing(0);
    m_brand = new BrandPanel(brandHolder);
    brandLayout->addStretch(1);
    brandLayout->addWidget(m_brand, 1000);
    brandLayout->addStretch(1);
    row->addWidget(brandHolder, 1);

    m_scroll = new FocusScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // a click on the panel leaves the fields' focus alone
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scrolled = new QWidget;
    m_scrolled->setAutoFillBackground(false);
    auto* scrolledLayout = new QVBoxLayout(m_scrolled);
    scrolledLayout->setContentsMargins(0, 40, 0, 40);
    scrolledLayout->setSpacing(0);
    scrolledLayout->addStretch(1);
    // Centred, as wide as the panel allows up to its 380 points.
    auto* formRow = new QHBoxLayout;
    formRow->setContentsMargins(0, 0, 0, 0);
    formRow->setSpacing(0);
    m_form = new LoginForm(m_vm, m_scrolled);
    m_form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    formRow->addStretch(1);
    formRow->addWidget(m_form, 1000);
    formRow->addStretch(1);
    scrolledLayout->addLayout(formRow);
    scrolledLayout->addStretch(1);
    m_scroll->setWidget(m_scrolled);
    m_scrolled->setAutoFillBackground(false); // setWidget() turned it on: the glass shows through
    // The slim scroll bar, kept clear of the panel's rounded corners.
    styleSlimScrollBars(m_scroll, 22);
    m_scroll->viewport()->installEventFilter(this);

    m_formPanel = glassPanel(m_scroll, 28, 0.0, content);
    m_formPanel->setMaximumWidth(kFormPanelMaximumWidth);
    m_formPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(m_formPanel, 1);

    stack->addWidget(content);
    stack->setCurrentWidget(content);

    m_maximizer = new WindowMaximizer(this);

    QPointer<LoginView> self(this);
    m_vm.setOnSuccess([self] {
        if (self)
            emit self->signedIn();
    });
}

void LoginView::setWindowAdjustmentEnabled(bool enabled)
{
    m_maximizer->setEnabled(enabled);
}

bool LoginView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_backdrop && event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // Queued: the frame is finished and on the screen before anyone hears of it.
        QTimer::singleShot(0, this, [this] { emit firstPainted(); });
    }
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitScrolledContent();
    return QWidget::eventFilter(watched, event);
}

void LoginView::fitScrolledContent()
{
    // At least the visible height between the two 40-point paddings, so the form sits centred
    // when it fits and the panel can always scroll by those paddings.
    m_scrolled->setMinimumHeight(m_scroll->viewport()->height() + 80);
}

} // namespace vermix
