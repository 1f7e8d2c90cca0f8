/*
 * Runs a merge in two steps within one widget: a searchable list of candidate accounts, then a
 * confirmation that names the account kept and the one merged. The step isn't stored here but
 * follows from whether the view model has a target account, so a click changes the view model and
 * the page switches at the next refresh(). The candidate buttons are rebuilt when the search text
 * changes, and by refresh() when the ledger's revision has moved on. The source account is copied
 * in at construction and stays the same for the sheet's life.
 */
#include "Views/Accounting/MergeAccountSheet.hpp"

#include "Views/Accounting/AccountingStyle.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vermix {

using namespace accountingui;

namespace {

// One candidate: its display name … its ending balance.
class CandidateButton : public QPushButton {
public:
    CandidateButton(QString name, QString balance, QWidget* parent = nullptr)
        : QPushButton(parent)
        , m_name(std::move(name))
        , m_balance(std::move(balance))
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        // The name and balance are painted by hand and never set as the button's text, so
        // assistive tools need the name given here.
        setAccessibleName(m_name);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QString name() const { return m_name; }
    QSize sizeHint() const override { return QSize(380, 16 + QFontMetrics(styleFont(TextStyle::Caption)).height()); }

protected:
    // The arrows walk the candidate list, as Tab does.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
            // Children are listed in the order they were added, which is the order on screen
            // because rebuildCandidates() inserts the buttons one after another.
            const QList<QPushButton*> all = parentWidget()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
            const qsizetype at = all.indexOf(this) + (event->key() == Qt::Key_Down ? 1 : -1);
            // No wrapping at the ends: among three buttons, Up on the first gives -1 and Down on
            // the last gives 3, and both leave the focus where it is. The key is accepted all the
            // same, so it doesn't travel on to the parent.
            if (at >= 0 && at < all.size()) {
                all[at]->setFocus(Qt::TabFocusReason);
                // The scroll area is not the direct parent: the list widget and the viewport lie
                // between, so the search climbs until it meets it.
                for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(w)) {
                        area->ensureWidgetVisible(all[at]);
                        break;
                    }
            }
            event->accept();
            return;
        }
        QPushButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), theme::white(underMouse() || hasFocus() ? 0.7 : 0.4));
        if (hasFocus()) {
            painter.setPen(QPen(theme::accent(0.7), 1.5));
            // Half the pen's width of 1.5 is taken off each side, so the focus ring is drawn
            // wholly inside the button and isn't clipped at its edge.
            painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8));
        }
        const QRect inner = rect().adjusted(8, 8, -8, -8);
        const QFont balanceFont = styleFont(TextStyle::Caption2);
        // The balance is measured first because it is shown in full; the name is fitted into what
        // is left. At a width of 380 the inner width is 364, so a balance 60 wide leaves 364 - 60
        // - 8 = 296.
        const int balanceWidth = QFontMetrics(balanceFont).horizontalAdvance(m_balance);
        painter.setFont(balanceFont);
        painter.setPen(theme::black(0.6));
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, m_balance);
        const QFont nameFont = styleFont(TextStyle::Caption);
        painter.setFont(nameFont);
        painter.setPen(theme::black(0.85));
        // A balance wider than the row would make this negative, hence the floor at 0.
        const int room = std::max(0, inner.width() - balanceWidth - 8);
        painter.drawText(QRect(inner.left(), inner.top(), room, inner.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(QFontMetrics(nameFont), m_name, room));
    }

private:
    QString m_name;
    QString m_balance;
};

// Returns the row and hands its label back through `text`, so the constructor can keep it in a
// member for refresh() to fill. The symbol is aligned to the top to stay beside the first line
// when the text wraps.
QWidget* iconLine(const QString& symbol, const QColor& colour, QLabel*& text, const QFont& f)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(symbolLabel(symbol, colour, QFontMetrics(f).height() - 2), 0, Qt::AlignTop);
    text = theme::makeLabel(QString(), f, colour);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return row;
}

} // namespace

