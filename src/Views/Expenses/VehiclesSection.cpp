/*
 * Shows the declared vehicles as painted rows with a delete button, and switches between progress,
 * list and empty text. The section copies the view model's vehicles into the list model, the
 * delegate paints from that model, and a click on the trash comes back as a signal carrying the
 * row and the action's id. Model and delegate both hold references to the view model for its
 * configuration, so it must outlive them. refresh() is the one place that decides what is visible.
 */
#include "Views/Expenses/VehiclesSection.hpp"

#include "ViewModels/Expenses/ExpenseReportsViewModel.hpp"
#include "Views/Expenses/ExpenseViewSupport.hpp"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using namespace expenseui;

VehicleListModel::VehicleListModel(const ExpenseReportsViewModel& vm, QObject* parent)
    : RecordListModel(parent)
    , m_vm(vm)
{
}

QVariant VehicleListModel::data(const QModelIndex& index, int role) const
{
    // A stale index, left from a longer list, yields an empty QVariant instead of reading past the
    // records.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ExpenseVehicleDto& v = record(index.row());
    if (role == RowRecordIdRole)
        return QVariant::fromValue<qlonglong>(v.id);
    // The row is painted by hand, so this joined text, label then caption, is what assistive tools
    // get to read.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return qstr(v.label) + QStringLiteral(", ") + expensetext::vehicleCaption(m_vm.config(), v);
    return {};
}

VehicleRowDelegate::VehicleRowDelegate(const VehicleListModel& model, const ExpenseReportsViewModel& vm, QObject* parent)
    : GlassRowDelegate(58, 10, 8, parent)
    , m_model(model)
    , m_vm(vm)
{
}

std::vector<RowButton> VehicleRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    // A 24 px square, 12 px from the right edge and centred in height. In a row 400 wide and 58
    // high at the origin, right() is 399, so it covers x 363 to 386 and y 16 to 39.
    const QRect trash(rect.right() - 12 - 24, rect.center().y() - 12, 24, 24);
    // rowActions() makes the same row check as above, so front() has an element here. Both share
    // one text for the button and the menu.
    return {RowButton {kDelete, trash, rowActions(index).front().text}};
}

std::vector<RowAction> VehicleRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    return {RowAction {kDelete, QStringLiteral("Supprimer le véhicule ") + qstr(m_model.record(index.row()).label)}};
}

QString VehicleRowDelegate::deleteActionId(const QModelIndex&) const
{
    return kDelete;
}

// Expects a valid row: the record is read without the check that buttons() makes.
void VehicleRowDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    const ExpenseVehicleDto& v = m_model.record(index.row());
    const QRect inner = rect.adjusted(12, 10, -12, -10);
    painter.drawPixmap(QRect(inner.left() + 5, inner.center().y() - 9, 18, 18),
                       symbolPixmap(expensetext::vehicleSymbol(v.vehicleType), theme::accent(), 18, 2.0));
    // The rectangles come from buttons(), so the glyph is drawn where the click is tested.
    // Trimming 4 px a side turns the 24 px square into the 16 px symbol.
    for (const RowButton& button : buttons(rect, index))
        painter.drawPixmap(button.rect.adjusted(4, 4, -4, -4),
                           symbolPixmap(QStringLiteral("trash"), theme::named(NamedColor::Red, 0.6), 16, 2.0));
    // 36 px are kept for the vehicle symbol and 40 for the trash. In a row 400 wide, inner is 376
    // and the texts get 300, from x 48 to 347, clear of the trash at 363. max() keeps a very
    // narrow row from giving a negative width.
    const QRect texts(inner.left() + 36, inner.top(), std::max(0, inner.width() - 36 - 40), inner.height());
    const int half = texts.height() / 2;
    const QFont labelFont = theme::font(TextStyle::Callout, QFont::Bold);
    painter.setFont(labelFont);
    painter.setPen(theme::black(0.85));
    painter.drawText(QRect(texts.left(), texts.top(), texts.width(), half), Qt::AlignLeft | Qt::AlignBottom,
                     fitText(QFontMetrics(labelFont), qstr(v.label), texts.width()));
    const QFont captionFont = theme::font(TextStyle::Caption2);
    painter.setFont(captionFont);
    painter.setPen(theme::black(0.45));
    painter.drawText(QRect(texts.left(), texts.top() + half + 1, texts.width(), half - 1), Qt::AlignLeft | Qt::AlignTop,
                     fitText(QFontMetrics(captionFont), expensetext::vehicleCaption(m_vm.config(), v), texts.width()));
}

