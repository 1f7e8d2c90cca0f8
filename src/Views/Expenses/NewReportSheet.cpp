/*
 * Shows a small form for a new expense report: the person concerned, the period and the notes. The
 * view model holds the values and the widgets only mirror them: signals raised by the user's own
 * input push each value to it, and refresh() copies its state back. The buttons also act only
 * through the view model. After construction the sheet never calls refresh() itself, so it must be
 * called again when that state changes.
 */
#include "Views/Expenses/NewReportSheet.hpp"

#include "ViewModels/Expenses/ExpenseReportsViewModel.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/Expenses/ExpenseViewSupport.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vermix {

using namespace expenseui;

NewReportSheet::NewReportSheet(ExpenseReportsViewModel& vm, QWidget* parent)
    : QDialog(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("newReport"))
{
    const sheetframe::Column column = sheetframe::titledColumn(*this, QStringLiteral("Nouvelle note de frais"), 24, 14);
    QVBoxLayout* layout = column.body;

    // The label and the combo box share one container, so refresh() hides or shows both with a
    // single call.
    m_personBlock = new QWidget;
    auto* person = new QVBoxLayout(m_personBlock);
    person->setContentsMargins(0, 0, 0, 0);
    person->setSpacing(4);
    person->addWidget(theme::makeLabel(QStringLiteral("Personne concernée"), theme::font(TextStyle::Caption),
                                       theme::black(0.5)));
    m_person = new QComboBox;
    m_person->setAccessibleName(QStringLiteral("Personne concernée"));
    person->addWidget(m_person);
    layout->addWidget(m_personBlock);
    // activated fires only when the user chooses an entry, so filling the picker in refresh() does
    // not write back to the view model.
    connect(m_person, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_vm.setNewReportUserId(m_person->itemData(index).toLongLong()); });

    // Adds the framed field to the layout but returns the bare line edit, so the order of the
    // calls is the order on screen.
    const auto field = [&](const QString& placeholder, const QString& name) {
        QLineEdit* edit = makePlainLineEdit(placeholder);
        edit->setAccessibleName(name);
        GlassField* frame = glassFieldStyle(edit, false);
        frame->followFocusOf(edit);
        frame->setMinimumWidth(332);
        layout->addWidget(frame);
        return edit;
    };
    m_period = field(QStringLiteral("Période (ex: Juillet 2026)"), QStringLiteral("Période"));
    m_notes = field(QStringLiteral("Notes (optionnel)"), QStringLiteral("Notes"));
    // textEdited ignores setText(), which keeps refresh() from feeding its own text back.
    connect(m_period, &QLineEdit::textEdited, &m_vm, &ExpenseReportsViewModel::setNewReportPeriodLabel);
    connect(m_notes, &QLineEdit::textEdited, &m_vm, &ExpenseReportsViewModel::setNewReportNotes);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.6));
    m_cancel->setAccessibleName(QStringLiteral("Annuler"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_vm.setActiveSheet(std::nullopt); });
    buttons->addWidget(m_cancel);
    m_create = new GlassPrimaryButton(QStringLiteral("Créer"));
    m_create->setAccessibleName(QStringLiteral("Créer la note de frais"));
    connect(m_create, &QPushButton::clicked, this, [this] { m_vm.createReport(); });
    buttons->addWidget(m_create);
    column.footer->addLayout(buttons);
    m_focus.add({{QStringLiteral("periodLabel"), m_period}});
    refresh();
}

bool NewReportSheet::showsPersonPicker() const
{
    // isHidden() reads the widget's own flag, so the answer holds even before the dialog is shown.
    return !m_personBlock->isHidden();
}

void NewReportSheet::refresh()
{
    m_personBlock->setVisible(m_vm.canManage());
    std::vector<std::pair<QString, QVariant>> members;
    for (const auto& member : m_vm.teamMembers())
        members.emplace_back(qstr(member.firstName) + QLatin1Char(' ') + qstr(member.lastName),
                             QVariant::fromValue<qlonglong>(*member.authUserId));
    // Without a chosen person the picker receives an invalid QVariant as its selection.
    const auto chosen = m_vm.newReportUserId();
    syncPicker(*m_person, members, chosen ? QVariant::fromValue<qlonglong>(*chosen) : QVariant());
    // setText() moves the cursor to the end, so an equal text is left alone while the user types.
    if (m_period->text() != m_vm.newReportPeriodLabel())
        m_period->setText(m_vm.newReportPeriodLabel());
    if (m_notes->text() != m_vm.newReportNotes())
        m_notes->setText(m_vm.newReportNotes());
    const bool saving = m_vm.isSavingReport();
    m_create->setEnabled(!saving);
    m_create->setProgressVisible(saving);
    m_create->setText(saving ? QString() : QStringLiteral("Créer"));
    m_focus.follow();
}

} // namespace vermix