MergeAccountSheet::MergeAccountSheet(AccountingViewModel& vm, LedgerAccountGroup account, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_account(std::move(account))
{
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(theme::makeLabel(QStringLiteral("Fusionner un compte en double"), styleFont(TextStyle::Title3, QFont::Bold),
                                       theme::black(0.9)));
    auto* source = theme::makeLabel(QStringLiteral("Compte source : ") + sentenceText(qstr(m_account.displayName()), 1200),
                                    styleFont(TextStyle::Caption),
                                    theme::black(0.6));
    source->setWordWrap(true);
    column->addWidget(source);

    // Picking a target.
    m_picking = new QWidget;
    auto* picking = new QVBoxLayout(m_picking);
    picking->setContentsMargins(0, 0, 0, 0);
    picking->setSpacing(14);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Rechercher un compte…"));
    m_search->setClearButtonEnabled(false);
    m_search->setAccessibleName(QStringLiteral("Rechercher un compte cible"));
    picking->addWidget(m_search);
    m_noCandidate = theme::makeLabel(QStringLiteral("Aucun autre compte de même classe trouvé."), styleFont(TextStyle::Caption),
                                     theme::black(0.45));
    picking->addWidget(m_noCandidate);
    m_candidates = new QScrollArea;
    m_candidates->setWidgetResizable(true);
    m_candidates->setFrameShape(QFrame::NoFrame);
    m_candidates->setMaximumHeight(240);
    m_candidates->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_candidates->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    styleSlimScrollBars(m_candidates, 4);
    auto* list = new QWidget;
    m_candidateLayout = new QVBoxLayout(list);
    m_candidateLayout->setContentsMargins(0, 0, 4, 0);
    m_candidateLayout->setSpacing(4);
    // The stretch must stay last: rebuildCandidates() inserts the buttons before it, counting from
    // 0, and it takes up the spare height below them.
    m_candidateLayout->addStretch(1);
    m_candidates->setWidget(list);
    picking->addWidget(m_candidates);
    auto* cancelRow = new QHBoxLayout;
    cancelRow->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Annuler"));
    cancelRow->addWidget(m_cancel);
    picking->addLayout(cancelRow);
    column->addWidget(m_picking);

    // Confirming the chosen target.
    m_confirming = new QWidget;
    auto* confirming = new QVBoxLayout(m_confirming);
    confirming->setContentsMargins(0, 0, 0, 0);
    confirming->setSpacing(8);
    auto* summary = new FilledBox(theme::white(0.5), 10);
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(10, 10, 10, 10);
    summaryLayout->setSpacing(4);
    summaryLayout->addWidget(iconLine(QStringLiteral("checkmark.circle.fill"), green(), m_kept, styleFont(TextStyle::Caption, QFont::Bold)));
    summaryLayout->addWidget(iconLine(QStringLiteral("arrow.merge"), orange(), m_merged, styleFont(TextStyle::Caption, QFont::Bold)));
    confirming->addWidget(summary);
    m_direction = plainButton(QString(), styleFont(TextStyle::Caption, QFont::Bold), theme::accent());
    confirming->addWidget(m_direction, 0, Qt::AlignLeft);
    auto* note = theme::makeLabel(
        QStringLiteral("Toutes les écritures, factures et devis du compte fusionné seront réaffectés au compte conservé. "
                       "Le compte fusionné restera visible dans l'historique mais désactivé (aucune nouvelle écriture ne "
                       "pourra y être passée)."),
        styleFont(TextStyle::Caption2), theme::black(0.45));
    note->setWordWrap(true);
    confirming->addWidget(note);
    m_errorBox = new FilledBox(red(0.08), 8);
    auto* errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(10, 10, 10, 10);
    errorLayout->addWidget(iconLine(QStringLiteral("exclamationmark.triangle.fill"), red(), m_error,
                                    styleFont(TextStyle::Caption, QFont::Bold)));
    confirming->addWidget(m_errorBox);
    auto* actions = new QHBoxLayout;
    m_changeTarget = plainButton(QStringLiteral("Changer de cible"), styleFont(TextStyle::Caption), theme::black(0.85));
    // It brings the candidates back, one of them under the pointer.
    doubleclicks::changesItsSpot(*m_changeTarget, QStringLiteral("changer de cible ") + qstr(m_account.accountNumber));
    actions->addWidget(m_changeTarget);
    actions->addStretch(1);
    m_confirm = new GlassPrimaryButton(QStringLiteral("Fusionner"));
    actions->addWidget(m_confirm);
    confirming->addLayout(actions);
    column->addWidget(m_confirming);

    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuildCandidates(); });
    // Doesn't close the dialog itself. LedgerTab closes it when it next refreshes and finds no
    // merge account.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->closeMergeSheet();
    });
    connect(m_direction, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setMergeSwapDirection(!m_vm->mergeSwapDirection());
    });
    // Clearing the target is the whole way back: without one, refresh() shows the candidates
    // again.
    connect(m_changeTarget, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setMergeTargetAccountNumber(std::nullopt);
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->confirmMergeAccounts();
    });
    // Picks the page to show and makes the first build of the candidates if there is no target
    // yet.
    refresh();
}

