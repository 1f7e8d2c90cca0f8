#include "Views/Login/SavedAccountsRow.hpp"

#include "ViewModels/LoginViewModel.hpp"
#include "Services/TextTrim.hpp"
#include "Views/DesignSystem/ConfirmationBox.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/SidewaysStrip.hpp"
#include "Views/Login/LoginSupport.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix {

using namespace loginui;

namespace {

// The 18-point disc with the account's initial.
class InitialDisc : public QWidget {
public:
    InitialDisc(QString initial, QWidget* parent)
        : QWidget(parent)
        , m_initial(std::move(initial))
    {
        setFixedSize(18, 18);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::accent(0.25));
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(theme::systemFont(9, QFont::Bold));
        painter.setPen(theme::black(0.7));
        painter.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
};

} // namespace

SavedAccountChip::SavedAccountChip(QString email, std::function<void()> onSelect, std::function<void()> onForget,
                                   QWidget* parent)
    : QWidget(parent)
    , m_email(std::move(email))
    , m_onSelect(std::move(onSelect))
    , m_onForget(std::move(onForget))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches the chip; a click chooses it without taking the keyboard from the fields.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(m_email);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(6);

    layout->addWidget(new InitialDisc(initialOf(m_email), this), 0, Qt::AlignVCenter);

    const QFont caption = theme::font(TextStyle::Caption);
    constexpr int kLongestAddress = 260; // points; a longer address is cut at the end
    const QString shown = fitText(QFontMetrics(caption), m_email, kLongestAddress);
    QLabel* address = theme::makeLabel(shown, caption, theme::black(0.75), this);
    address->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(address, 0, Qt::AlignVCenter);

    QToolButton* forget = symbolButton(this);
    forget->setIcon(icon(QStringLiteral("xmark.circle.fill"), theme::black(0.35), 11));
    forget->setIconSize(QSize(11, 11));
    forget->setAccessibleName(QStringLiteral("Oublier ") + m_email);
    forget->setFocusPolicy(Qt::TabFocus);
    forget->installEventFilter(this); // its focus ring is drawn by the chip
    // The chips close up at once: a second click at its spot would meet a neighbour's cross.
    doubleclicks::changesItsSpot(*forget, QStringLiteral("oublier ") + m_email);
    connect(forget, &QToolButton::clicked, this, [this] {
        if (m_onForget)
            m_onForget();
    });
    layout->addWidget(forget, 0, Qt::AlignVCenter);
    m_forget = forget;
}

QString SavedAccountChip::initialOf(const QString& email)
{
    return firstGrapheme(visibleText(email)).toUpper();
}

void SavedAccountChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.94, 0.94, 0.94));
    const QRectF shape(rect());
    painter.drawPath(continuousRoundedRect(shape, shape.height() / 2.0));

    // The keyboard's ring: round the chip, or round the cross when it has the keyboard.
    painter.setPen(QPen(theme::accent(0.6), 1.5));
    painter.setBrush(Qt::NoBrush);
    if (hasFocus()) {
        const QRectF ring = shape.adjusted(1, 1, -1, -1);
        painter.drawPath(continuousRoundedRect(ring, ring.height() / 2.0));
    } else if (m_forget->hasFocus()) {
        const QRectF cross(m_forget->geometry());
        const qreal radius = std::max(cross.width(), cross.height()) / 2.0;
        painter.drawEllipse(cross.center(), radius, radius);
    }
}

namespace {

bool isSpace(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Space || key.key() == Qt::Key_Select) && key.modifiers() == Qt::NoModifier;
}

} // namespace

void SavedAccountChip::keyPressEvent(QKeyEvent* event)
{
    // Space chooses the account, as it presses a button; Entrée stays the form's default action.
    if (hasFocus() && isSpace(*event)) {
        event->accept();
        if (!event->isAutoRepeat() && m_onSelect)
            m_onSelect();
        return;
    }
    if (hasFocus() && event->key() == Qt::Key_Delete) {
        event->accept();
        if (!event->isAutoRepeat())
            askToForget();
        return;
    }
    QWidget::keyPressEvent(event);
}

QMessageBox* SavedAccountChip::forgetConfirmation() const
{
    return m_forgetConfirmation;
}

void SavedAccountChip::askToForget()
{
    // The click on the cross forgets at once; a key asks first, once however long it is held.
    if (m_forgetConfirmation)
        return;
    ConfirmationText text;
    text.title = QStringLiteral("Oublier l'identifiant");
    text.before = QStringLiteral("Oublier ");
    text.name = m_email;
    text.after = QStringLiteral(" ?");
    text.detail = QStringLiteral("Le mot de passe enregistré pour ce compte sera supprimé du trousseau du système.");
    text.confirm = QStringLiteral("Oublier");
    m_forgetConfirmation = openConfirmation(this, text, m_onForget);
}

void SavedAccountChip::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void SavedAccountChip::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

