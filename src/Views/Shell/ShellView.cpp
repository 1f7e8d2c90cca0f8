/*
 * Lays out the signed-in shell, a fixed-width sidebar beside a detail panel over a backdrop, and
 * maps navigation ids to the screens the panel can show. A click on a sidebar row only sets the
 * selection in ShellViewModel; its changed signal runs refresh(), which updates header, footer and
 * rows and then has showSelectedModule() replace the panel's content if the id differs. User data
 * is handed to the view model at each non-spontaneous show, and the company name is loaded then
 * and again when AppState reports a company change. The sidebar and the panel must exist before
 * the first refresh().
 */
#include "Views/Shell/ShellView.hpp"

#include "Services/AuthService.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"
#include "ViewModels/AppState.hpp"
#include "ViewModels/ShellViewModel.hpp"
#include "ViewModels/ViewModelSupport.hpp"
#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "ViewModels/Home/LaunchCenterViewModel.hpp"
#include "Views/Accounting/AccountingView.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Home/ChangelogView.hpp"
#include "Views/Home/DashboardView.hpp"
#include "Views/Home/LaunchCenterView.hpp"
#include "Views/DesignSystem/ElidedLabel.hpp"
#include "Views/Support/ScreenHost.hpp"
#include "Views/Shell/SidebarRow.hpp"
#include "Views/Billing/BillingView.hpp"
#include "Views/Company/CompanyView.hpp"
#include "Views/FixedAssets/FixedAssetsView.hpp"
#include "Views/Hr/HrView.hpp"
#include "Views/Expenses/ExpenseReportsView.hpp"
#include "Views/Purchases/PurchasesView.hpp"
#include "Views/Reporting/ReportingView.hpp"
#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "Views/Security/SecurityCenterView.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Views/Simulator/SimulatorView.hpp"
#include "Views/TaxReturns/TaxReturnsView.hpp"
#include "Views/Treasury/TreasuryView.hpp"
#include "Views/Users/UsersView.hpp"
#include "ViewModels/Users/UsersViewModel.hpp"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <utility>
#include <vector>

namespace vermix {

namespace {

// Taken from SidebarRow so that the sidebar and its rows agree on one width.
constexpr int kSidebarWidth = SidebarRow::kSidebarWidth;
constexpr qreal kSidebarRadius = 24;
constexpr qreal kDetailRadius = 24;

// Returns a pointer into the navigation table, or null for an id that is not in it, the empty
// string included. The callers use null to mean "fall back to the dashboard".
const NavItem* navItemFor(const QString& id)
{
    for (const NavItem& item : ShellViewModel::navigationTable()) {
        if (qstr(item.id) == id)
            return &item;
    }
    return nullptr;
}

// The detail panel of a module whose screens are not part of this build.
class UnbuiltModuleView : public QWidget {
public:
    // The title comes from the caller; the stretch below it keeps it at the top of the panel.
    UnbuiltModuleView(const QString& label, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("UnbuiltModule"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(28, 28, 28, 28);
        column->addWidget(theme::makeLabel(label, theme::systemFont(26, QFont::Bold, true), theme::black(0.9), this));
        column->addStretch(1);
    }
};

// The sidebar's frosted background: lighter and more opaque than a panel.
class SidebarSurface : public QWidget {
public:
    explicit SidebarSurface(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("Sidebar"));
        new GlassShadow(this, kSidebarRadius, GlassShadowLook {theme::black(0.06), 20, QPointF(0, 10)});
    }

protected:
    // The glass surface is rendered once and kept as a pixmap, so an ordinary repaint only copies
    // it.
    void paintEvent(QPaintEvent*) override
    {
        const qreal dpr = devicePixelRatioF();
        // Sizes are compared in logical pixels: a 520 x 1600 pixmap at ratio 2 matches a 260 x 800
        // widget. The ratio is tested as well, since moving to another screen can change it while
        // the size stays the same.
        if (m_surface.isNull() || m_surface.deviceIndependentSize() != QSizeF(size()) || m_surface.devicePixelRatio() != dpr) {
            QColor fill = ultraThinMaterial();
            // The material, then white at 35 % over it.
            const qreal a1 = fill.alphaF();
            const qreal a2 = 0.35;
            const qreal alpha = a1 + a2 * (1 - a1);
            // Source-over blending with straight alpha: each colour is weighted by its coverage,
            // then divided by the combined alpha. With a material of alpha 0.6 and channel 0.5,
            // alpha is 0.6 + 0.35 * 0.4 = 0.74 and the channel (0.5 * 0.6 * 0.65 + 0.35) / 0.74,
            // about 0.74. As alpha is at least 0.35, the division is never by zero.
            const auto mix = [&](qreal c1, qreal c2) { return (c1 * a1 * (1 - a2) + c2 * a2) / alpha; };
            fill = QColor::fromRgbF(float(mix(fill.redF(), 1.0)), float(mix(fill.greenF(), 1.0)), float(mix(fill.blueF(), 1.0)),
                                    float(alpha));
            m_surface = renderGlassSurface(size(), dpr,
                                           GlassSurfaceLook {kSidebarRadius, fill, theme::white(0.85), theme::white(0.2), 1.0});
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_surface);
    }

private:
    QPixmap m_surface;
};

} // namespace

// The user's badge: the initials on an accent-tinted disc.
class AvatarBadge : public QWidget {
public:
    explicit AvatarBadge(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(32, 32);
    }

