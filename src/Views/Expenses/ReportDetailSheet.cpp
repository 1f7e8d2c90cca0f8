/*
 * Shows one expense report in a dialog and passes every action on it to the view model.
 * setReport() keeps its own copy of the report, fills the labels, badge and line list from it,
 * then calls refresh(), which combines that copy's status with the view model's role and progress
 * flags to show and enable controls. The line model supplies records and spoken text, while the
 * delegate draws them and offers the delete button. Clicks change nothing in the stored report:
 * the sheet shows a new state only once setReport() or refresh() runs again.
 */
#include "Views/Expenses/ReportDetailSheet.hpp"

#include "ViewModels/Expenses/ExpenseReportsViewModel.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/SheetBody.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/Expenses/AddLineForm.hpp"
#include "Views/Expenses/ExpenseViewSupport.hpp"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

using namespace expenseui;

namespace {

constexpr int kSheetWidth = 640;
constexpr int kMaxScrollHeight = 420;

// The visible text doubles as the accessible name. Callers whose text is too short on its own
// replace it afterwards, as « Supprimer » becomes « Supprimer le brouillon ».
QPushButton* redTextButton(const QString& text, const QString& symbol)
{
    QPushButton* button = plainButton(text, theme::font(TextStyle::Caption, QFont::Bold),
                                      theme::named(NamedColor::Red, 0.7), symbol);
    button->setAccessibleName(text);
    return button;
}

} // namespace

// ---- Lines ----------------------------------------------------------------------------------------

ExpenseLineListModel::ExpenseLineListModel(const ExpenseReportsViewModel& vm, QObject* parent)
    : RecordListModel(parent)
    , m_vm(vm)
{
}

// Display and accessibility share one sentence made of category, date, description, mileage and
// amount, in that order. The record id has its own role, so a click can be matched to a line
// without relying on its row number.
QVariant ExpenseLineListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ExpenseLineDto& line = record(index.row());
    if (role == RowRecordIdRole)
        return QVariant::fromValue<qlonglong>(line.id);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        QString text = expensetext::categoryLabel(m_vm.config(), line.category) + QStringLiteral(", ")
                       + qstr(line.expenseDate);
        // A missing description and an empty one are both skipped, so the sentence never gets two
        // separators in a row.
        if (line.description && !line.description->empty())
            text += QStringLiteral(", ") + qstr(*line.description);
        const QString km = expensetext::mileageCaption(line);
        if (!km.isEmpty())
            text += QStringLiteral(", ") + km;
        return text + QStringLiteral(", ") + expensetext::euros(line.amount);
    }
    return {};
}

ExpenseLineRowDelegate::ExpenseLineRowDelegate(const ExpenseLineListModel& model, const ExpenseReportsViewModel& vm,
                                               QObject* parent)
    : GlassRowDelegate(58, 8, 6, parent)
    , m_model(model)
    , m_vm(vm)
{
}

// The button exists exactly when rowActions() returns an action, and takes its label from it, so
// both always agree. With rect.right() at 591 the button starts at x 559 and is 22 wide, covering
// 559 to 580.
std::vector<RowButton> ExpenseLineRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    const std::vector<RowAction> actions = rowActions(index);
    if (actions.empty())
        return {};
    return {RowButton {kDelete, QRect(rect.right() - 10 - 22, rect.center().y() - 11, 22, 22),
                       actions.front().text}};
}

// Offers deletion only while m_deletable is set, which refresh() does for a draft with no change
// in progress. The description is added in quotes so that two lines of the same category can be
// told apart when read aloud.
std::vector<RowAction> ExpenseLineRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!m_deletable || !index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const ExpenseLineDto& line = m_model.record(index.row());
    QString what = expensetext::categoryLabel(m_vm.config(), line.category);
    if (line.description && !line.description->empty())
        what += QStringLiteral(" « ") + qstr(*line.description) + QStringLiteral(" »");
    return {RowAction {kDelete, QStringLiteral("Supprimer la dépense ") + what}};
}

// Follows the same flag as rowActions(); an empty string means that the row has no delete action.
QString ExpenseLineRowDelegate::deleteActionId(const QModelIndex&) const
{
    return m_deletable ? kDelete : QString();
}

