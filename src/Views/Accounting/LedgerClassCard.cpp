/*
 * Shows one chart class as a painted header over a body of account cards, some of them framed by
 * family. The class group is copied at construction, but the account cards are created only at the
 * first opening, by buildBody(). A header click toggles the class in the view model; refresh()
 * reads that state back, builds or reveals the body, and passes the refresh on to the account
 * cards while the class is open. The header texts are computed once, so changed totals need a new
 * card.
 */
#include "Views/Accounting/LedgerClassCard.hpp"

#include "Views/Accounting/LedgerAccountCard.hpp"
#include "Views/Accounting/LedgerHeaderButton.hpp"
#include "Views/Accounting/AccountingStyle.hpp"

#include "Models/NumberText.hpp"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

using namespace accountingui;

// ---------------------------------------------------------------------------------------------
// Family section
// ---------------------------------------------------------------------------------------------

LedgerFamilySection::LedgerFamilySection(const QString& label, const LedgerFamilyGroup& family, QWidget* parent)
    : QWidget(parent)
{
    // Kept as a member so that headerTotals() returns exactly the text shown in the header label.
    m_totals = QStringLiteral("D ") + accountingCents(family.debitCents) + QStringLiteral(" · C ")
        + accountingCents(family.creditCents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(6, 0, 6, 0);
    header->addWidget(theme::makeLabel(label, styleFont(TextStyle::Caption, QFont::Bold), theme::accent()));
    header->addWidget(theme::makeLabel(QStringLiteral("(") + qstr(numtext::integer(std::int64_t(family.accounts.size())))
                                           + QStringLiteral(")"),
                                       styleFont(TextStyle::Caption2), theme::black(0.4)));
    header->addStretch(1);
    header->addWidget(theme::makeLabel(m_totals, styleFont(TextStyle::Caption2, QFont::Bold), theme::black(0.5)));
    column->addLayout(header);
    // Left empty here: LedgerClassCard::buildBody() adds the account cards through
    // contentLayout().
    m_content = new QVBoxLayout;
    m_content->setSpacing(10);
    column->addLayout(m_content);
}

QString LedgerFamilySection::headerTotals() const
{
    return m_totals;
}

void LedgerFamilySection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 12), theme::accent(0.035));
}

// ---------------------------------------------------------------------------------------------
// Class card
// ---------------------------------------------------------------------------------------------

const std::map<std::int64_t, QString>& LedgerClassCard::classIcons()
{
    // A function-local static is built on the first call and lives until the program ends, so
    // returning a reference to it is valid.
    static const std::map<std::int64_t, QString> icons {
        {1, QStringLiteral("building.columns")}, {2, QStringLiteral("house")},
        {3, QStringLiteral("shippingbox")},      {4, QStringLiteral("person.2")},
        {5, QStringLiteral("banknote")},         {6, QStringLiteral("arrow.down.circle")},
        {7, QStringLiteral("arrow.up.circle")},  {8, QStringLiteral("archivebox")},
    };
    return icons;
}

QString LedgerClassCard::iconFor(std::int64_t classCode)
{
    const auto it = classIcons().find(classCode);
    return it == classIcons().end() ? QStringLiteral("circle") : it->second;
}

QString LedgerClassCard::accountCountText(std::size_t count)
{
    // French keeps the singular for zero, so the plural starts above 1: "0 compte", "1 compte", "2
    // comptes".
    return qstr(numtext::integer(std::int64_t(count))) + QStringLiteral(" compte") + (count > 1 ? QStringLiteral("s") : QString());
}

