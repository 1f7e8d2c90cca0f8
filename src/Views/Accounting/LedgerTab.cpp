/*
 * Builds the ledger page once, in the constructor, and from then on pushes the view model's state
 * into the same widgets. User input goes straight to the view model; refresh() reads the outcome
 * back, chooses between the progress row, the empty message and the list, then refits the list's
 * height and brings the popover and the merge dialog up to date. Nothing here subscribes to the
 * view model, so a change in it shows only after refresh() has been called. Windows opened from
 * the tab are held by QPointer, so one that has been deleted reads as null.
 */
#include "Views/Accounting/LedgerTab.hpp"

#include "Views/DesignSystem/ConfirmationBox.hpp"
#include "Views/DesignSystem/PopoverPlacement.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"

#include "Views/Accounting/LedgerListView.hpp"
#include "Views/Accounting/ListHeightFitter.hpp"
#include "Views/Accounting/MergeAccountSheet.hpp"
#include "Views/Accounting/ReclassifyLinePopover.hpp"
#include "Views/Accounting/AccountingStyle.hpp"
#include "Views/Accounting/SelectionToolbar.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>


namespace vermix {

using namespace accountingui;

LedgerTab::LedgerTab(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    // Toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(14);
    auto* filterBox = new FilledBox(theme::black(0.035), 10);
    filterBox->setMaximumWidth(320);
    auto* filterLayout = new QHBoxLayout(filterBox);
    filterLayout->setContentsMargins(12, 9, 12, 9);
    filterLayout->setSpacing(8);
    filterLayout->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), theme::black(0.35), 11));
    m_filter = makePlainLineEdit(QStringLiteral("Filtrer par compte (ex: 411, 401…)"));
    m_filter->setObjectName(QStringLiteral("ledgerFilter"));
    m_filter->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    filterLayout->addWidget(m_filter, 1);
    toolbar->addWidget(filterBox, 1);
    m_filterButton = new GlassPrimaryButton(QStringLiteral("Filtrer"));
    toolbar->addWidget(m_filterButton);
    toolbar->addStretch(1);
    m_auto = plainButton(QStringLiteral("Lettrage automatique"), styleFont(TextStyle::Callout, QFont::Bold), theme::accent(),
                         QStringLiteral("checkmark.rectangle.stack"));
    m_auto->setToolTip(QStringLiteral("Rapproche automatiquement les factures comptabilisées (401/411) avec leurs règlements "
                                      "déjà passés et marque les factures correspondantes comme payées."));
    // The layout inside the button centres the indicator on its face; refresh() empties the
    // button's text and icon while the indicator is shown, so the two don't overlap.
    auto* autoLayout = new QHBoxLayout(m_auto);
    autoLayout->setContentsMargins(0, 0, 0, 0);
    m_autoProgress = new ActivityIndicator(ActivityIndicator::Size::Small);
    autoLayout->addWidget(m_autoProgress, 0, Qt::AlignCenter);
    m_autoProgress->setVisible(false);
    toolbar->addWidget(m_auto);
    column->addLayout(toolbar);

    m_notice = theme::makeLabel(QString(), styleFont(TextStyle::Caption), orange());
    m_notice->setWordWrap(true);
    m_notice->setVisible(false);
    column->addWidget(m_notice);

    // Content: progress, empty state or the class cards.
    m_progressRow = makeActivityRow(QMargins(0, 40, 0, 40));
    column->addWidget(m_progressRow);

    m_empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(0, 40, 0, 40);
    emptyLayout->setSpacing(10);
    emptyLayout->addWidget(symbolLabel(QStringLiteral("book.closed"), theme::accent(0.4), 28), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(theme::makeLabel(QStringLiteral("Aucune écriture pour ce filtre."), styleFont(TextStyle::Callout),
                                            theme::black(0.45)),
                           0, Qt::AlignHCenter);
    column->addWidget(m_empty);

    m_list = new LedgerListView(vm, *this);
    column->addWidget(m_list);
    // Room the tab gets beyond its content goes below the list: given to the
    // toolbar, it would move the list down, and the height fitted from the
    // list's place would then change at every refit.
    column->addStretch(1);
    // The 24 of padding is counted twice, top and bottom, in the reserve below: with the list at y
    // = 60, 60 + 48 = 108 is kept back. Change both numbers together.
    outer->addWidget(glassPanel(inner, 20, 24.0));
    // The toolbar above and the panel's padding stay in sight around a full list.
    m_fitter = new ListHeightFitter(
        *m_list, [this] { return m_list->rowsModel()->contentHeight(); }, [this] { return m_list->y() + 2 * 24; });

    // textEdited fires for the user's typing but not for setText(), so the text that refresh()
    // writes into the field isn't sent back. Typing starts no read from here; Return and the
    // button do.
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_vm)
            m_vm->setLedgerAccountFilter(text);
    });
    connect(m_filter, &QLineEdit::returnPressed, this, [this] {
        if (m_vm)
            m_vm->loadLedger();
    });
    connect(m_filterButton, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->loadLedger();
    });
    connect(m_auto, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->runAutoLettering();
    });
    // Comes last because it uses the widgets, the list and the fitter created above.
    refresh();
}

