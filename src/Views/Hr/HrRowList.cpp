/*
 * Turns HR records into painted rows. The five row functions flatten each record type into an
 * HrRowItem, and what they fill in decides the look: initials give an avatar, buttons or a
 * trailing text take the right side. The model hands these items out, and the delegate uses them
 * for painting, for clickable places and for keyboard actions. Painting and clicks share
 * buttonPlaces(), so a button is drawn where it can be hit. The ids in m_acting withdraw the
 * workflow buttons of a row without changing its layout.
 */
#include "Views/Hr/HrRowList.hpp"

#include "ViewModels/ViewModelSupport.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/Hr/HrComponents.hpp"

#include <QPainter>

#include <algorithm>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

// The only row with an avatar, a trailing caption and an open text. A filled avatar is also what
// tells paintRow() to leave out the capsule under the subtitle.
HrRowItem employeeRow(const HrEmployeeDto& employee)
{
    HrRowItem item;
    item.id = employee.id;
    item.avatar = hrtext::initials(employee);
    item.title = hrtext::displayName(employee);
    item.subtitle = hrtext::employeeCaption(employee);
    item.status = qstr(employee.status);
    item.pillLabel = hrtext::employeeStatusLabel(item.status);
    // A missing number becomes a dash rather than an empty text: paintRow() draws the employee's
    // capsule only in the branch taken when this caption is not empty.
    item.trailingCaption = employee.employeeNumber ? qstr(*employee.employeeNumber) : QStringLiteral("—");
    item.openText = QStringLiteral("Ouvrir la fiche de ") + item.title;
    return item;
}

// Has a trailing text and no buttons, so the salary takes the right side of the row.
HrRowItem contractRow(const HrContractDto& contract)
{
    HrRowItem item;
    item.id = contract.id;
    item.icon = QStringLiteral("doc.text");
    item.title = hrtext::employeeNameOr(contract.employeeName);
    item.subtitle = hrtext::contractSubtitle(contract);
    item.status = qstr(contract.status);
    item.pillLabel = hrtext::statusLabel(item.status);
    item.trailing = hrtext::euros(contract.grossMonthlySalary);
    return item;
}

// The buttons come from the record itself, so they are worked out anew whenever the row is
// rebuilt. The same holds for time entries and payslips.
HrRowItem leaveRow(const HrLeaveDto& leave)
{
    HrRowItem item;
    item.id = leave.id;
    item.icon = QStringLiteral("calendar.badge.clock");
    item.title = hrtext::employeeNameOr(leave.employeeName);
    item.subtitle = hrtext::leaveSubtitle(leave);
    item.status = qstr(leave.status);
    item.pillLabel = hrtext::statusLabel(item.status);
    item.buttons = hrtext::leaveButtons(leave);
    return item;
}

HrRowItem timesheetRow(const HrTimesheetDto& entry)
{
    HrRowItem item;
    item.id = entry.id;
    item.icon = QStringLiteral("clock");
    item.title = hrtext::employeeNameOr(entry.employeeName);
    item.subtitle = hrtext::timesheetSubtitle(entry);
    item.status = qstr(entry.status);
    item.pillLabel = hrtext::statusLabel(item.status);
    item.buttons = hrtext::timesheetButtons(entry);
    return item;
}

HrRowItem payslipRow(const HrPayslipDto& payslip)
{
    HrRowItem item;
    item.id = payslip.id;
    item.icon = QStringLiteral("creditcard");
    item.title = hrtext::employeeNameOr(payslip.employeeName);
    item.subtitle = hrtext::payslipSubtitle(payslip);
    item.status = qstr(payslip.status);
    item.pillLabel = hrtext::statusLabel(item.status);
    item.buttons = hrtext::payslipButtons(payslip);
    return item;
}

QVariant HrRowListModel::data(const QModelIndex& index, int role) const
{
    // Guards against an index kept from a longer list, as record() is then given a row known to
    // exist.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HrRowItem& item = record(index.row());
    switch (role) {
    // The rows are painted by hand, so this joined text is what assistive tools can read: title,
    // subtitle and status, then the trailing text if there is one, as with a contract's salary.
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        QString text = item.title + QStringLiteral(", ") + item.subtitle + QStringLiteral(", ") + item.pillLabel;
        if (!item.trailing.isEmpty())
            text += QStringLiteral(", ") + item.trailing;
        return text;
    }
    // Stored as qlonglong because HrListSection reads it back with toLongLong().
    case RowRecordIdRole: return QVariant::fromValue<qlonglong>(item.id);
    default: return {};
    }
}