    // The cached drawing must be dropped before the repaint, or the badge would go on showing the
    // previous initials.
    void setText(const QString& text)
    {
        m_text = text;
        m_paintCache.clear();
        update();
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter target(this);
        m_paintCache.paint(*this, target, 0, [this](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            // No pen for the disc, so it has no outline; the pen is set again below because the
            // text is drawn with it.
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::accent(0.2));
            painter.drawEllipse(rect());
            painter.setFont(theme::font(theme::TextStyle::Footnote, QFont::Bold));
            painter.setPen(theme::black(0.75));
            painter.drawText(rect(), Qt::AlignCenter, m_text);
        });
    }

private:
    QString m_text;
    PaintCache m_paintCache;
};

// ---------------------------------------------------------------------------------------------

namespace {

using EntryViewMaker = QWidget* (*)(AppState&, QWidget*);

// The screen of each navigation id that this build has. A module adds its one
// line here, the id as in the sidebar and the host of its view model and view:
//     {QStringLiteral("treasury"), hostScreen<TreasuryViewModel, TreasuryView>},
// (TreasuryViewModel derives from ModuleViewModel; TreasuryView takes it by reference.)
const std::vector<std::pair<QString, EntryViewMaker>>& entryViewMakers()
{
    // Built on the first call and shared afterwards. The entries are plain function pointers, so a
    // lambda added here must capture nothing. Ids are matched exactly and the first match wins.
    static const std::vector<std::pair<QString, EntryViewMaker>> makers {
        {QStringLiteral("dashboard"), hostDashboard},
        {QStringLiteral("launch"), hostScreen<LaunchCenterViewModel, LaunchCenterView>},
        {QStringLiteral("accounting"), hostScreen<AccountingViewModel, AccountingView>},
        {QStringLiteral("treasury"), hostScreen<TreasuryViewModel, TreasuryView>},
        {QStringLiteral("billing"), hostScreen<BillingViewModel, BillingView>},
        {QStringLiteral("purchases"), hostScreen<PurchasesViewModel, PurchasesView>},
        {QStringLiteral("edi"), hostScreen<TaxReturnsViewModel, TaxReturnsView>},
        {QStringLiteral("expenses"), hostScreen<ExpenseReportsViewModel, ExpenseReportsView>},
        {QStringLiteral("fixed-assets"), hostScreen<FixedAssetsViewModel, FixedAssetsView>},
        {QStringLiteral("hr"), hostScreen<HrViewModel, HrView>},
        {QStringLiteral("reporting"), hostScreen<ReportingViewModel, ReportingView>},
        {QStringLiteral("simulator"), hostScreenLoading<SimulatorViewModel, SimulatorView, &SimulatorViewModel::loadBaseline>},
        {QStringLiteral("security"), hostScreen<SecurityCenterViewModel, SecurityCenterView>},
        {QStringLiteral("settings"), [](AppState& state, QWidget* parent) -> QWidget* { return new SettingsView(state, parent); }},
        {QStringLiteral("company"), hostCompanyScreen},
        {QStringLiteral("users"), hostScreen<UsersViewModel, UsersView>},
        {QStringLiteral("changelog"), makeChangelogView},
    };
    return makers;
}

} // namespace

// False for an id that is in the sidebar but has no entry in the table; makeEntryView() gives such
// an id the placeholder panel.
bool isEntryViewBuilt(const QString& id)
{
    for (const auto& [makerId, maker] : entryViewMakers()) {
        if (makerId == id)
            return true;
    }
    return false;
}