LedgerClassCard::LedgerClassCard(AccountingViewModel& vm, LedgerTab& tab, const LedgerClassGroup& group, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_tab(tab)
    , m_classCode(group.classCode)
    , m_group(group)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const QString label = qstr(group.label());
    const QString count = accountCountText(group.accountCount());
    const QString debit = accountingCents(group.debitCents);
    const QString credit = accountingCents(group.creditCents);
    const std::int64_t code = group.classCode;
    // The texts are captured by value because `group` is only a reference to the caller's object,
    // while the lambda is called at each later paint. Only the open state is read afresh, through
    // `this`.
    m_header = new LedgerHeaderButton(61, [this, label, count, debit, credit, code](QPainter& painter, const QRect& box) {
        // The 16-pixel inset leaves 29 of the 61 pixels of height, enough for the 26-pixel tile.
        const QRect inner = box.adjusted(16, 16, -16, -16);
        int x = inner.left();
        drawSymbol(painter, QRectF(x, inner.top(), 14, inner.height()),
                   isOpen() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), theme::black(0.35), 10);
        x += 14 + 12;
        // QRect::center() rounds down: for rows 16 to 44 it gives 30, while the true middle is
        // 30.5. The added 0.5 puts the tile at 17.5 to 43.5, evenly centred.
        const QRectF tile(x, inner.center().y() - 13 + 0.5, 26, 26);
        painter.fillPath(continuousRoundedRect(tile, 8), theme::accent(0.1));
        drawSymbol(painter, tile, iconFor(code), theme::accent(), 13);
        x += 26 + 12;

        // The two total columns, right-aligned.
        const QFont titleFont = styleFont(TextStyle::Caption2);
        const QFont amountFont = styleFont(TextStyle::Caption, QFont::Bold);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics amountMetrics(amountFont);
        const int columnHeight = titleMetrics.height() + amountMetrics.height();
        const int top = inner.center().y() - columnHeight / 2;
        // QRect::right() is left + width - 1, so 1 is added to get the real edge.
        int right = inner.right() + 1;
        // Credit comes first because the columns are laid out from the right; on screen debit
        // stands to its left. Each column is as wide as the wider of its title and amount: with 30
        // and 50, it takes 50 and the next one ends 64 pixels further left.
        for (const auto& [title, amount] : {std::pair {QStringLiteral("Crédit"), credit}, std::pair {QStringLiteral("Débit"), debit}}) {
            const int w = std::max(titleMetrics.horizontalAdvance(title), amountMetrics.horizontalAdvance(amount));
            painter.setFont(titleFont);
            painter.setPen(theme::black(0.35));
            painter.drawText(QRect(right - w, top, w, titleMetrics.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, title);
            painter.setFont(amountFont);
            painter.setPen(theme::black(0.65));
            painter.drawText(QRect(right - w, top + titleMetrics.height(), w, amountMetrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, amount);
            right -= w + 14;
        }

        const QFont labelFont = styleFont(TextStyle::Callout, QFont::Bold);
        const QFont countFont = styleFont(TextStyle::Caption2);
        const int textHeight = QFontMetrics(labelFont).height() + 1 + QFontMetrics(countFont).height();
        const int textTop = inner.center().y() - textHeight / 2;
        // The label takes the space between the tile and the debit column and is shortened to fit
        // it; zero is the floor when the columns use up the row.
        const int room = std::max(0, right - x);
        painter.setFont(labelFont);
        painter.setPen(theme::black(0.88));
        painter.drawText(QRect(x, textTop, room, QFontMetrics(labelFont).height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(QFontMetrics(labelFont), label, room));
        painter.setFont(countFont);
        painter.setPen(theme::black(0.4));
        painter.drawText(QRect(x, textTop + QFontMetrics(labelFont).height() + 1, room, QFontMetrics(countFont).height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, count);
    });
    // The header's texts are painted, not held by child widgets, so assistive tools need this name
    // to read them.
    m_header->setAccessibleName(label + QStringLiteral(" — ") + count);
    column->addWidget(m_header);

    // The body gets no layout yet: refresh() takes a missing layout as the sign that the account
    // cards are still to be built.
    m_body = new QWidget;
    m_body->setVisible(false);
    column->addWidget(m_body);

    connect(m_header, &QAbstractButton::clicked, this, [this] {
        if (m_vm)
            m_vm->toggleClass(m_classCode);
    });
    refresh();
}

bool LedgerClassCard::isRevealing() const
{
    return isCardBodyRevealing(m_body);
}

bool LedgerClassCard::isOpen() const
{
    return m_vm && m_vm->expandedClasses().count(m_classCode) > 0;
}

void LedgerClassCard::buildBody()
{
    // Attaching the layout to m_body is what keeps refresh() from building a second time. The
    // caller has already checked m_vm, which is dereferenced below.
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(16, 17, 16, 16);
    column->setSpacing(14);
    for (const auto& family : m_group.families) {
        // A family with a label gets its own frame; one without puts its cards straight into the
        // body. Both kinds are recorded in m_accounts in display order, so refresh() reaches them
        // alike.
        if (family.label) {
            auto* section = new LedgerFamilySection(qstr(*family.label), family);
            for (const auto& account : family.accounts) {
                auto* card = new LedgerAccountCard(*m_vm, m_tab, account);
                section->contentLayout()->addWidget(card);
                m_accounts.push_back(card);
            }
            m_sections.push_back(section);
            column->addWidget(section);
        } else {
            for (const auto& account : family.accounts) {
                auto* card = new LedgerAccountCard(*m_vm, m_tab, account);
                column->addWidget(card);
                m_accounts.push_back(card);
            }
        }
    }
}

void LedgerClassCard::refresh()
{
    if (!m_vm)
        return;
    const bool open = isOpen();
    // Built before the reveal, whose animation needs the size hint of the filled body.
    if (open && !m_body->layout())
        buildBody();
    if (open != m_shownOpen) {
        // Animates only a change on a card already shown and visible; a class that is expanded
        // from the start appears open at once.
        revealCardBody(m_body, open, m_shownOnce && isVisible());
        m_shownOpen = open;
    }
    m_shownOnce = true;
    // Cards of a closed class are skipped; they catch up when it opens, as that refresh() runs
    // through them too.
    if (open)
        for (LedgerAccountCard* card : m_accounts)
            card->refresh();
    m_header->update();
    update();
}

void LedgerClassCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.fillPath(continuousRoundedRect(box, 16), theme::white(0.4));
    painter.setPen(QPen(theme::black(0.05), 1));
    // Moving the outline in by half a pixel keeps the one-pixel pen inside the widget, and the
    // radius shrinks from 16 to 15.5 to stay parallel to the filled edge.
    painter.drawPath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 15.5));
    // The line lies on the body's first pixel row, left free by the top margin of 17 in
    // buildBody().
    if (!m_body->isHidden()) {
        painter.setPen(QPen(theme::black(0.08), 1));
        const qreal y = m_body->geometry().top() + 0.5;
        painter.drawLine(QPointF(16, y), QPointF(width() - 16, y));
    }
}

} // namespace vermix