namespace {

QColor tintColour(hrtext::WorkflowButton::Tint tint)
{
    switch (tint) {
    case hrtext::WorkflowButton::Tint::green: return theme::named(NamedColor::Green);
    case hrtext::WorkflowButton::Tint::red: return theme::named(NamedColor::Red, 0.8);
    case hrtext::WorkflowButton::Tint::accent: break;
    }
    return theme::accent();
}

// Built once, on first use. buttonPlaces() measures with it and paintRow() draws with it; with two
// different fonts the titles would no longer fit their places.
const QFont& buttonFont()
{
    static const QFont font = theme::font(TextStyle::Callout, QFont::DemiBold);
    return font;
}

} // namespace

HrRowDelegate::HrRowDelegate(const HrRowListModel& model, int rowHeight, QObject* parent)
    : GlassRowDelegate(rowHeight, 12, 8, parent)
    , m_model(model)
{
}

// The places that can be clicked. Nothing is returned while the record's action runs, whereas
// paintRow() calls buttonPlaces() directly and so still reserves the space.
std::vector<RowButton> HrRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const HrRowItem& item = m_model.record(index.row());
    if (m_acting.contains(item.id))
        return {};
    return buttonPlaces(rect, item);
}

// Works from right to left, each button as wide as its title plus 16. With rect.right() at 813 the
// last button ends at 799; if it is 60 wide it covers 740 to 799, and the next one ends at 735,
// which leaves a gap of 4.
std::vector<RowButton> HrRowDelegate::buttonPlaces(const QRect& rect, const HrRowItem& item) const
{
    std::vector<RowButton> out;
    int right = rect.right() - 14;
    const int height = 26;
    const int top = rect.center().y() - height / 2;
    // Laid out from the right edge, so the first button stands leftmost.
    for (auto it = item.buttons.rbegin(); it != item.buttons.rend(); ++it) {
        const int width = QFontMetrics(buttonFont()).horizontalAdvance(it->title) + 16;
        // QRect's right edge is left + width - 1, hence the + 1 that makes the button end exactly
        // at `right`.
        out.push_back({it->action, QRect(right - width + 1, top, width, height), it->menuText});
        right -= width + 4;
    }
    // Back to the order of item.buttons. paintRow() relies on it twice: it pairs places and
    // buttons by the same number, and takes the front place as the leftmost.
    std::reverse(out.begin(), out.end());
    return out;
}

// Actions reachable without the mouse. The open action stays while an action runs; the workflow
// ones are withdrawn, in line with buttons().
std::vector<RowAction> HrRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const HrRowItem& item = m_model.record(index.row());
    std::vector<RowAction> out;
    if (!item.openText.isEmpty())
        out.push_back({QStringLiteral("open"), item.openText});
    if (!m_acting.contains(item.id))
        for (const auto& button : item.buttons)
            out.push_back({button.action, button.menuText});
    return out;
}

// Opening a record does not depend on its status, so "open" answers an empty string; the workflow
// ids are passed on to rowAct().
QString HrRowDelegate::spotChangingAct(const QModelIndex& index, const QString& id) const
{
    return id == QLatin1String("open") ? QString() : rowAct(index, id);
}

