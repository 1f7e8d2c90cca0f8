/*
 * Builds the form for one what-if scenario and sends it to the simulator's view model. The
 * constructor lays out every field once, and from then on syncFields shows, hides and relabels
 * them for the chosen kind. Picking a kind goes through setType, and typing a name goes straight
 * to syncFields, which also decides whether the add button is enabled. addScenario gathers the
 * widgets into a ScenarioForm, then either closes the dialog or keeps it open with the message the
 * view model answered.
 */
#include "Views/Simulator/AddScenarioSheet.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Simulator/SimulatorViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

namespace {

using theme::NamedColor;
using theme::TextStyle;

// Used for the first text and for each later step of the spin box, so both read the same: 3 gives
// "Démarre dans 3 mois".
QString startText(int month)
{
    return QStringLiteral("Démarre dans ") + QString::fromStdString(numtext::integer(month)) + QStringLiteral(" mois");
}

} // namespace

AddScenarioSheet::AddScenarioSheet(SimulatorViewModel& vm, QWidget* parent)
    : QDialog(parent)
    , m_vm(&vm)
    , m_focus(vm, QStringLiteral("scenario"))
{
    setFixedWidth(440);
    const sheetframe::Column column = sheetframe::titledColumn(*this, QStringLiteral("Nouveau scénario"));
    QVBoxLayout* layout = column.body;

    // The kind, as a segmented picker under its title.
    layout->addWidget(theme::makeLabel(QStringLiteral("Type"), theme::font(TextStyle::Caption), theme::black(0.55)));
    auto* segments = new FilledBox(theme::black(0.05), 9);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(3, 3, 3, 3);
    segmentRow->setSpacing(2);
    // A button group is exclusive by default, so checking one kind unchecks the previous one.
    m_types = new QButtonGroup(this);
    for (const ScenarioType type : allScenarioTypes()) {
        auto* button = new QToolButton;
        button->setText(scenarioTypeTitle(type));
        button->setAccessibleName(QStringLiteral("Type : ") + scenarioTypeTitle(type));
        button->setIcon(icon(scenarioTypeSymbol(type), theme::black(0.75), 12));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 7px; padding: 5px 8px; background: transparent; }"
                                             "QToolButton:checked { background: white; }"));
        // The button's id is the enum value itself, which lets setType, typeButton and the
        // idClicked handler go between kind and button with a plain cast.
        m_types->addButton(button, int(type));
        segmentRow->addWidget(button, 1);
    }
    // Matches the initial value of m_type. Checking from code does not emit idClicked, so setType
    // is not run here.
    m_types->button(int(ScenarioType::hiring))->setChecked(true);
    layout->addWidget(segments);

    m_name = makePlainLineEdit(QStringLiteral("Nom du scénario (ex: Recrutement commercial)"));
    m_name->setAccessibleName(QStringLiteral("Nom du scénario"));
    layout->addWidget(glassFieldStyle(m_name, false));

    // Makes one caption-over-field block and stores its three widgets through the references,
    // straight into the members. The block is a widget of its own so that syncFields can hide the
    // caption and the field together.
    const auto labelled = [layout](QLabel*& label, QLineEdit*& edit, QWidget*& block) {
        block = new QWidget;
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        label = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.55));
        column->addWidget(label);
        edit = makePlainLineEdit();
        column->addWidget(glassFieldStyle(edit, false));
        layout->addWidget(block);
    };
    labelled(m_label1, m_amount1, m_field1);
    labelled(m_label2, m_amount2, m_field2);
    labelled(m_label3, m_duration, m_field3);
    m_duration->setText(QStringLiteral("36"));

    auto* startRow = new QHBoxLayout;
    // The text is set by hand because the spin box starts at 0 and emits valueChanged only once
    // its value moves.
    m_startLabel = theme::makeLabel(startText(0), theme::font(TextStyle::Body), theme::black(0.8));
    startRow->addWidget(m_startLabel);
    startRow->addStretch(1);
    m_start = new QSpinBox;
    m_start->setRange(0, 24);
    m_start->setSingleStep(1);
    m_start->setAccessibleName(QStringLiteral("Mois de démarrage"));
    startRow->addWidget(m_start);
    layout->addLayout(startRow);

    m_error = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::named(NamedColor::Red));
    m_error->setWordWrap(true);
    m_error->hide();
    column.footer->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Annuler"));
    m_cancel->setAccessibleName(QStringLiteral("Annuler"));
    m_cancel->setFlat(true);
    theme::setTextColor(m_cancel, theme::black(0.6));
    buttons->addWidget(m_cancel);
    m_add = new GlassPrimaryButton(QStringLiteral("Ajouter"));
    m_add->setAccessibleName(QStringLiteral("Ajouter"));
    buttons->addWidget(m_add);
    column.footer->addLayout(buttons);

    // idClicked comes from user clicks only, so the setChecked inside setType cannot call back
    // into it.
    connect(m_types, &QButtonGroup::idClicked, this, [this](int id) { setType(ScenarioType(id)); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { syncFields(); });
    connect(m_start, &QSpinBox::valueChanged, this, [this](int value) { m_startLabel->setText(startText(value)); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &AddScenarioSheet::addScenario);
    // The keys pair each amount field with a name, so that follow() can reach the right edit after
    // a refused form.
    m_focus.add({{QStringLiteral("amount1"), m_amount1},
                 {QStringLiteral("amount2"), m_amount2},
                 {QStringLiteral("duration"), m_duration}});
    // Has to come after all widgets exist, since it touches the captions, the blocks and the add
    // button.
    syncFields();
}

QToolButton* AddScenarioSheet::typeButton(ScenarioType type) const
{
    return qobject_cast<QToolButton*>(m_types->button(int(type)));
}

// Can also be called from code, hence the explicit check of the button. The old message is hidden
// because it was about the fields of the previous kind.
void AddScenarioSheet::setType(ScenarioType type)
{
    m_type = type;
    m_types->button(int(type))->setChecked(true);
    m_error->hide();
    syncFields();
}

void AddScenarioSheet::syncFields()
{
    // The number of labels decides how many blocks show, always from the first one: a kind with
    // two labels shows both amounts and hides the duration.
    const auto labels = scenarioFieldLabels(m_type);
    QLabel* captions[] = {m_label1, m_label2, m_label3};
    QWidget* blocks[] = {m_field1, m_field2, m_field3};
    QLineEdit* edits[] = {m_amount1, m_amount2, m_duration};
    for (std::size_t i = 0; i < 3; ++i) {
        const bool shown = i < labels.size();
        blocks[i]->setVisible(shown);
        if (shown) {
            captions[i]->setText(labels[i]);
            edits[i]->setAccessibleName(labels[i]);
        }
    }
    // A name of blanks only adds nothing.
    m_add->setEnabled(!m_name->text().trimmed().isEmpty());
}

// Goes by the labels of the kind and not by isVisible(), so the answer is right even before the
// dialog is shown. It relies on a kind having at most three labels, one for each entry of the
// array.
std::vector<QLineEdit*> AddScenarioSheet::visibleFields() const
{
    std::vector<QLineEdit*> out;
    QLineEdit* edits[] = {m_amount1, m_amount2, m_duration};
    for (std::size_t i = 0; i < scenarioFieldLabels(m_type).size(); ++i)
        out.push_back(edits[i]);
    return out;
}

std::vector<QString> AddScenarioSheet::visibleLabels() const
{
    return scenarioFieldLabels(m_type);
}

// Copies the texts as typed, including those of hidden fields: a duration of "36" is passed on
// even when the kind does not show it. Reading the numbers is left to addFromForm.
ScenarioForm AddScenarioSheet::form() const
{
    ScenarioForm form;
    form.type = m_type;
    form.name = m_name->text();
    form.amount1 = m_amount1->text();
    form.amount2 = m_amount2->text();
    form.duration = m_duration->text();
    form.startMonth = m_start->value();
    return form;
}

void AddScenarioSheet::addScenario()
{
    // The blank-name test repeats the one on the button because this method is public and can be
    // called without a click. m_vm turns null if the view model is destroyed while the sheet is
    // open.
    if (!m_vm || m_name->text().trimmed().isEmpty())
        return;
    // An empty result means the scenario was added; otherwise it holds the message to show, and
    // what was typed stays in place.
    if (const auto error = m_vm->addFromForm(form())) {
        m_error->setText(*error);
        m_error->show();
        m_focus.follow(); // to the field at fault
        return;
    }
    // Emits finished, which the simulator screen listens to in order to clear its open-sheet flag.
    accept();
}

} // namespace vermix
