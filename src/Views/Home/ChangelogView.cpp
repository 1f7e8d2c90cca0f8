/*
 * Shows the updates screen as one scrollable column, built once by build(): title, installed
 * version with the check button, date of the last check, a note on the feed's host, then one card
 * per release. Afterwards only refresh() changes anything, and it touches just the button's
 * enabled state and the last-check line. It runs at the end of build() and again each time the
 * update service signals a change. The service is held through a guarded pointer, so the screen
 * copes with its disappearance.
 */
#include "Views/Home/ChangelogView.hpp"

#include "Services/UpdateService.hpp"
#include "ViewModels/AppState.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QUrl>
#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

namespace {

using theme::TextStyle;

// A small filled circle, the bullet of a change line.
class Bullet : public QWidget {
public:
    // The fixed size keeps the row layout from stretching the dot into an ellipse.
    explicit Bullet(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(5, 5); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the ellipse fills the 5 by 5 square exactly, with no outline added around
        // it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::accent(0.5));
        painter.drawEllipse(QRectF(rect()));
    }
};

// One release: "Version x" and its change lines, on a glass card.
QWidget* entryCard(const ChangelogEntry& entry)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(theme::makeLabel(QStringLiteral("Version ") + QString::fromStdString(entry.version),
                                       theme::font(TextStyle::Callout, QFont::Bold), theme::accent()));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(5);
    for (const std::string& item : entry.items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* bulletBox = new QVBoxLayout;
        // The 6 pixels on top bring the dot down beside the first line of text, and the stretch
        // below holds it there when the text wraps over several lines.
        bulletBox->setContentsMargins(0, 6, 0, 0);
        bulletBox->addWidget(new Bullet);
        bulletBox->addStretch(1);
        row->addLayout(bulletBox);
        auto* text = theme::makeLabel(QString::fromStdString(item), theme::font(TextStyle::Callout), theme::black(0.7));
        // Long lines wrap instead of widening the card; the stretch factor of 1 below gives the
        // text all the width the bullet leaves.
        text->setWordWrap(true);
        row->addWidget(text, 1, Qt::AlignTop);
        lines->addLayout(row);
    }
    column->addLayout(lines);
    // The panel wraps the body, and the panel is what callers must place in a layout. It carries
    // the accessible name.
    auto* card = glassPanel(body, 14, 0.0);
    card->setAccessibleName(QStringLiteral("Version ") + QString::fromStdString(entry.version));
    return card;
}

} // namespace

// The service and the feed's host are taken out of the state here; the state itself is not kept.
ChangelogView::ChangelogView(AppState& state, QWidget* parent)
    : ChangelogView(state.updater(), hostOf(state.config().updates.feedUrl), parent)
{
}

QWidget* makeChangelogView(AppState& state, QWidget* parent)
{
    return new ChangelogView(state, parent);
}

// The service is borrowed, not owned, and the pointer becomes null if it is destroyed before this
// view.
ChangelogView::ChangelogView(UpdateService& updater, const QString& updateHost, QWidget* parent)
    : QScrollArea(parent)
    , m_updater(&updater)
{
    build(updateHost);
}

QString ChangelogView::updateNote(const QString& updateHost)
{
    return QStringLiteral("Les nouvelles versions sont signalées automatiquement depuis ") + updateHost
        + QLatin1Char('.');
}

QString ChangelogView::lastCheckText(const QDateTime& when)
{
    // The interface is French whatever the system's language.
    const QLocale french(QLocale::French, QLocale::France);
    // The date is turned into local time first: 13:05 UTC on 9 March 2025 reads "9 mars 2025 à
    // 14:05" in Paris. The quotes in the pattern make the "à" plain text, and a single d writes
    // the day without a leading zero.
    return QStringLiteral("Dernière vérification : ")
        + french.toString(when.toLocalTime(), QStringLiteral("d MMM yyyy 'à' HH:mm"));
}

QString ChangelogView::hostOf(const std::string& feedUrl)
{
    // The scheme, port and path are dropped. A bare host name without a scheme parses as a path,
    // so it gives an empty string too.
    return QUrl(QString::fromStdString(feedUrl)).host();
}

// Meant to run once, from the constructor, since it creates each widget and makes the connections.
// Widgets appear on screen in the order they are added to the column.
void ChangelogView::build(const QString& updateHost)
{
    setUpClearScrollArea(this);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);

    column->addWidget(theme::makeLabel(QStringLiteral("Mises à jour"), theme::systemFont(26, QFont::Bold, true),
                                       theme::black(0.9)));

    // Installed version and the check button.
    auto* versionRow = new QWidget;
    auto* row = new QHBoxLayout(versionRow);
    row->setContentsMargins(16, 16, 16, 16);
    auto* versionTexts = new QVBoxLayout;
    versionTexts->setSpacing(4);
    versionTexts->addWidget(theme::makeLabel(QStringLiteral("Version installée"), theme::font(TextStyle::Caption),
                                             theme::black(0.5)));
    // Read once: refresh() leaves this label alone.
    m_version = theme::makeLabel(UpdateService::currentVersion(), theme::font(TextStyle::Title2, QFont::Bold),
                                 theme::black(0.9));
    versionTexts->addWidget(m_version);
    row->addLayout(versionTexts);
    row->addStretch(1);
    m_check = new GlassPrimaryButton(QStringLiteral("Rechercher des mises à jour"));
    m_check->setIcon(icon(QStringLiteral("arrow.triangle.2.circlepath"), Qt::white, 14));
    m_check->setIconSize(QSize(14, 14));
    m_check->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    column->addWidget(glassPanel(versionRow, 16, 0.0));

    // Starts empty and gets its text and visibility from the refresh() that ends this method.
    m_lastCheck = theme::makeLabel({}, theme::font(TextStyle::Caption), theme::black(0.45));
    column->addWidget(m_lastCheck);

    m_note = theme::makeLabel(updateNote(updateHost), theme::font(TextStyle::Callout), theme::black(0.55));
    m_note->setWordWrap(true);
    column->addWidget(m_note);

    column->addSpacing(8);
    column->addWidget(theme::makeLabel(QStringLiteral("Historique des versions"), theme::font(TextStyle::Headline),
                                       theme::black(0.8)));

    // A layout, not a widget: the cards' shadows must not be cut at its edges.
    auto* history = new QVBoxLayout;
    history->setSpacing(10);
    // The vector only points at the cards. They get their parent widget when the history layout
    // joins the column below, and are destroyed with the content.
    for (const ChangelogEntry& entry : ChangelogData::entries()) {
        m_cards.push_back(entryCard(entry));
        history->addWidget(m_cards.back());
    }
    column->addLayout(history);
    column->addStretch(1);
    setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on

    // Asked again at the click, because the button's enabled state dates from the last refresh()
    // and the service may since have become busy or gone.
    connect(m_check, &QPushButton::clicked, this, [this] {
        if (m_updater && m_updater->canCheckForUpdates())
            m_updater->checkForUpdates();
    });
    if (m_updater)
        connect(m_updater, &UpdateService::changed, this, &ChangelogView::refresh);
    refresh();
}

void ChangelogView::refresh()
{
    // With the service gone, the button is disabled and the last-check line disappears.
    m_check->setEnabled(m_updater && m_updater->canCheckForUpdates());

    const std::optional<QDateTime> last = m_updater ? m_updater->lastUpdateCheckDate() : std::nullopt;
    m_lastCheck->setText(last ? lastCheckText(*last) : QString());
    // When no check has been recorded the label is hidden, not just blank, so the column keeps no
    // room for it.
    m_lastCheck->setVisible(last.has_value());
}

} // namespace vermix