// Creates a new screen at each call, with three outcomes: an id with an entry in both tables gets
// its screen, a navigation id without a maker gets a placeholder bearing its label, and an id
// unknown to the navigation gets the dashboard, even if a maker exists for it.
QWidget* makeEntryView(const QString& id, AppState& state, QWidget* parent)
{
    const QString shown = navItemFor(id) ? id : QStringLiteral("dashboard");
    for (const auto& [makerId, maker] : entryViewMakers()) {
        if (makerId == shown)
            return maker(state, parent);
    }
    // The lookup cannot be null here: either the id was found above, or it was replaced by
    // "dashboard", which has a maker and has already returned from the loop.
    return new UnbuiltModuleView(qstr(navItemFor(shown)->label), parent);
}


// ---------------------------------------------------------------------------------------------

ShellView::ShellView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_vm(new ShellViewModel(this))
{
    setObjectName(QStringLiteral("ShellView"));
    setAutoFillBackground(false);

    // The backdrop is in no layout: resizeEvent() stretches it over the whole shell, and lowering
    // it keeps it behind the sidebar and the panel.
    m_backdrop = new GlassBackground(0.6, this);
    m_backdrop->lower();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(buildSidebar());

    m_detail = new GlassPanel(GlassPanelModifier {kDetailRadius, 0}, this);
    m_detail->setObjectName(QStringLiteral("DetailPanel"));
    m_detail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // With stretch 1 the panel takes the width the sidebar leaves: the shell's width less
    // kSidebarWidth and 48, for two margins and one gap of 16.
    row->addWidget(m_detail, 1);

    // Any change in the view model runs the full refresh, not just a change of selection; the
    // guard in showSelectedModule() keeps this from rebuilding the current screen.
    connect(m_vm, &ShellViewModel::changed, this, &ShellView::refresh);
    connect(&m_state, &AppState::companyChanged, this, [this] { (void)m_vm->loadCompanyName(m_state.api()); });
    // Fills the texts with their fallbacks and already builds the first screen, before the shell
    // is shown.
    refresh();
}

ShellView::~ShellView() = default;