// Lays the row out from right to left: the trash button if there is one, then the amount at its
// full width, then the texts in the room that remains. Only the texts are shortened, so a long
// description cannot push the amount out.
void ExpenseLineRowDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    const ExpenseLineDto& line = m_model.record(index.row());
    const QRect inner = rect.adjusted(10, 8, -10, -8);
    int right = inner.right();
    // Asking buttons() for the rectangle keeps the drawn icon inside the area it describes. The 22
    // pixel square shrunk by 4 on each side leaves 14 for the icon; with the button at x 559,
    // right becomes 551. Without a button the amount reaches the inner edge.
    for (const RowButton& button : buttons(rect, index)) {
        painter.drawPixmap(button.rect.adjusted(4, 4, -4, -4),
                           symbolPixmap(QStringLiteral("trash"), theme::named(NamedColor::Red, 0.55), 14, 2.0));
        right = button.rect.left() - 8;
    }
    const QFont amountFont = theme::font(TextStyle::Callout, QFont::Bold);
    const QString amount = expensetext::euros(line.amount);
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
    painter.setFont(amountFont);
    painter.setPen(theme::black(0.85));
    painter.drawText(QRect(right - amountWidth, inner.top(), amountWidth, inner.height()), Qt::AlignVCenter | Qt::AlignRight,
                     amount);

    // With right at 551, an amount 70 wide and inner.left() at 10, the texts get 551 - 70 - 12 -
    // 10 = 459 pixels. The clamp to 0 keeps a narrow row from giving a negative width.
    const int room = std::max(0, right - amountWidth - 12 - inner.left());
    std::vector<std::pair<QString, QFont>> extra;
    const QFont small = theme::font(TextStyle::Caption2);
    if (line.description && !line.description->empty())
        extra.emplace_back(qstr(*line.description), small);
    const QString km = expensetext::mileageCaption(line);
    if (!km.isEmpty())
        extra.emplace_back(km, small);
    const QFont head = theme::font(TextStyle::Caption, QFont::Bold);
    const int lineHeight = QFontMetrics(head).height() + 1;
    // Centres the whole block of text, one heading line plus the extras. With a line height of 15
    // and two extras the block is 45 high and starts 22 pixels above the centre; with no extras it
    // starts 7 above.
    int y = inner.center().y() - (lineHeight * int(1 + extra.size())) / 2;
    const QString category = expensetext::categoryLabel(m_vm.config(), line.category);
    const QString shownCategory = fitText(QFontMetrics(head), category, room);
    painter.setFont(head);
    painter.setPen(theme::accent());
    painter.drawText(QRect(inner.left(), y, room, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, shownCategory);
    // The date follows the category as shown, after any shortening. A category 70 wide from x 10
    // puts the date at 86; with a room of 400 it may use the 324 pixels up to x 410, and a
    // category that fills the room leaves it none.
    const int dateLeft = inner.left() + QFontMetrics(head).horizontalAdvance(shownCategory) + 6;
    painter.setFont(small);
    painter.setPen(theme::black(0.4));
    painter.drawText(QRect(dateLeft, y, std::max(0, inner.left() + room - dateLeft), lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     fitText(QFontMetrics(small), qstr(line.expenseDate), std::max(0, inner.left() + room - dateLeft)));
    for (std::size_t i = 0; i < extra.size(); ++i) {
        y += lineHeight;
        painter.setFont(extra[i].second);
        // The first extra is the description only if there is one. On a line with mileage alone,
        // index 0 is the mileage caption and keeps the lighter 0.4.
        painter.setPen(theme::black(i == 0 && line.description && !line.description->empty() ? 0.5 : 0.4));
        painter.drawText(QRect(inner.left(), y, room, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         fitText(QFontMetrics(extra[i].second), extra[i].first, room));
    }
}

// ---- Status badge ---------------------------------------------------------------------------------

StatusBadge::StatusBadge(QWidget* parent)
    : QWidget(parent)
{
    // Fixed in both directions, so the layout gives the capsule exactly its sizeHint() and does
    // not stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Statut"));
}

// Stores the banner's text, symbol and colour for painting, and exposes the text as the accessible
// description, since a custom painted widget has no text of its own to read.
void StatusBadge::setStatus(const std::string& status)
{
    const expensetext::StatusBanner banner = expensetext::statusBanner(status);
    m_text = banner.text;
    m_symbol = banner.symbol;
    // The grey tone takes a translucent black here; the other tones go through toneColour().
    m_colour = banner.tone == expensetext::Tone::grey ? theme::black(0.5) : toneColour(banner.tone);
    setAccessibleDescription(m_text);
    // The width depends on the text, so the layout must ask for sizeHint() again; update() alone
    // would repaint the new text in the old width.
    updateGeometry();
    update();
}

// Adds up left margin 10, symbol 12, gap 5, text and right margin 10, so a text 60 wide gives a
// badge of 97. paintEvent() uses the same numbers and the same font; change them together or the
// text will be cut.
QSize StatusBadge::sizeHint() const
{
    const QFontMetrics metrics(theme::font(TextStyle::Caption, QFont::Bold));
    return QSize(10 + 12 + 5 + metrics.horizontalAdvance(m_text) + 10, metrics.height() + 10);
}

void StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_colour;
    // Scales the colour's own alpha instead of replacing it: a colour at 0.5 gives a fill at 0.05,
    // so a translucent status keeps the same ratio between text and capsule.
    fill.setAlphaF(m_colour.alphaF() * 0.1f);
    drawCapsule(painter, QRectF(rect()), fill);
    painter.drawPixmap(QRect(10, height() / 2 - 6, 12, 12), symbolPixmap(m_symbol, m_colour, 12, devicePixelRatioF()));
    painter.setFont(theme::font(TextStyle::Caption, QFont::Bold));
    painter.setPen(m_colour);
    // The text starts at 27, which is the margin 10, the symbol 12 and the gap 5 counted in
    // sizeHint().
    painter.drawText(rect().adjusted(27, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// ---- Sheet ----------------------------------------------------------------------------------------

ReportDetailSheet::ReportDetailSheet(ExpenseReportsViewModel& vm, ExpenseReportDto report, QWidget* parent)
    : QDialog(parent)
    , m_vm(vm)
{
    sheetframe::dress(*this, QStringLiteral("Note de frais"));
    setFixedWidth(kSheetWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    // The dialog is held at its layout's size hint, so it grows and shrinks by itself when rows
    // are shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = theme::makeLabel(QString(), theme::font(TextStyle::Title3, QFont::Bold), theme::black(0.9));
    m_owner = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
    titles->addWidget(m_title);
    titles->addWidget(m_owner);
    header->addLayout(titles, 1);
    m_close = symbolButton(QStringLiteral("xmark.circle.fill"), theme::black(0.3), 18, QStringLiteral("Fermer"));
    m_close->setAccessibleName(QStringLiteral("Fermer"));
    connect(m_close, &QToolButton::clicked, this, [this] { m_vm.setActiveSheet(std::nullopt); });
    header->addWidget(m_close, 0, Qt::AlignTop);
    layout->addLayout(header);

    m_badge = new StatusBadge;
    layout->addWidget(m_badge, 0, Qt::AlignLeft);

    // The lines, the form and the reason scroll; the total and the actions stay in view.
    m_scroll = new SheetBody(kMaxScrollHeight);
    // 48 is the two side margins of 24. The 592 left for the scroll area plus those margins bring
    // the layout back to the sheet's 640.
    m_scroll->setFixedWidth(kSheetWidth - 48);
    QVBoxLayout* content = m_scroll->column();
    content->setSpacing(14);
    m_noLines = theme::makeLabel(QStringLiteral("Aucune dépense pour l'instant."), theme::font(TextStyle::Caption),
                                 theme::black(0.4));
    m_noLines->setAlignment(Qt::AlignHCenter);
    content->addWidget(m_noLines);
    m_lineModel = new ExpenseLineListModel(vm, this);
    m_lineDelegate = new ExpenseLineRowDelegate(*m_lineModel, vm);
    m_lines = new GlassRowList(m_lineDelegate);
    m_lines->setModel(m_lineModel);
    m_lines->setAccessibleName(QStringLiteral("Dépenses"));
    content->addWidget(m_lines);
    connect(m_lineDelegate, &GlassRowDelegate::buttonClicked, this,
            [this](const QModelIndex& index, const QString& id, const QPoint&) {
                if (id != ExpenseLineRowDelegate::kDelete)
                    return;
                // Finds the line again by id in the current report. An index that no longer
                // matches a row gives an invalid id, and then nothing is deleted.
                const QVariant recordId = index.data(RowRecordIdRole);
                // value_or() returns a copy that lives as long as the loop, so the line passed on
                // stays valid even if m_report is replaced during the call. A report without a
                // list of lines gives an empty loop.
                for (const auto& line : m_report.lines.value_or(std::vector<ExpenseLineDto> {}))
                    if (recordId.isValid() && line.id == recordId.toLongLong()) {
                        m_vm.deleteLine(line);
                        return;
                    }
            });
    m_addLine = new AddLineForm(vm);
    content->addWidget(m_addLine);
    m_rejectionRow = new QWidget;
    auto* rejection = new QHBoxLayout(m_rejectionRow);
    rejection->setContentsMargins(0, 0, 0, 0);
    rejection->setSpacing(6);
    rejection->addWidget(theme::makeSymbolLabel(QStringLiteral("exclamationmark.triangle"),
                                                theme::named(NamedColor::Red), 12), 0, Qt::AlignTop);
    m_rejection = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::named(NamedColor::Red));
    m_rejection->setWordWrap(true);
    rejection->addWidget(m_rejection, 1);
    content->addWidget(m_rejectionRow);
    content->addStretch(1);
    layout->addWidget(m_scroll);

    auto* totalRow = new QHBoxLayout;
    totalRow->setContentsMargins(0, 4, 0, 0);
    totalRow->addWidget(theme::makeLabel(QStringLiteral("Total"), theme::font(TextStyle::Callout, QFont::Bold),
                                         theme::black(0.85)));
    totalRow->addStretch(1);
    m_total = theme::makeLabel(QString(), theme::font(TextStyle::Title3, QFont::Bold), theme::accent());
    m_total->setAccessibleName(QStringLiteral("Total"));
    totalRow->addWidget(m_total);
    layout->addLayout(totalRow);

    // Actions by status: one row of each kind, the one that applies shown.
    m_draftActions = new QWidget;
    auto* draft = new QHBoxLayout(m_draftActions);
    draft->setContentsMargins(0, 0, 0, 0);
    draft->setSpacing(10);
    m_delete = redTextButton(QStringLiteral("Supprimer"), QStringLiteral("trash"));
    m_delete->setAccessibleName(QStringLiteral("Supprimer le brouillon"));
    connect(m_delete, &QPushButton::clicked, this, [this] { m_vm.deleteReport(m_report); });
    draft->addWidget(m_delete);
    draft->addStretch(1);
    m_submit = new GlassPrimaryButton(QStringLiteral("Soumettre"));
    m_submit->setAccessibleName(QStringLiteral("Soumettre la note de frais"));
    m_submit->setMinimumWidth(90);
    connect(m_submit, &QPushButton::clicked, this, [this] { m_vm.submitReport(); });
    draft->addWidget(m_submit);
    layout->addWidget(m_draftActions);

    m_submittedActions = new QWidget;
    auto* submitted = new QHBoxLayout(m_submittedActions);
    submitted->setContentsMargins(0, 0, 0, 0);
    submitted->setSpacing(10);
    m_reason = makePlainLineEdit(QStringLiteral("Motif de rejet (optionnel)"));
    m_reason->setAccessibleName(QStringLiteral("Motif de rejet"));
    GlassField* reasonField = glassFieldStyle(m_reason, false);
    reasonField->followFocusOf(m_reason);
    reasonField->setMinimumWidth(260);
    // Each edit goes to the view model at once, so rejectReport() needs no argument. refresh()
    // writes with setText(), which does not raise textEdited.
    connect(m_reason, &QLineEdit::textEdited, &m_vm, &ExpenseReportsViewModel::setRejectReasonText);
    submitted->addWidget(reasonField, 1);
    m_reject = redTextButton(QStringLiteral("Rejeter"), QString());
    m_reject->setAccessibleName(QStringLiteral("Rejeter la note de frais"));
    connect(m_reject, &QPushButton::clicked, this, [this] { m_vm.rejectReport(); });
    submitted->addWidget(m_reject);
    submitted->addStretch(1);
    m_approve = new GlassPrimaryButton(QStringLiteral("Approuver"));
    m_approve->setIcon(icon(QStringLiteral("checkmark.seal"), Qt::white, 13));
    m_approve->setIconSize(QSize(13, 13));
    m_approve->setAccessibleName(QStringLiteral("Approuver la note de frais"));
    m_approve->setMinimumWidth(110);
    connect(m_approve, &QPushButton::clicked, this, [this] { m_vm.approveReport(); });
    submitted->addWidget(m_approve);
    layout->addWidget(m_submittedActions);

    m_approvedActions = new QWidget;
    auto* approved = new QHBoxLayout(m_approvedActions);
    approved->setContentsMargins(0, 0, 0, 0);
    m_unapprove = redTextButton(QStringLiteral("Annuler la validation"), QStringLiteral("arrow.uturn.backward"));
    connect(m_unapprove, &QPushButton::clicked, this, [this] { m_vm.unapproveReport(); });
    approved->addWidget(m_unapprove);
    approved->addStretch(1);
    layout->addWidget(m_approvedActions);

    // Must stay last: setReport() and the refresh() it ends with touch nearly every widget created
    // above.
    setReport(std::move(report));
}

// Replaces the report shown without rebuilding the sheet. The copy is stored first because
// everything below, refresh() included, reads m_report.
void ReportDetailSheet::setReport(ExpenseReportDto report)
{
    m_report = std::move(report);
    setWindowTitle(QStringLiteral("Note de frais — ") + qstr(m_report.periodLabel));
    m_title->setText(qstr(m_report.periodLabel));
    m_owner->setText(qstr(m_report.userName));
    m_badge->setStatus(m_report.status);
    const bool draft = m_report.status == "draft";
    // Submitting puts a manager's « Approuver » in the button's place.
    doubleclicks::changesItsSpot(*m_submit, QStringLiteral("soumettre la note de frais ") + QString::number(m_report.id));
    // A report read without its lines is shown like one that has none: the list is hidden and the
    // empty message takes its place.
    const auto lines = m_report.lines.value_or(std::vector<ExpenseLineDto> {});
    m_lineModel->setRecords(lines);
    m_lines->setVisible(!lines.empty());
    m_noLines->setVisible(lines.empty());
    m_addLine->setVisible(draft);
    // The reason alone decides, not the status, so a report that still carries a reason shows it
    // whatever its state. A missing or empty reason hides the whole row, symbol included.
    const bool rejected = m_report.rejectedReason && !m_report.rejectedReason->empty();
    m_rejectionRow->setVisible(rejected);
    m_rejection->setText(rejected ? QStringLiteral("Motif du rejet : ") + sentenceText(qstr(*m_report.rejectedReason), 1600)
                                  : QString());
    m_total->setText(expensetext::euros(m_report.totalAmount));
    refresh();
}

// Updates what depends on the view model's state, and can run on its own when only a progress flag
// or the reject reason has changed. The lines, labels and badge are left to setReport().
void ReportDetailSheet::refresh()
{
    const bool draft = m_report.status == "draft";
    const bool manages = m_vm.canManage();
    m_draftActions->setVisible(draft);
    // At most one action row is visible. The draft row needs no management right, while the other
    // two do: a submitted report seen by a member who cannot manage shows no row at all, as does
    // one with any other status.
    m_submittedActions->setVisible(!draft && manages && m_report.status == "submitted");
    m_approvedActions->setVisible(!draft && manages && m_report.status == "approved");

    // From a step's start until the report is read again, the actions of the
    // status shown are no longer the server's: none of them is offered.
    // The keyboard of a control disabled here stays in the sheet (focus::installKeeper).
    const bool changing = m_vm.isChangingReport();
    m_lineDelegate->setDeletable(draft && !changing);
    // The deletable flag belongs to the delegate, and setting it does not notify the view. Without
    // this repaint the trash icons would stay as last drawn.
    m_lines->viewport()->update();
    m_addLine->setEnabled(!changing);
    m_delete->setEnabled(!changing);
    m_reason->setEnabled(!changing);
    m_reject->setEnabled(!changing);
    m_unapprove->setEnabled(!changing);
    // A draft with no lines, or whose lines were not read, cannot be submitted.
    const bool hasLines = m_report.lines && !m_report.lines->empty();
    const bool submitting = m_vm.isSubmittingReport();
    m_submit->setEnabled(hasLines && !changing);
    m_submit->setProgressVisible(submitting);
    // The text makes way for the progress indicator and comes back when the step ends. The
    // accessible name was set apart from the text, so the button keeps its name meanwhile.
    m_submit->setText(submitting ? QString() : QStringLiteral("Soumettre"));
    const bool approving = m_vm.isApprovingReport();
    m_approve->setEnabled(!changing);
    m_approve->setProgressVisible(approving);
    m_approve->setText(approving ? QString() : QStringLiteral("Approuver"));
    // Writes only a text that differs, because setText() would send the cursor to the end while
    // the reason is being typed.
    if (m_reason->text() != m_vm.rejectReasonText())
        m_reason->setText(m_vm.rejectReasonText());
    // setReport() shows the form for drafts only, so it needs no refresh in other states.
    if (draft)
        m_addLine->refresh();
}

} // namespace vermix
