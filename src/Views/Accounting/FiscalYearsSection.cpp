/*
 * Shows the fiscal years as rows, with a form for creating one that opens and closes above them.
 * User input goes straight to the view model, which holds the form's values and its open state;
 * refresh() copies that state back into the widgets. Since nothing here listens to the view model,
 * a click on a button shows its effect only once refresh() is called. The rows are rebuilt only
 * when the list's revision changes, while the rest is updated at each refresh.
 */
#include "Views/Accounting/FiscalYearsSection.hpp"

#include "Views/Accounting/AccountingStyle.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using namespace accountingui;

FiscalYearsSection::FiscalYearsSection(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(theme::makeLabel(QStringLiteral("Exercices comptables"), styleFont(TextStyle::Headline, QFont::Bold),
                                       theme::black(0.85)));
    header->addStretch(1);
    m_newYear = plainButton(QStringLiteral("Nouvel exercice"), styleFont(TextStyle::Caption, QFont::Bold), theme::accent(),
                            QStringLiteral("plus"));
    header->addWidget(m_newYear);
    column->addLayout(header);

    // The creation form.
    auto* form = new QWidget;
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(10);
    m_name = makePlainLineEdit(QStringLiteral("Nom (optionnel, ex: Exercice 2026)"));
    formLayout->addWidget(glassFieldStyle(m_name, false));
    auto* dates = new QHBoxLayout;
    dates->setSpacing(10);
    // Adds a title and its date editor to the row. The pointer is taken by reference, so each call
    // sets the member passed to it, m_start or m_end.
    const auto picker = [&](const QString& title, QDateEdit*& edit) {
        dates->addWidget(theme::makeLabel(title, styleFont(TextStyle::Body), theme::black(0.85)));
        edit = new QDateEdit;
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // Fixes the calendar popup's month and day names to French whatever the system's locale
        // is.
        edit->setLocale(QLocale(QLocale::French, QLocale::France));
        dates->addWidget(edit);
    };
    picker(QStringLiteral("Début"), m_start);
    dates->addSpacing(6);
    picker(QStringLiteral("Fin"), m_end);
    dates->addStretch(1);
    formLayout->addLayout(dates);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), styleFont(TextStyle::Body), theme::black(0.6));
    actions->addWidget(m_cancel);
    m_create = new GlassPrimaryButton(QStringLiteral("Créer"));
    actions->addWidget(m_create);
    formLayout->addLayout(actions);
    // m_form points at the panel around the form, and it is this panel's hidden flag that
    // showsForm and refresh test.
    m_form = hideableGlassPanel(form, 14, 14.0);
    column->addWidget(m_form);

    m_empty = theme::makeLabel(QStringLiteral("Aucun exercice comptable créé."), styleFont(TextStyle::Caption), theme::black(0.45));
    column->addWidget(m_empty);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    column->addWidget(m_rows);
    outer->addWidget(glassPanel(inner, 16, 16.0));

    // The same button opens and closes the form; it flips the state in the view model and leaves
    // the widgets to refresh.
    connect(m_newYear, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setAddFiscalYearOpen(!m_vm->isAddFiscalYearOpen());
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setAddFiscalYearOpen(false);
    });
    // textEdited fires for the user's typing but not for setText, so the text written by refresh
    // does not come back here.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_vm)
            m_vm->setNewFiscalYearName(text);
    });
    // Unlike textEdited, dateChanged also fires when the code sets a date, which is why refresh
    // blocks the signals of both editors.
    connect(m_start, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (m_vm)
            m_vm->setNewFiscalYearStart(date);
    });
    connect(m_end, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (m_vm)
            m_vm->setNewFiscalYearEnd(date);
    });
    // Passes no values: the view model already has the name and dates, which the handlers above
    // send at each change.
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->createFiscalYear();
    });
    // Runs once at the end, when every widget it touches exists, and gives the date editors the
    // view model's dates.
    refresh();
}

bool FiscalYearsSection::showsForm() const
{
    // Reads the panel's own flag, so the answer holds even while the section itself is not on
    // screen.
    return !m_form->isHidden();
}