VehiclesSection::VehiclesSection(ExpenseReportsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new GlassPanel(GlassPanelModifier {18, 0});
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    panel->contentLayout()->addLayout(layout);

    m_note = new QWidget;
    m_note->setObjectName(QStringLiteral("ScaleNote"));
    m_note->setAttribute(Qt::WA_StyledBackground);
    m_note->setStyleSheet(QStringLiteral("#ScaleNote { background: rgba(255, 149, 0, 15); border-radius: 10px; }"));
    auto* note = new QHBoxLayout(m_note);
    note->setContentsMargins(12, 12, 12, 12);
    note->setSpacing(6);
    note->addWidget(theme::makeSymbolLabel(QStringLiteral("info.circle"), theme::black(0.5), 12), 0, Qt::AlignTop);
    m_noteText = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
    m_noteText->setWordWrap(true);
    note->addWidget(m_noteText, 1);
    layout->addWidget(m_note);

    m_progress = makeActivityRow(QMargins(0, 30, 0, 30));
    layout->addWidget(m_progress);

    m_empty = new QWidget;
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 40, 0, 40);
    empty->setSpacing(8);
    empty->addWidget(theme::makeSymbolLabel(QStringLiteral("car"), theme::accent(0.4), 28), 0, Qt::AlignHCenter);
    auto* emptyText = theme::makeLabel(
        QStringLiteral("Aucun véhicule déclaré — ajoutez votre voiture pour calculer vos indemnités kilométriques."),
        theme::font(TextStyle::Callout), theme::black(0.45));
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyText->setWordWrap(true);
    empty->addWidget(emptyText);
    layout->addWidget(m_empty);

    // Created before the delegate, which keeps a reference to it.
    m_model = new VehicleListModel(vm, this);
    auto* delegate = new VehicleRowDelegate(*m_model, vm);
    m_list = new GlassRowList(delegate);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Véhicules"));
    layout->addWidget(m_list);
    connect(delegate, &GlassRowDelegate::buttonClicked, this, [this](const QModelIndex& index, const QString& id, const QPoint&) {
        if (id != VehicleRowDelegate::kDelete)
            return;
        // The vehicle is looked up by id among the view model's own records, not by row number. A
        // vanished row gives an invalid QVariant, which toLongLong() would turn into 0, hence the
        // isValid() test.
        const QVariant recordId = index.data(RowRecordIdRole);
        for (const auto& v : m_vm.vehicles())
            if (recordId.isValid() && v.id == recordId.toLongLong()) {
                m_vm.deleteVehicle(v);
                return;
            }
    });
    refresh();
}

// isHidden() reads the widget's own flag, so these three answer correctly even while the section
// or its window is not on screen; isVisible() would say false then.
bool VehiclesSection::showsScaleNote() const { return !m_note->isHidden(); }
bool VehiclesSection::showsProgress() const { return !m_progress->isHidden(); }
bool VehiclesSection::showsEmptyText() const { return !m_empty->isHidden(); }

void VehiclesSection::refresh()
{
    const bool hasConfig = m_vm.config().has_value();
    // The rows are reset only when the vehicles or the presence of a configuration changed.
    // m_shownRevision starts at the largest 64-bit value, so a counter starting low differs on the
    // first call and the list gets filled.
    if (m_vm.vehiclesRevision() != m_shownRevision || hasConfig != m_shownConfig) {
        m_shownRevision = m_vm.vehiclesRevision();
        m_shownConfig = hasConfig;
        m_model->setRecords(m_vm.vehicles()); // the captions read the fuel labels of the configuration
    }
    m_note->setVisible(hasConfig);
    m_noteText->setText(hasConfig ? qstr(m_vm.config()->baremeNote) : QString());
    const bool loading = m_vm.isLoadingVehicles();
    // At most one of the three shows: loading hides both list and empty text, even if vehicles are
    // already held; otherwise emptiness picks between them.
    m_progress->setVisible(loading);
    m_list->setVisible(!loading && !m_vm.vehicles().empty());
    m_empty->setVisible(!loading && m_vm.vehicles().empty());
}

// Asks for the vehicles again at each show while there are none, so an empty list is retried when
// the tab comes back; a filled one is left alone.
void VehiclesSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_vm.vehicles().empty())
        m_vm.loadVehicles();
}

} // namespace vermix