// The merge dialog is a child of the window, not of the tab, so Qt wouldn't delete it along with
// the tab. Pointers that are already null are fine to delete.
LedgerTab::~LedgerTab()
{
    delete m_popover;
    delete m_mergeDialog;
    delete m_confirmation;
}

// isHidden() reads the row's own flag, not whether it is on screen, so the answer also holds while
// the tab itself isn't shown.
bool LedgerTab::showsProgress() const
{
    return !m_progressRow->isHidden();
}

bool LedgerTab::showsEmptyState() const
{
    return !m_empty->isHidden();
}

SelectionToolbar* LedgerTab::selectionToolbar() const
{
    return m_list->selectionToolbar();
}

// Returns at once; the unlettering runs from the confirmation's callback. While one box is open,
// further requests are ignored, even for another account.
void LedgerTab::confirmUnletterAccount(const LedgerAccountGroup& account)
{
    if (m_confirmation)
        return;
    const ConfirmationText text {QStringLiteral("Délettrer tout le compte"), QStringLiteral("Délettrer tout le compte "),
        qstr(account.accountNumber), QStringLiteral(" ?"),
        QStringLiteral("Toutes les lignes lettrées de ce compte seront délettrées et les factures "
                       "correspondantes repassées en \"Impayée\"."),
        QStringLiteral("Délettrer tout le compte")};
    QPushButton* confirm = nullptr;
    // The callback holds a copy of the number and a guarded pointer, because it runs after this
    // call has returned, when `account` or the view model may be gone.
    m_confirmation = openConfirmation(this, text, [vm = QPointer<AccountingViewModel>(m_vm), number = account.accountNumber] {
        if (vm)
            vm->unletterAccount(number);
    }, &confirm);
    theme::setTextColor(confirm, red());
}

// Looks the line up with find(), so asking about an unknown line adds no entry; it gets an empty
// string.
QString LedgerTab::typedAccountNumber(std::int64_t lineId) const
{
    const auto it = m_typed.find(lineId);
    return it == m_typed.end() ? QString() : it->second;
}

// Replaces the text stored for the line. Entries are not removed when the popover closes.
void LedgerTab::setTypedAccountNumber(std::int64_t lineId, const QString& text)
{
    m_typed[lineId] = text;
}

// The order matters: the old popover is closed while m_popover still points to it, and the number
// and the cleared error are in place before the new one is built. A number typed earlier for the
// same line is overwritten by the account's own.
void LedgerTab::openPopover(const LedgerAccountGroup& account, std::int64_t lineId, const QRect& anchor)
{
    if (!m_vm)
        return;
    closePopover();
    setTypedAccountNumber(lineId, qstr(account.accountNumber));
    m_vm->clearReclassifyError();
    auto* popover = new ReclassifyLinePopover(*m_vm, *this, account, lineId, this);
    // Closing deletes the popover, and the QPointer then turns null by itself, which is why
    // m_popover is not reset by hand.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    m_popover = popover;
    popover::showAt(*popover, anchor, 4);
    popover->accountField()->setFocus();
}

void LedgerTab::closePopover()
{
    if (m_popover)
        m_popover->close();
}