// Besides returning the sidebar, this sets the label, badge and row members that refresh() uses
// without a null check, so it has to run first.
QWidget* ShellView::buildSidebar()
{
    auto* sidebar = new SidebarSurface(this);
    sidebar->setFixedWidth(kSidebarWidth);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(4);

    // Header: logo and company name.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 18);
    header->setSpacing(10);
    auto* logo = new AppLogo(sidebar);
    logo->setFixedSize(30, 30);
    header->addWidget(logo);
    m_company = new ElidedLabel(sidebar);
    m_company->setObjectName(QStringLiteral("CompanyName"));
    m_company->setFont(theme::systemFont(17, QFont::Bold, true));
    m_company->setColour(theme::black(0.88));
    header->addWidget(m_company, 1);
    column->addLayout(header);

    // Navigation rows, scrolling when the window is short.
    auto* scroll = new QScrollArea(sidebar);
    scroll->setObjectName(QStringLiteral("NavigationList"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, so the rows fill the sidebar and only vertical
    // scrolling is left.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows lie on the sidebar's glass; the scroll bar is a thin overlay-like handle.
    QPalette clear = scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    // The scroll area, its viewport and the list each get the clear palette; one opaque layer
    // among them would hide the glass.
    scroll->setPalette(clear);
    scroll->viewport()->setPalette(clear);
    scroll->viewport()->setAutoFillBackground(false);
    styleSlimScrollBars(scroll, 2);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    list->setPalette(clear);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(10, 4, 10, 4);
    rows->setSpacing(4);
    for (const NavItem& item : m_vm->navItems()) {
        auto* rowWidget = new SidebarRow(item, list);
        rows->addWidget(rowWidget);
        m_rows.push_back(rowWidget);
        // The item is captured by value, so the handler does not depend on the loop's reference.
        // The row is not highlighted here: that follows in refresh().
        connect(rowWidget, &QAbstractButton::clicked, this, [this, item] { m_vm->setSelection(item); });
    }
    // Takes up the spare height, so that the rows stay together at the top of a tall window.
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    // Footer: the signed-in user and the sign-out button.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 10, 14, 10);
    footer->setSpacing(10);
    m_avatar = new AvatarBadge(sidebar);
    footer->addWidget(m_avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_userName = theme::makeLabel(QString(), theme::font(theme::TextStyle::Footnote, QFont::Bold), theme::black(0.85), sidebar);
    m_userName->setObjectName(QStringLiteral("UserName"));
    names->addWidget(m_userName);
    m_userEmail = new ElidedLabel(sidebar);
    m_userEmail->setObjectName(QStringLiteral("UserEmail"));
    m_userEmail->setFont(theme::font(theme::TextStyle::Caption2));
    m_userEmail->setColour(theme::black(0.45));
    names->addWidget(m_userEmail);
    // The stretch gives the names the spare width and pushes the sign-out button to the right
    // edge.
    footer->addLayout(names, 1);
    m_signOut = new QToolButton(sidebar);
    m_signOut->setObjectName(QStringLiteral("SignOut"));
    m_signOut->setAutoRaise(true);
    m_signOut->setIcon(icon(QStringLiteral("rectangle.portrait.and.arrow.right"), theme::black(0.5), 16));
    m_signOut->setIconSize(QSize(16, 16));
    m_signOut->setToolTip(QStringLiteral("Se déconnecter"));
    m_signOut->setAccessibleName(QStringLiteral("Se déconnecter"));
    m_signOut->setCursor(Qt::PointingHandCursor);
    m_signOut->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
    connect(m_signOut, &QToolButton::clicked, this, [this] { m_state.logout(); });
    footer->addWidget(m_signOut);
    column->addLayout(footer);

    return sidebar;
}

// Null when no row has this id, so the caller has to check.
SidebarRow* ShellView::rowFor(const QString& id) const
{
    for (SidebarRow* row : m_rows) {
        if (qstr(row->item().id) == id)
            return row;
    }
    return nullptr;
}

QWidget* ShellView::detailContent() const
{
    return m_detail->content();
}

// Reads the label rather than the view model, so it gives the fallback "Vermix" when the company
// has no name.
QString ShellView::headerText() const
{
    return m_company->text();
}

// Also read from the label: "Utilisateur" while the user's name is empty.
QString ShellView::footerName() const
{
    return m_userName->text();
}

QString ShellView::footerEmail() const
{
    return m_userEmail->text();
}

QString ShellView::footerInitials() const
{
    return m_avatar->text();
}

void ShellView::refresh()
{
    m_company->setText(m_vm->companyName().isEmpty() ? QStringLiteral("Vermix") : m_vm->companyName());
    m_userName->setText(m_vm->userName().isEmpty() ? QStringLiteral("Utilisateur") : m_vm->userName());
    m_userEmail->setText(m_vm->userEmail());
    m_avatar->setText(m_vm->userInitials());

    const std::optional<NavItem>& selection = m_vm->selection();
    // Records whether some row matched the selection. If none did, the first row becomes the Tab
    // stop, since otherwise the keyboard could not enter the sidebar. front() is read only inside
    // the loop, so an empty row list does no harm.
    bool anySelected = false;
    for (SidebarRow* row : m_rows) {
        row->setSelected(selection && *selection == row->item());
        anySelected = anySelected || row->isSelected();
    }
    // The sidebar is one Tab stop (its selected row; the arrows move between rows).
    for (SidebarRow* row : m_rows)
        row->setFocusPolicy(row->isSelected() || (!anySelected && row == m_rows.front()) ? Qt::TabFocus : Qt::NoFocus);
    showSelectedModule();
}

// Resolves the selection to an id that exists and swaps the panel's content only when that id
// differs from the one on show.
void ShellView::showSelectedModule()
{
    const std::optional<NavItem>& selection = m_vm->selection();
    const QString wanted = selection ? qstr(selection->id) : QString();
    // No selection and unknown ids show the dashboard.
    const QString id = navItemFor(wanted) ? wanted : QStringLiteral("dashboard");
    // A refresh for a new user or company name also arrives here; without this test it would
    // rebuild the open screen and lose what the user was doing in it. An unknown id while the
    // dashboard is open also resolves to "dashboard" and changes nothing.
    if (m_hasShownModule && id == m_shownModule)
        return;
    // Noted before the screen is built, so that a refresh() triggered during its construction
    // stops at the test above instead of building a second one.
    m_hasShownModule = true;
    m_shownModule = id;
    m_detail->setContent(makeEntryView(id, m_state, m_detail));
}

void ShellView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; they reload nothing.
    if (event->spontaneous())
        return;
    // Each appearance: the user as signed in now, then the company's name.
    m_vm->configure(m_state.auth().currentUser());
    (void)m_vm->loadCompanyName(m_state.api());
}

void ShellView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    // Lowered again at each resize, so that the backdrop stays beneath siblings added or raised
    // since.
    m_backdrop->lower();
}

} // namespace vermix
