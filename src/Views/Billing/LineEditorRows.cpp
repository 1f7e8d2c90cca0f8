/*
 * Shows the billing lines as rows of edit fields under a title row, and keeps them in step with
 * the view model. Typing goes straight to the view model under the line's id, while the add and
 * remove buttons only ask it to change its list of lines. The widgets catch up in refresh(), which
 * rebuilds the rows when the lines' revision has moved and then copies back any text that differs.
 * Nothing here listens to the view model, so refresh() has to be called after it changes.
 */
#include "Views/Billing/LineEditorRows.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

namespace {

using Field = BillingViewModel::LineField;

// QLineEdit::setText() moves the cursor to the end and clears the selection and the undo history,
// so writing back an equal text would disturb someone typing in the middle of a field.
void setIfDifferent(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

LineEditorRows::LineEditorRows(BillingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The columns' titles: the placeholders go once a field is filled.
    m_header = new QWidget;
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    // A width of 0 means the title takes the stretch and fills what the fixed columns leave; the
    // short text is explained by its tooltip and accessible name.
    const auto title = [header](const QString& text, const QString& meaning, int width) {
        QLabel* label = theme::makeLabel(text, theme::font(theme::TextStyle::Caption2, QFont::Bold), theme::black(0.5));
        label->setToolTip(meaning);
        label->setAccessibleName(meaning);
        if (width > 0)
            label->setFixedWidth(width);
        header->addWidget(label, width > 0 ? 0 : 1);
    };
    // These widths (0, 50, 70, 50) and the spacing of 8 are repeated in rebuild(); change both
    // together or the titles no longer stand above their fields.
    title(QStringLiteral("Description"), QStringLiteral("Description"), 0);
    title(QStringLiteral("Qté"), QStringLiteral("Quantité"), 50);
    title(QStringLiteral("PU HT"), QStringLiteral("Prix unitaire HT"), 70);
    title(QStringLiteral("TVA%"), QStringLiteral("Taux de TVA"), 50);
    // The room of a row's remove button, kept empty.
    auto* room = new QToolButton;
    // Same look and icon as the rows' remove buttons, so that it takes the same width; hidden, it
    // still holds its place and keeps the last title in line.
    setBorderlessSymbolLook(room);
    room->setIcon(icon(QStringLiteral("minus.circle"), theme::black(0.5), 14));
    keepRoomWhenHidden(*room);
    header->addWidget(room);
    room->hide();
    column->addWidget(m_header);

    auto* rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    column->addWidget(rows);
    m_add = new QPushButton(QStringLiteral("+ Ajouter une ligne"));
    m_add->setFlat(true);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFont(theme::font(theme::TextStyle::Caption, QFont::Bold));
    m_add->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 0; text-align: left; }"));
    theme::setTextColor(m_add, theme::accent());
    m_add->setAccessibleName(QStringLiteral("Ajouter une ligne"));
    column->addWidget(m_add, 0, Qt::AlignLeft);
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->addLine();
    });
    refresh();
}

// Replaces all the row widgets with new ones, one row per form line in the view model's order. The
// new fields are empty: refresh() fills them right after, so call this only from there.
void LineEditorRows::rebuild()
{
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        // A layout item does not own its widget, hence the two deletes. The row widget takes its
        // fields and button with it, so the pointers in m_rows are dead until the clear below.
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    const QFont caption = theme::font(theme::TextStyle::Caption);
    int number = 0;
    for (const BillingLineForm& line : m_vm->formLines()) {
        ++number;
        auto* rowWidget = new QWidget;
        auto* layout = new QHBoxLayout(rowWidget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        Row row;
        row.lineId = line.id;
        // Captures by reference, which holds because it is only called within this turn of the
        // loop; the slot inside outlives the turn and so copies the id and the column.
        const auto field = [&](const QString& hint, Field which, int width) {
            auto* edit = new QLineEdit;
            edit->setPlaceholderText(hint);
            edit->setFont(caption);
            edit->setAccessibleName(QStringLiteral("Ligne %1 : %2").arg(number).arg(hint));
            if (width > 0)
                edit->setFixedWidth(width);
            const QUuid id = line.id;
            // textEdited is emitted for the user's typing but not for setText(), so the texts
            // written by refresh() are not sent back to the view model.
            connect(edit, &QLineEdit::textEdited, this, [this, id, which](const QString& text) {
                if (m_vm)
                    m_vm->setLineField(id, which, text);
            });
            layout->addWidget(edit, width > 0 ? 0 : 1);
            return edit;
        };
        row.description = field(QStringLiteral("Description"), Field::description, 0);
        row.quantity = field(QStringLiteral("Qté"), Field::quantity, 50);
        row.unitPrice = field(QStringLiteral("PU HT"), Field::unitPriceHt, 70);
        row.vatRate = field(QStringLiteral("TVA%"), Field::vatRate, 50);
        row.remove = new QToolButton;
        setBorderlessSymbolLook(row.remove);
        row.remove->setIcon(icon(QStringLiteral("minus.circle"), theme::black(0.5), 14));
        row.remove->setToolTip(QStringLiteral("Supprimer la ligne"));
        row.remove->setAccessibleName(QStringLiteral("Supprimer la ligne %1").arg(number));
        row.remove->setCursor(Qt::PointingHandCursor);
        doubleclicks::changesItsSpot(*row.remove, line.id.toString()); // the lines below slide up
        const QUuid id = line.id;
        connect(row.remove, &QToolButton::clicked, this, [this, id] {
            if (m_vm)
                m_vm->removeLine(id);
        });
        layout->addWidget(row.remove);
        m_rowsLayout->addWidget(rowWidget);
        rowWidget->show(); // at once, not on the next turn: a new line's field takes the keyboard now
        m_rows.push_back(row);
    }
}

// Compares the key with the one each line and column would give, so an unknown key, or one of a
// line no longer shown, ends in null. The pointer lasts only until the next rebuild.
QWidget* LineEditorRows::fieldOf(const QString& key) const
{
    for (const Row& row : m_rows)
        for (const auto& [column, edit] : {std::pair {QStringLiteral("description"), row.description},
                                           std::pair {QStringLiteral("quantity"), row.quantity},
                                           std::pair {QStringLiteral("unitPriceHt"), row.unitPrice},
                                           std::pair {QStringLiteral("vatRate"), row.vatRate}})
            if (lineFieldKey(row.lineId, column) == key)
                return edit;
    return nullptr;
}

void LineEditorRows::refresh()
{
    if (!m_vm)
        return;
    // The shown revision starts at the largest 64-bit value, so the call from the constructor
    // builds the rows for a view model whose revision starts at 0, for example.
    if (m_shownRevision != m_vm->formLinesRevision()) {
        m_shownRevision = m_vm->formLinesRevision();
        rebuild();
    }
    for (const Row& row : m_rows) {
        setIfDifferent(row.description, m_vm->lineField(row.lineId, Field::description));
        setIfDifferent(row.quantity, m_vm->lineField(row.lineId, Field::quantity));
        setIfDifferent(row.unitPrice, m_vm->lineField(row.lineId, Field::unitPriceHt));
        setIfDifferent(row.vatRate, m_vm->lineField(row.lineId, Field::vatRate));
    }
    m_header->setVisible(!m_rows.empty());
}

} // namespace vermix