// Paints from both edges inwards: the left part moves `left`, the right part moves `right`, and
// the texts get what remains between them. The index must be a valid row of the model.
void HrRowDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    const HrRowItem& item = m_model.record(index.row());
    // The right inset of 14 is the same as in buttonPlaces(), so buttons, salaries and employee
    // capsules all end on one line.
    const QRect inner = rect.adjusted(14, 12, -14, -12);
    painter.setRenderHint(QPainter::Antialiasing);

    // Left: the avatar of an employee, the symbol of any other record.
    int left = inner.left();
    if (!item.avatar.isEmpty()) {
        const QRect avatar(left, inner.center().y() - 18, 36, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::accent(0.16));
        painter.drawEllipse(avatar);
        drawRowText(painter, avatar, item.avatar, theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.65),
                    Qt::AlignCenter);
        // right() is the avatar's last pixel, so + 13 leaves 12 free: an avatar covering 14 to 49
        // puts the text at 62. The symbol below takes 26 and leaves 10.
        left = avatar.right() + 13;
    } else {
        drawSymbol(painter, QRectF(left, inner.top(), 26, inner.height()), item.icon, theme::accent(), 16);
        left += 26 + 10;
    }

    // Right: the buttons, or the trailing text, or the employee's capsule and number.
    int right = inner.right();
    // Tested first, so a row with workflow buttons shows no trailing text even if it has one.
    const auto buttonRects = buttonPlaces(rect, item);
    if (!buttonRects.empty()) {
        // Their place stays empty while the record's action runs: nothing else of the row moves.
        if (!m_acting.contains(item.id))
            for (std::size_t i = 0; i < buttonRects.size(); ++i)
                drawRowText(painter, buttonRects[i].rect, item.buttons[i].title, buttonFont(),
                            tintColour(item.buttons[i].tint), Qt::AlignCenter);
        // Set even when the titles were not drawn, so the middle texts keep their width while an
        // action runs.
        right = buttonRects.front().rect.left() - 12;
    } else if (!item.trailing.isEmpty()) {
        const QFont font = theme::font(TextStyle::Callout, QFont::Bold);
        const int width = QFontMetrics(font).horizontalAdvance(item.trailing) + 2;
        drawRowText(painter, QRect(right - width + 1, inner.top(), width, inner.height()), item.trailing, font,
                    theme::black(0.75), Qt::AlignRight | Qt::AlignVCenter);
        right -= width + 12;
    } else if (!item.trailingCaption.isEmpty()) {
        const QSize pill = hrui::statusPillSize(item.pillLabel);
        const QFont caption = theme::font(TextStyle::Caption2);
        // The column is as wide as the larger of capsule and number, since both are aligned on its
        // right edge; the smaller one leaves space on its left.
        const int width = std::max(pill.width(), QFontMetrics(caption).horizontalAdvance(item.trailingCaption) + 2);
        const int height = pill.height() + 4 + QFontMetrics(caption).height();
        const int top = inner.center().y() - height / 2;
        hrui::paintStatusPill(painter, QRect(right - pill.width() + 1, top, pill.width(), pill.height()),
                              item.pillLabel, item.status);
        drawRowText(painter, QRect(right - width + 1, top + pill.height() + 4, width, QFontMetrics(caption).height()),
                    item.trailingCaption, caption, theme::black(0.42), Qt::AlignRight | Qt::AlignVCenter);
        right -= width + 12;
    }

    // Middle: title, subtitle and, except for employees, the capsule under them.
    const QFont titleFont = theme::font(TextStyle::Callout, QFont::Bold);
    // Measured before anything is placed, because the whole block is centred on the row's height.
    const QFont subtitleFont = theme::font(TextStyle::Caption);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int subtitleHeight = QFontMetrics(subtitleFont).height();
    const bool pillBelow = item.avatar.isEmpty();
    const QSize pill = hrui::statusPillSize(item.pillLabel);
    const int spacing = item.avatar.isEmpty() ? 3 : 2;
    // The capsule counts only when it stands below. With heights of 16, 13 and 18 and a spacing of
    // 3, the block is 16 + 3 + 13 + 3 + 18 = 53; for an employee, with a spacing of 2, it is 16 +
    // 2 + 13 = 31.
    const int height = titleHeight + spacing + subtitleHeight + (pillBelow ? spacing + pill.height() : 0);
    int top = inner.center().y() - height / 2;
    // In a narrow window the right part can reach past `left`; the floor of 0 keeps the text
    // rectangles from getting a negative width.
    const int width = std::max(0, right - left);
    drawRowText(painter, QRect(left, top, width, titleHeight), item.title, titleFont, theme::black(0.86),
                Qt::AlignLeft | Qt::AlignVCenter);
    top += titleHeight + spacing;
    drawRowText(painter, QRect(left, top, width, subtitleHeight), item.subtitle, subtitleFont, theme::black(0.48),
                Qt::AlignLeft | Qt::AlignVCenter);
    top += subtitleHeight + spacing;
    if (pillBelow)
        hrui::paintStatusPill(painter, QRect(left, top, pill.width(), pill.height()), item.pillLabel, item.status);
}

} // namespace vermix