void FiscalYearsSection::refresh()
{
    if (!m_vm)
        return;
    // The form opens on its first field and, closing, gives the keyboard back
    // to the button that opened it.
    if (m_vm->isAddFiscalYearOpen() && m_form->isHidden()) {
        // Acts only when the panel goes from closed to open, so later refreshes do not pull the
        // focus away from the field in use. Showing comes first because a hidden widget cannot
        // take the keyboard focus.
        m_form->show();
        focus::toFirstField(*m_form);
    } else if (!m_vm->isAddFiscalYearOpen() && !m_form->isHidden()) {
        focus::hideGivingFocusTo(*m_form, m_newYear);
    }
    // Setting the text moves the cursor to its end, so a field that already matches is left
    // untouched while the user types in the middle of it.
    if (m_name->text() != m_vm->newFiscalYearName())
        m_name->setText(m_vm->newFiscalYearName());
    // The blockers last until the function returns and keep the dates set below from being sent
    // back to the view model as if the user had picked them.
    const QSignalBlocker blockStart(m_start);
    const QSignalBlocker blockEnd(m_end);
    if (m_start->date() != m_vm->newFiscalYearStart())
        m_start->setDate(m_vm->newFiscalYearStart());
    if (m_end->date() != m_vm->newFiscalYearEnd())
        m_end->setDate(m_vm->newFiscalYearEnd());
    const bool saving = m_vm->isSavingFiscalYear();
    // Disabled while saving, so a second click cannot ask for the same year again; the label gives
    // way to the progress display.
    m_create->setEnabled(!saving);
    m_create->setText(saving ? QString() : QStringLiteral("Créer"));
    m_create->setProgressVisible(saving);
    m_empty->setVisible(m_vm->fiscalYears().empty());
    m_rows->setVisible(!m_vm->fiscalYears().empty());
    // Rebuilding discards every row widget, so refreshes caused by other changes, such as the
    // saving state, skip it.
    if (m_shownRevision != m_vm->fiscalYearsRevision()) {
        m_shownRevision = m_vm->fiscalYearsRevision();
        rebuildRows();
    }
}

// Fills m_rowTexts alongside the widgets, one record per year in the view model's order, so both
// have to be cleared and built together.
void FiscalYearsSection::rebuildRows()
{
    // The loop below only appends, so without this the earlier rows would stay above the new ones.
    clearLayout(m_rowsLayout);
    m_rowTexts.clear();
    for (const auto& year : m_vm->fiscalYears()) {
        RowTexts texts;
        // Only an absent name gets the fallback; a name that is present but empty is shown as it
        // is.
        texts.name = year.name ? qstr(*year.name) : QStringLiteral("Exercice");
        // The dates are shown as received. A missing one leaves its side of the arrow blank.
        texts.period = qstr(year.startDate.value_or("")) + QStringLiteral(" → ") + qstr(year.endDate.value_or(""));
        texts.status = qstr(year.statusLabel());
        // An unknown value counts as not done, so the tick appears only on an explicit true.
        texts.openingBalanceDone = year.openingBalanceDone.value_or(false);
        m_rowTexts.push_back(texts);

        auto* row = new FilledBox(theme::white(0.4), 10);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(theme::makeLabel(texts.name, styleFont(TextStyle::Callout, QFont::Bold), theme::black(0.85)));
        layout->addWidget(theme::makeLabel(texts.period, styleFont(TextStyle::Caption), theme::black(0.5)));
        layout->addStretch(1);
        if (texts.openingBalanceDone) {
            // A layout of its own holds the tick 4 pixels from its text, apart from the spacing
            // used in the rest of the row.
            auto* done = new QHBoxLayout;
            done->setSpacing(4);
            done->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), green(), 11));
            done->addWidget(theme::makeLabel(QStringLiteral("Balance reprise"), styleFont(TextStyle::Caption2), green()));
            layout->addLayout(done);
        }
        auto* badge = new FilledBox(theme::accent(0.12), 9);
        auto* badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(8, 3, 8, 3);
        badgeLayout->addWidget(theme::makeLabel(texts.status, styleFont(TextStyle::Caption2, QFont::Bold), theme::accent()));
        layout->addWidget(badge);
        // The row was created without a parent; adding it to the layout makes m_rows its owner.
        m_rowsLayout->addWidget(row);
    }
}

} // namespace vermix