bool SavedAccountChip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_forget)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    // Space or Suppr on the cross asks before forgetting; the button itself never sees them.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isSpace(*key) || key->key() == Qt::Key_Delete) {
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
                askToForget();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SavedAccountChip::mousePressEvent(QMouseEvent* event)
{
    // The chip is chosen by a click pressed and let go on it. A press on the
    // cross is the cross's: its release, let go off the cross, comes here too.
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SavedAccountChip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const bool pressed = std::exchange(m_pressed, false);
        if (pressed && rect().contains(event->position().toPoint()) && !m_forget->geometry().contains(event->position().toPoint())
            && m_onSelect) {
            event->accept();
            m_onSelect();
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

QString SavedAccountsRow::emptyText()
{
    return QStringLiteral(
        "Vos identifiants seront proposés ici automatiquement après votre première connexion (trousseau du système).");
}

SavedAccountsRow::SavedAccountsRow(LoginViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(8);

    auto* heading = new QWidget(this);
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->setSpacing(5);
    const QColor headingColour = theme::black(0.6);
    auto* key = new QLabel(heading);
    key->setPixmap(symbolPixmap(QStringLiteral("key.fill"), headingColour, 10, devicePixelRatioF()));
    headingLayout->addWidget(key);
    headingLayout->addWidget(
        theme::makeLabel(QStringLiteral("Identifiants enregistrés"), theme::font(TextStyle::Caption, QFont::Bold),
                         headingColour, heading));
    headingLayout->addStretch(1);
    layout->addWidget(heading);

    m_empty = wrappingLabel(emptyText(), theme::font(TextStyle::Caption), theme::black(0.4), this);
    layout->addWidget(m_empty);

    auto* strip = new SidewaysStrip(this);
    strip->setFocusPolicy(Qt::NoFocus); // the chips take the keyboard, not the area around them
    m_chipBox = new QWidget(strip);
    m_chipBox->setAutoFillBackground(false);
    m_chipLayout = new QHBoxLayout(m_chipBox);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(8);
    m_chipLayout->addStretch(1);
    strip->setContent(m_chipBox);
    m_strip = strip;
    layout->addWidget(m_strip);

    m_notice = wrappingLabel(QString(), theme::font(TextStyle::Caption), theme::named(theme::NamedColor::Orange), this);
    layout->addWidget(m_notice);

    connect(&m_vm, &LoginViewModel::changed, this, &SavedAccountsRow::sync);
    m_shown.append(QStringLiteral("\n")); // differs from every list: the first sync builds the row
    sync();
}

std::vector<SavedAccountChip*> SavedAccountsRow::chips() const
{
    std::vector<SavedAccountChip*> out;
    for (int i = 0; i < m_chipLayout->count(); ++i) {
        if (auto* chip = qobject_cast<SavedAccountChip*>(m_chipLayout->itemAt(i)->widget()))
            out.push_back(chip);
    }
    return out;
}

std::vector<QWidget*> SavedAccountsRow::tabStops() const
{
    std::vector<QWidget*> stops;
    for (SavedAccountChip* chip : chips()) {
        stops.push_back(chip);
        stops.push_back(chip->forgetButton());
    }
    return stops;
}

bool SavedAccountsRow::showsEmptyText() const
{
    return !m_empty->isHidden();
}

void SavedAccountsRow::sync()
{
    m_notice->setText(m_vm.keychainNotice().value_or(QString()));
    m_notice->setVisible(m_vm.keychainNotice().has_value());

    // The keyboard stays on the row: at the chip that comes where the one it
    // was on stood. Seen before anything hides, which would move it on.
    int keyboardAt = -1;
    const std::vector<SavedAccountChip*> before = chips();
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i]->hasFocus() || before[i]->forgetButton()->hasFocus())
            keyboardAt = int(i);

    const QStringList& accounts = m_vm.savedAccounts();
    const bool empty = accounts.isEmpty();
    // A keychain that failed says so in place of the promise of the empty text.
    m_empty->setVisible(empty && !m_vm.keychainNotice());
    m_strip->setVisible(!empty);
    if (accounts == m_shown)
        return;
    m_shown = accounts;

    // Chips go later: one of them may be the sender of what led here.
    while (m_chipLayout->count() > 1) {
        QLayoutItem* item = m_chipLayout->takeAt(0);
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    int position = 0;
    for (const QString& email : accounts) {
        QPointer<LoginViewModel> vm(&m_vm);
        auto* chip = new SavedAccountChip(
            email,
            [vm, email] {
                if (vm)
                    vm->selectSavedAccount(email);
            },
            [vm, email] {
                if (vm)
                    vm->forgetSavedAccount(email);
            },
            m_chipBox);
        m_chipLayout->insertWidget(position++, chip);
    }

    showAddedWidgets(m_chipLayout);
    if (!empty)
        m_strip->setFixedHeight(m_chipBox->sizeHint().height());
    emit chipsChanged();
    if (keyboardAt >= 0 && accounts.isEmpty()) {
        emit keyboardLeftRow();
    } else if (keyboardAt >= 0) {
        m_chipLayout->activate(); // placed before the strip brings it into view
        chips()[std::size_t(std::min(keyboardAt, int(accounts.size()) - 1))]->setFocus(Qt::OtherFocusReason);
    }
}

// =============================================================================================
// Second-factor step
// =============================================================================================

} // namespace vermix