// Makes the dialog follow mergeSheetAccount(): an account without a dialog opens one, the same
// account refreshes it, another account replaces it, and no account closes it. Uses m_vm without a
// test, so the caller must have checked it, as refresh() does.
void LedgerTab::syncMergeSheet()
{
    const auto& account = m_vm->mergeSheetAccount();
    // The sheet keeps the account it was built with, so a change needs a new dialog. If it shows
    // 401100 and the view model now says 401200, the old dialog is dropped here and, m_mergeDialog
    // being null, the next branch opens the new one in the same call.
    if (account && m_mergeDialog && m_mergeSheet && m_mergeSheet->account().accountNumber != account->accountNumber) {
        m_mergeDialog->deleteLater();
        m_mergeDialog = nullptr;
    }
    if (account && !m_mergeDialog) {
        auto* dialog = new QDialog(window());
        dialog->setWindowTitle(QStringLiteral("Fusionner un compte en double"));
        dialog->setWindowModality(Qt::WindowModal);
        sheetframe::keepPlaced(*dialog);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        // Ties the dialog to its layout's size hint, so it grows and shrinks as the sheet switches
        // between its two pages.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* sheet = new MergeAccountSheet(*m_vm, *account, dialog);
        layout->addWidget(sheet);
        m_mergeDialog = dialog;
        m_mergeSheet = sheet;
        // Dismissed by the system (Escape): the sheet's account is cleared.
        connect(dialog, &QDialog::finished, this, [this, dialog] {
            // Only the current dialog counts as dismissed by the user. The pointers are cleared
            // before closeMergeSheet(), so a refresh() that follows from it finds no dialog left
            // to close.
            if (m_mergeDialog == dialog) {
                m_mergeDialog = nullptr;
                m_mergeSheet = nullptr;
                dialog->deleteLater();
                if (m_vm)
                    m_vm->closeMergeSheet();
            }
        });
        dialog->open();
    } else if (account && m_mergeSheet) {
        m_mergeSheet->refresh();
    } else if (!account && m_mergeDialog) {
        // The members are emptied before close(), whose finished signal then fails the test above
        // and doesn't call closeMergeSheet() again.
        QDialog* dialog = m_mergeDialog;
        m_mergeDialog = nullptr;
        m_mergeSheet = nullptr;
        dialog->close();
        dialog->deleteLater();
    }
}

void LedgerTab::refresh()
{
    if (!m_vm)
        return;
    const bool loading = m_vm->isLoadingLedger();
    const bool empty = m_vm->ledgerClassGroups().empty();
    // Exactly one of the three is shown: progress while loading, whatever groups are still held,
    // otherwise the empty message or the list.
    m_progressRow->setVisible(loading);
    m_empty->setVisible(!loading && empty);
    m_list->setVisible(!loading && !empty);
    const auto notice = m_vm->ledgerTruncationNotice();
    m_notice->setVisible(notice.has_value() && !loading);
    m_notice->setText(notice.value_or(QString()));

    const bool lettering = m_vm->isAutoLettering();
    m_auto->setEnabled(!lettering);
    m_auto->setText(lettering ? QString() : QStringLiteral("Lettrage automatique"));
    if (m_auto->icon().isNull() != lettering) // a new icon repaints the button and the glass under it
        m_auto->setIcon(lettering ? QIcon() : icon(QStringLiteral("checkmark.rectangle.stack"), theme::accent(), 13));
    m_autoProgress->setVisible(lettering);
    // With neither text nor icon the button would have little width of its own; the minimum leaves
    // room for the indicator. It stays set afterwards.
    if (lettering)
        m_auto->setMinimumWidth(40);

    // Compared first because setText() moves the cursor to the end and drops the undo history,
    // even when the text is the same.
    if (m_filter->text() != m_vm->ledgerAccountFilter())
        m_filter->setText(m_vm->ledgerAccountFilter());

    // The list is refreshed before the fit, which measures the rows and the list's position.
    m_list->refresh();
    m_fitter->fit();
    if (m_popover)
        m_popover->refresh();
    syncMergeSheet();
}

// A read that found nothing also leaves no lines, so an empty ledger is read again at each
// appearance.
void LedgerTab::appeared()
{
    // The tab switch that shows the tab has already started a read: a second
    // one would only replace its answer.
    if (m_vm && m_vm->ledgerLines().empty() && !m_vm->isLoadingLedger())
        m_vm->loadLedger();
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. They don't count as the tab appearing and start no read.
void LedgerTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        appeared();
}

} // namespace vermix