bool MergeAccountSheet::isConfirming() const
{
    return !m_confirming->isHidden();
}

void MergeAccountSheet::rebuildCandidates()
{
    if (!m_vm)
        return;
    // Remembers what the buttons are built from, so that refresh() can tell whether they are still
    // current.
    m_candidatesRevision = m_vm->ledgerRevision();
    m_candidatesSearch = m_search->text();
    // Deleted at once rather than with deleteLater(): the layout is then down to its stretch, and
    // inserting from index 0 puts the new rows in the right order.
    for (QPushButton* button : m_candidateButtons)
        delete button;
    m_candidateButtons.clear();
    const auto candidates = m_vm->mergeCandidates(m_search->text());
    int index = 0;
    for (const LedgerAccountGroup* candidate : candidates) {
        auto* button = new CandidateButton(qstr(candidate->displayName()), accountingCents(candidate->endingCents));
        // The click handler keeps this copy and not the pointer, so it doesn't depend on the
        // candidate staying where it is in memory.
        const std::string number = candidate->accountNumber;
        // Chosen, it gives way to the confirmation, whose « Fusionner » may stand there.
        doubleclicks::changesItsSpot(*button, QStringLiteral("cible ") + qstr(number));
        connect(button, &QPushButton::clicked, this, [this, number] {
            if (m_vm)
                m_vm->setMergeTargetAccountNumber(number);
        });
        m_candidateLayout->insertWidget(index++, button);
        m_candidateButtons.push_back(button);
    }
    m_noCandidate->setVisible(candidates.empty());
    m_candidates->setVisible(!candidates.empty());
    // As tall as the rows, up to 240 points; beyond that the list scrolls.
    int height = 0;
    // Spacing is counted once for every row, the last included: three rows of 30 with a spacing of
    // 4 give 102, and eight give 272, held to 240. Without rows the sum is 0, raised to 1.
    for (QPushButton* button : m_candidateButtons)
        height += button->sizeHint().height() + m_candidateLayout->spacing();
    m_candidates->setFixedHeight(std::clamp(height, 1, 240));
}

void MergeAccountSheet::refresh()
{
    if (!m_vm)
        return;
    const LedgerAccountGroup* target = m_vm->mergeTargetAccount();
    m_picking->setVisible(!target);
    m_confirming->setVisible(target != nullptr);
    if (!target) {
        // Rebuilding deletes the buttons, and the keyboard focus with them, so it is done only
        // when the ledger or the search has changed, or when the page has neither buttons nor the
        // empty message.
        if (m_candidatesRevision != m_vm->ledgerRevision() || m_candidatesSearch != m_search->text()
            || (m_candidateButtons.empty() && m_noCandidate->isHidden()))
            rebuildCandidates();
    } else {
        const bool swap = m_vm->mergeSwapDirection();
        // By default the chosen target is kept and the source is merged into it. With source 4011
        // and target 4012, 4012 is kept; swapped, 4011 is kept and 4012 is disabled.
        const LedgerAccountGroup& kept = swap ? m_account : *target;
        const LedgerAccountGroup& merged = swap ? *target : m_account;
        m_kept->setText(QStringLiteral("Conservé : ") + qstr(kept.displayName()));
        m_merged->setText(QStringLiteral("Fusionné/désactivé : ") + qstr(merged.displayName()));
        m_direction->setText(swap ? QStringLiteral("Inverser le sens (revenir au sens par défaut)")
                                  : QStringLiteral("Inverser le sens"));
        m_errorBox->setVisible(m_vm->mergeErrorMessage().has_value());
        m_error->setText(m_vm->mergeErrorMessage().value_or(QString()));
        const bool merging = m_vm->isMergingAccounts();
        // Disabled while a merge runs, so a second click can't ask for another. The text gives way
        // to the progress indicator and comes back with the next refresh() after the merge has
        // ended.
        m_confirm->setEnabled(!merging);
        m_confirm->setProgressVisible(merging);
        m_confirm->setText(merging ? QString() : QStringLiteral("Fusionner"));
    }
    // In its dialog, the dialog's layout sizes it for its width: its own hint
    // counts the wrapped labels' lines at other widths, and the sheet would
    // outgrow the dialog, its buttons cut off.
    if (QWidget* dialog = parentWidget(); dialog && dialog->layout())
        dialog->adjustSize();
    else
        adjustSize();
}

} // namespace vermix
