/*
 * Moves one ledger line to another account from a small popup. Edits are written back to the
 * LedgerTab under the line's id, while refresh() takes the error text, the button state and the
 * spinner from the view model. submit() hands copies and guarded pointers to a coroutine, so the
 * request does not depend on the popup staying open. Nothing here listens to the view model, so
 * its owner has to call refresh() after a change.
 */
#include "Views/Accounting/ReclassifyLinePopover.hpp"

#include "Views/Accounting/LedgerTab.hpp"
#include "Views/Accounting/AccountingStyle.hpp"

#include <QCoro/QCoroTask>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using namespace accountingui;

namespace {

// The result points into account.lines and lasts only as long as that group; an unknown id gives
// null.
const LedgerDisplayLine* findLine(const LedgerAccountGroup& account, std::int64_t lineId)
{
    for (const auto& line : account.lines)
        if (line.line().lineId == lineId)
            return &line;
    return nullptr;
}

} // namespace

ReclassifyLinePopover::ReclassifyLinePopover(AccountingViewModel& vm, LedgerTab& tab, LedgerAccountGroup account,
                                             std::int64_t lineId, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_vm(&vm)
    , m_tab(tab)
    , m_account(std::move(account))
    , m_lineId(lineId)
{
    // paintEvent() fills a rounded shape only, so the corners must let the window behind show
    // through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(260);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(theme::makeLabel(QStringLiteral("Reclasser la ligne"), styleFont(TextStyle::Callout, QFont::Bold),
                                       theme::black(0.9)));
    const LedgerDisplayLine* line = findLine(m_account, m_lineId);
    auto* label = theme::makeLabel(line ? qstr(line->line().labelDisplay()) : QString(), styleFont(TextStyle::Caption), theme::black(0.5));
    label->setWordWrap(true);
    // Room for two text lines plus 2 px: a line spacing of 15 gives 32, and a longer label is cut
    // there.
    label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * 2 + 2);
    column->addWidget(label);
    // The text is set before textChanged is connected, so prefilling does not write back to the
    // tab.
    m_field = new QLineEdit(tab.typedAccountNumber(m_lineId));
    m_field->setPlaceholderText(QStringLiteral("Numéro de compte (ex: 607000)"));
    m_field->setFixedWidth(220);
    m_field->setAccessibleName(QStringLiteral("Nouveau numéro de compte"));
    column->addWidget(m_field);
    m_error = theme::makeLabel(QString(), styleFont(TextStyle::Caption), red());
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), styleFont(TextStyle::Body), theme::black(0.5));
    actions->addWidget(m_cancel);
    m_confirm = new GlassPrimaryButton(QStringLiteral("Valider"));
    m_confirm->setMinimumWidth(70);
    actions->addWidget(m_confirm);
    column->addLayout(actions);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_tab.setTypedAccountNumber(m_lineId, text);
        refresh();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_confirm, &QPushButton::clicked, this, &ReclassifyLinePopover::submit);
    refresh();
}

void ReclassifyLinePopover::refresh()
{
    if (!m_vm)
        return;
    const auto& error = m_vm->reclassifyErrorMessage();
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    const bool moving = m_vm->isReclassifyingLine();
    // A field holding only spaces or tabs counts as empty and keeps the button disabled.
    m_confirm->setEnabled(!moving && !trimSpacesAndTabs(m_field->text()).isEmpty());
    m_confirm->setProgressVisible(moving);
    m_confirm->setText(moving ? QString() : QStringLiteral("Valider"));
    adjustSize();
}

void ReclassifyLinePopover::submit()
{
    // The button state doubles as the guard: it is off during a move and for a blank number.
    if (!m_vm || !m_confirm->isEnabled())
        return;
    // The move outlives the popover when it is dismissed meanwhile.
    const auto run = [](QPointer<AccountingViewModel> vm, QPointer<ReclassifyLinePopover> popover,
                        LedgerAccountGroup account, std::int64_t lineId, QString text) -> QCoro::Task<> {
        // The lookup runs on the coroutine's own copy of the account, so the pointer stays valid
        // across co_await.
        const LedgerDisplayLine* line = findLine(account, lineId);
        if (!vm || !line)
            co_return;
        const bool moved = co_await vm->reclassifyLine(*line, text);
        if (moved && popover)
            popover->close();
    };
    // The lambda captures nothing and takes its arguments by value, because the lambda object
    // itself is gone when submit() returns.
    run(m_vm, QPointer<ReclassifyLinePopover>(this), m_account, m_lineId, m_field->text());
    refresh();
}

void ReclassifyLinePopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Return in the field does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QFrame::keyPressEvent(event);
}

void ReclassifyLinePopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px outline on pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(continuousRoundedRect(box, 12), QColor(252, 252, 253));
    painter.setPen(QPen(theme::black(0.12), 1));
    painter.drawPath(continuousRoundedRect(box, 12));
}

} // namespace vermix
