/*
 * Shows the asset register as painted rows and carries out what is clicked on them. The section
 * copies the view model's assets into the list model; the delegate then computes one layout per
 * row, which serves both for painting and for locating buttons. A click comes back as an id string
 * to runAction, which calls the view model or changes the section's own state. Two id sets, the
 * assets awaiting a delete confirmation and those being changed, are handed by the section to the
 * delegate and decide which buttons a row has.
 */
#include "Views/FixedAssets/AssetList.hpp"

#include "ViewModels/FixedAssets/FixedAssetTexts.hpp"
#include "ViewModels/FixedAssets/FixedAssetsViewModel.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/PopoverPlacement.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using namespace fixedassettext;
using theme::TextStyle;
using theme::NamedColor;

namespace {

// rowHeightFor and layoutFor both add up these sizes, so a new element or gap must go into both,
// or rows get clipped or leave blank space.
constexpr int kPad = 14;
constexpr int kIcon = 38;
constexpr int kButton = 24;
constexpr int kBarGap = 10;
constexpr int kBarHeight = 6;
constexpr int kComponentHeight = 28;
constexpr int kComponentGap = 4;
constexpr int kHeadingHeight = 16;

const QString kServiceText = QStringLiteral("Mettre en service");
const QString kConfirmText = QStringLiteral("Confirmer");
const QString kCancelText = QStringLiteral("Annuler");

// Grey is black at 0.4 times the asked opacity, so a pill background at 0.15 ends up at 0.06. The
// switch has no default; the return after it serves values outside the enumerators.
QColor toneColour(StatusTone tone, qreal opacity = 1.0)
{
    switch (tone) {
    case StatusTone::grey: return theme::black(0.4 * opacity);
    case StatusTone::purple: return theme::named(NamedColor::Purple, opacity);
    case StatusTone::orange: return theme::named(NamedColor::Orange, opacity);
    case StatusTone::accent: return theme::accent(opacity);
    }
    return theme::accent(opacity);
}

// Used to build ids such as "detail:42", which runAction turns back into a number.
QString idText(qint64 id)
{
    return QString::number(id);
}

} // namespace

// ---- Model ---------------------------------------------------------------------------------------

QVariant AssetListModel::data(const QModelIndex& index, int role) const
{
    // A view can ask with an index that is invalid or past the last record; it gets an empty
    // variant instead of a read beyond the records.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FixedAssetDto& a = record(index.row());
    switch (role) {
    case Qt::DisplayRole: return qstr(a.name);
    case Qt::AccessibleTextRole:
        // The delegate paints the row as a picture, so this sentence carries summary, book value,
        // acquisition value and status to assistive tools.
        return qstr(a.name) + QStringLiteral(", ") + summaryLine(a) + QStringLiteral(", VNC ") + wholeEuros(a.netBookValue)
            + QStringLiteral(" sur ") + wholeEuros(a.acquisitionValueHt) + QStringLiteral(", ") + rowStatus(a).text;
    // The explicit qint64 fixes the type stored in the variant, whatever integer type the record's
    // id has.
    case RowRecordIdRole: return QVariant::fromValue<qint64>(a.id);
    default: return {};
    }
}

// ---- Delegate ------------------------------------------------------------------------------------

AssetRowDelegate::AssetRowDelegate(const AssetListModel& model, const QSet<qint64>& confirming,
                                   const QSet<qint64>& changing, QObject* parent)
    : GlassRowDelegate(2 * kPad + kIcon, 14, 8, parent)
    , m_model(model)
    , m_confirming(confirming)
    , m_changing(changing)
{
}

// Height of the row's content without the gap below it. A plain asset takes 2 * 14 + 38 = 66; a
// depreciable one adds 10 + 6 and reaches 82; two components add 10 + 4 + 16 + 2 * 32 = 94, which
// makes 176. The result depends on the record alone, not on the confirming or changing sets, so
// those can change with a mere repaint.
int AssetRowDelegate::rowHeightFor(const FixedAssetDto& asset)
{
    int height = 2 * kPad + kIcon;
    if (asset.isDepreciable)
        height += kBarGap + kBarHeight;
    if (!asset.components.empty())
        height += kBarGap + 4 + kHeadingHeight + int(asset.components.size()) * (kComponentHeight + kComponentGap);
    return height;
}

// The 8 added here is the same gap that fitHeight counts per row and that the constructor passes
// to the base class; the three must agree.
QSize AssetRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return GlassRowDelegate::sizeHint(option, index);
    return QSize(option.rect.width(), rowHeightFor(m_model.record(index.row())) + 8);
}

// Places everything in a row, and is the one source of geometry for both buttons and paintRow, so
// that a click lands on what was drawn. The top line is filled from the right edge inwards, and
// the texts get what is left over. It is computed afresh on each call and stores nothing.
AssetRowDelegate::Layout AssetRowDelegate::layoutFor(const QRect& rect, const FixedAssetDto& asset) const
{
    Layout l;
    const QRect inner = rect.adjusted(kPad, kPad, -kPad, -kPad);
    const QRect line(inner.left(), inner.top(), inner.width(), kIcon);
    l.icon = QRect(line.left(), line.top(), kIcon, kIcon);
    int right = line.right();
    const int top = line.center().y() - kButton / 2;
    // Cuts the next box off the right end and moves the edge past it. QRect::right is the last
    // pixel inside, hence the + 1: with right at 800 and a width of 24 the box covers 777 to 800,
    // and right becomes 770, which leaves 6 pixels free.
    const auto take = [&](int width, int gap = 6) {
        const QRect box(right - width + 1, top, width, kButton);
        right -= width + gap;
        return box;
    };
    const QFont bold = theme::font(TextStyle::Caption, QFont::Bold);
    const QFont caption = theme::font(TextStyle::Caption);
    const QString name = qstr(asset.name);

    // Right to left: delete control, status actions, schedule.
    if (m_confirming.contains(asset.id)) {
        // Cancel is cut off first and so ends at the row's right edge, with confirm to its left,
        // although confirm comes first in the list.
        const QRect cancel = take(textWidth(caption, kCancelText) + 8);
        const QRect confirm = take(textWidth(bold, kConfirmText) + 8);
        l.buttons.push_back({QStringLiteral("confirmDelete"), confirm, QStringLiteral("Confirmer la suppression de ") + name});
        l.buttons.push_back({QStringLiteral("cancelDelete"), cancel, QStringLiteral("Annuler la suppression")});
    } else {
        l.buttons.push_back({QStringLiteral("delete"), take(kButton), QStringLiteral("Supprimer ") + name});
    }
    // Read from left to right, an asset in service shows detail, component, edit, dispose and
    // delete. A status other than these two leaves just detail and the delete controls.
    if (asset.status == "in_service") {
        l.buttons.push_back({QStringLiteral("dispose"), take(kButton), QStringLiteral("Céder / sortir cette immobilisation")});
        l.buttons.push_back({QStringLiteral("edit"), take(kButton), QStringLiteral("Modifier ") + name});
        l.buttons.push_back({QStringLiteral("component"), take(kButton), QStringLiteral("Ajouter un composant")});
    } else if (asset.status == "in_progress") {
        // The extra 22 leaves room for the symbol: paintRow starts the text 18 pixels in, and 4
        // remain at its end.
        l.buttons.push_back({QStringLiteral("service"), take(textWidth(bold, kServiceText) + 22),
                             QStringLiteral("Mettre en service ") + name});
    }
    l.buttons.push_back({QStringLiteral("detail"), take(kButton, 10), QStringLiteral("Voir l'échéancier")});

    const RowStatus status = rowStatus(asset);
    const int pillWidth = textWidth(bold, status.text) + 20;
    l.pill = QRect(right - pillWidth + 1, line.center().y() - 11, pillWidth, 22);
    right -= pillWidth + 14;
    const QFont amountFont = theme::font(TextStyle::Callout, QFont::Bold);
    // The column is as wide as the longer of its two lines, so neither amount is cut short.
    const int amountWidth = std::max(textWidth(amountFont, QStringLiteral("VNC ") + wholeEuros(asset.netBookValue)),
                                     textWidth(caption, QStringLiteral("sur ") + wholeEuros(asset.acquisitionValueHt)));
    l.amounts = QRect(right - amountWidth + 1, line.top(), amountWidth, line.height());
    right -= amountWidth + 14;
    // The name and summary take the remaining width. In a narrow row that could fall below zero,
    // so it is held at zero and the texts vanish first.
    l.texts = QRect(l.icon.right() + 15, line.top(), std::max(0, right - l.icon.right() - 15), line.height());

    int y = line.bottom() + 1;
    if (asset.isDepreciable) {
        // Left null for an asset that is not depreciable; paintRow tests for that to leave the bar
        // out, and the components then move up by its 16 pixels.
        l.bar = QRect(inner.left(), y + kBarGap, inner.width(), kBarHeight);
        y = l.bar.bottom() + 1;
    }
    if (!asset.components.empty()) {
        l.componentsTop = y + kBarGap + 4;
        int cy = l.componentsTop + kHeadingHeight;
        for (const auto& component : asset.components) {
            const QRect row(inner.left(), cy, inner.width(), kComponentHeight);
            // One rectangle per component in record order; paintRow relies on this to pair them by
            // position.
            l.components.push_back(row);
            const QRect button(row.right() - 10 - 20 + 1, row.center().y() - 10, 20, 20);
            // The component's own id is part of the action id, because the index delivered with
            // the click identifies only the parent's row.
            l.buttons.push_back({QStringLiteral("detail:") + idText(component.id), button,
                                 QStringLiteral("Voir l'échéancier de ") + qstr(component.name)});
            cy += kComponentHeight + kComponentGap;
        }
    }
    // Laid out all the same, so that nothing else of the row moves meanwhile.
    if (m_changing.contains(asset.id))
        l.buttons.clear();
    return l;
}

std::vector<RowButton> AssetRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    return layoutFor(rect, m_model.record(index.row())).buttons;
}

// Lists the actions under the same ids and conditions as the buttons in layoutFor, so a change of
// status rules has to be made in both. While the asset is being changed the list is empty.
std::vector<RowAction> AssetRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const FixedAssetDto& a = m_model.record(index.row());
    if (m_changing.contains(a.id))
        return {};
    const QString name = qstr(a.name);
    std::vector<RowAction> actions;
    actions.push_back({QStringLiteral("detail"), QStringLiteral("Voir l'échéancier de ") + name});
    if (a.status == "in_progress")
        actions.push_back({QStringLiteral("service"), QStringLiteral("Mettre en service ") + name + QStringLiteral("…")});
    if (a.status == "in_service") {
        actions.push_back({QStringLiteral("component"), QStringLiteral("Ajouter un composant à ") + name});
        actions.push_back({QStringLiteral("edit"), QStringLiteral("Modifier ") + name});
        actions.push_back({QStringLiteral("dispose"), QStringLiteral("Céder ") + name});
    }
    for (const auto& c : a.components)
        actions.push_back({QStringLiteral("detail:") + idText(c.id), QStringLiteral("Voir l'échéancier de ") + qstr(c.name)});
    if (m_confirming.contains(a.id)) {
        actions.push_back({QStringLiteral("confirmDelete"), QStringLiteral("Confirmer la suppression de ") + name});
        actions.push_back({QStringLiteral("cancelDelete"), QStringLiteral("Annuler la suppression de ") + name});
    } else {
        actions.push_back({QStringLiteral("delete"), QStringLiteral("Supprimer ") + name + QStringLiteral("…")});
    }
    return actions;
}

// Gives no id while the asset is being changed, so that deletion cannot be started on it
// meanwhile.
QString AssetRowDelegate::deleteActionId(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount() || m_changing.contains(m_model.record(index.row()).id))
        return {};
    return QStringLiteral("delete");
}

// Gives an id only when the row awaits confirmation; an empty result means there is nothing to
// call off.
QString AssetRowDelegate::disarmActionId(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount() || !m_confirming.contains(m_model.record(index.row()).id))
        return {};
    return QStringLiteral("cancelDelete");
}

// Unlike its neighbours this reads the record without testing the index, so callers must pass a
// valid one.
ConfirmationText AssetRowDelegate::deleteQuestion(const QModelIndex& index) const
{
    return {QStringLiteral("Confirmer la suppression"), QStringLiteral("Supprimer "), qstr(m_model.record(index.row()).name),
            QStringLiteral(" ?"), QStringLiteral("Cette action est irréversible."), QStringLiteral("Supprimer")};
}

// The comparison binds tighter than the conditional, so both delete ids go to rowAct and other ids
// give an empty string. Arming a deletion changes what lies at the right edge of the row: the
// cancel button then ends where the trash button did.
QString AssetRowDelegate::spotChangingAct(const QModelIndex& index, const QString& id) const
{
    return id == QLatin1String("confirmDelete") || id == QLatin1String("delete") ? rowAct(index, id) : QString();
}

// Paints from the same layout that buttons reports. The index must be valid here, as the record is
// read at once.
void AssetRowDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    const FixedAssetDto& a = m_model.record(index.row());
    const Layout l = layoutFor(rect, a);
    const RowStatus status = rowStatus(a);

    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::accent(0.12));
    painter.drawEllipse(l.icon);
    drawSymbol(painter, QRectF(l.icon), iconName(qstr(a.category)), theme::accent(), 16);

    // Splits the 38 pixel line into 19 for the upper text, aligned to its bottom, and 17 for the
    // lower one, which starts at 21. The pair therefore meets around the middle, level with the
    // icon's centre.
    const int half = l.texts.height() / 2;
    drawRowText(painter, QRect(l.texts.left(), l.texts.top(), l.texts.width(), half), qstr(a.name),
             theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.85), Qt::AlignLeft | Qt::AlignBottom);
    drawRowText(painter, QRect(l.texts.left(), l.texts.top() + half + 2, l.texts.width(), half - 2), summaryLine(a),
             theme::font(TextStyle::Caption), theme::black(0.5), Qt::AlignLeft | Qt::AlignTop);

    drawRowText(painter, QRect(l.amounts.left(), l.amounts.top(), l.amounts.width(), half),
             QStringLiteral("VNC ") + wholeEuros(a.netBookValue), theme::font(TextStyle::Callout, QFont::Bold),
             theme::black(0.8), Qt::AlignRight | Qt::AlignBottom);
    drawRowText(painter, QRect(l.amounts.left(), l.amounts.top() + half + 2, l.amounts.width(), half - 2),
             QStringLiteral("sur ") + wholeEuros(a.acquisitionValueHt), theme::font(TextStyle::Caption), theme::black(0.45),
             Qt::AlignRight | Qt::AlignTop);

    drawCapsule(painter, QRectF(l.pill), toneColour(status.tone, 0.15));
    drawRowText(painter, l.pill, status.text, theme::font(TextStyle::Caption, QFont::Bold), toneColour(status.tone),
             Qt::AlignCenter);

    const QFont bold = theme::font(TextStyle::Caption, QFont::Bold);
    // Goes by the buttons the layout really holds, so nothing is drawn for an asset being changed.
    // A new id needs a branch here; ids starting with "detail:" match none and are drawn with the
    // components below.
    for (const RowButton& b : l.buttons) {
        const QString& id = b.id;
        if (id == QLatin1String("detail"))
            drawSymbol(painter, QRectF(b.rect), QStringLiteral("chart.line.uptrend.xyaxis"), theme::black(0.45), 15);
        else if (id == QLatin1String("component"))
            drawSymbol(painter, QRectF(b.rect), QStringLiteral("plus.square.on.square"), theme::black(0.4), 14);
        else if (id == QLatin1String("edit"))
            drawSymbol(painter, QRectF(b.rect), QStringLiteral("pencil"), theme::black(0.4), 14);
        else if (id == QLatin1String("dispose"))
            drawSymbol(painter, QRectF(b.rect), QStringLiteral("arrow.turn.up.right"), theme::black(0.4), 14);
        else if (id == QLatin1String("delete"))
            drawSymbol(painter, QRectF(b.rect), QStringLiteral("trash"), theme::black(0.3), 14);
        else if (id == QLatin1String("confirmDelete"))
            drawRowText(painter, b.rect, kConfirmText, bold, theme::named(NamedColor::Red), Qt::AlignCenter);
        else if (id == QLatin1String("cancelDelete"))
            drawRowText(painter, b.rect, kCancelText, theme::font(TextStyle::Caption), theme::black(0.4), Qt::AlignCenter);
        else if (id == QLatin1String("service")) {
            drawSymbol(painter, QRectF(b.rect.left(), b.rect.top(), 16, b.rect.height()), QStringLiteral("checkmark.seal"),
                       theme::accent(), 12);
            drawRowText(painter, b.rect.adjusted(18, 0, 0, 0), kServiceText, bold, theme::accent(), Qt::AlignLeft | Qt::AlignVCenter);
        }
    }

    if (!l.bar.isNull()) {
        drawCapsule(painter, QRectF(l.bar), theme::black(0.08));
        // The track is drawn first and the fill over it. A fraction of 0.25 on a bar 600 wide
        // fills 150 pixels; at zero no fill is drawn at all.
        const double fill = progressFraction(a.progressPercent);
        if (fill > 0)
            drawCapsule(painter, QRectF(l.bar.left(), l.bar.top(), l.bar.width() * fill, l.bar.height()),
                        toneColour(status.tone, 0.8));
    }

    if (!a.components.empty()) {
        // Without a bar the left edge is worked out from the row's rectangle; it is the same
        // position, one padding in.
        drawRowText(painter, QRect(l.bar.isNull() ? rect.left() + kPad : l.bar.left(), l.componentsTop, 200, kHeadingHeight),
                 QStringLiteral("Composants"), theme::font(TextStyle::Caption2, QFont::Bold), theme::black(0.4),
                 Qt::AlignLeft | Qt::AlignTop);
        for (std::size_t i = 0; i < a.components.size(); ++i) {
            const FixedAssetDto& c = a.components[i];
            const QRect row = l.components[i];
            fillContinuousRoundedRect(painter, row, 8, theme::black(0.03));
            const QRect content = row.adjusted(10, 0, -10, 0);
            drawSymbol(painter, QRectF(content.left(), content.top(), 14, content.height()),
                       QStringLiteral("puzzlepiece.extension"), theme::accent(), 11);
            const QFont nameFont = theme::font(TextStyle::Caption, QFont::Bold);
            const QString nbv = QStringLiteral("VNC ") + wholeEuros(c.netBookValue);
            const QFont captionFont = theme::font(TextStyle::Caption);
            const int nbvWidth = textWidth(captionFont, nbv);
            // Room shared by name and category: 24 go to the symbol, and 40 to the button and the
            // gaps around the amount. With a content width of 600 and an amount of 80 that leaves
            // 456; a name of 150 then leaves 456 - 150 - 10 = 296 for the category.
            const int nameRoom = std::max(0, content.width() - 24 - nbvWidth - 40);
            const QString cname = qstr(c.name);
            // The name is served first and may use all the room; the category's width then drops
            // to zero.
            const int nameWidth = std::min(nameRoom, textWidth(nameFont, cname));
            drawRowText(painter, QRect(content.left() + 24, content.top(), nameWidth, content.height()), cname, nameFont,
                     theme::black(0.75), Qt::AlignLeft | Qt::AlignVCenter);
            drawRowText(painter, QRect(content.left() + 24 + nameWidth + 10, content.top(),
                                    std::max(0, nameRoom - nameWidth - 10), content.height()),
                     QStringLiteral("· ") + qstr(c.categoryLabel), theme::font(TextStyle::Caption2), theme::black(0.45),
                     Qt::AlignLeft | Qt::AlignVCenter);
            drawRowText(painter, QRect(content.right() - 30 - nbvWidth, content.top(), nbvWidth, content.height()), nbv,
                     captionFont, theme::black(0.6), Qt::AlignRight | Qt::AlignVCenter);
        }
        // Drawn from the button list and not from the component loop, so these symbols disappear
        // with the others while the parent asset is being changed.
        for (const RowButton& b : l.buttons)
            if (b.id.startsWith(QLatin1String("detail:")))
                drawSymbol(painter, QRectF(b.rect), QStringLiteral("chart.line.uptrend.xyaxis"), theme::black(0.35), 11);
    }
}

// ---- Section -------------------------------------------------------------------------------------

AssetsListSection::AssetsListSection(FixedAssetsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* title = theme::makeLabel(QStringLiteral("Parc d'immobilisations").toUpper(), theme::font(TextStyle::Headline),
                                   theme::black(0.55), this);
    column->addWidget(title);

    m_emptyLabel = theme::makeLabel(QStringLiteral("Aucune immobilisation enregistrée pour le moment."),
                                    theme::font(TextStyle::Callout), theme::black(0.45));
    m_emptyLabel->setContentsMargins(16, 16, 16, 16);
    m_empty = glassPanel(m_emptyLabel, 16, 0.0, this);
    column->addWidget(m_empty);

    m_model = new AssetListModel(this);
    // The section's own sets are passed in, so changing them and repainting the viewport is enough
    // to switch a row's buttons.
    m_delegate = new AssetRowDelegate(*m_model, m_confirming, m_changing, this);
    m_list = new GlassRowList(m_delegate, this);
    // Rows differ in height with their bar and components, so the view must ask for every row's
    // size instead of reusing the first one's.
    m_list->setUniformItemSizes(false);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Parc d'immobilisations"));
    column->addWidget(m_list);
    connect(m_delegate, &GlassRowDelegate::buttonClicked, this,
            [this](const QModelIndex& index, const QString& id, const QPoint& pos) { runAction(index, id, pos); });
    refresh();
}

// Removes an entry that is still open before the section itself goes. This relies on
// m_serviceEntry reading as null once an entry has deleted itself; deleting null does nothing.
AssetsListSection::~AssetsListSection()
{
    delete m_serviceEntry;
}

// Brings the list in line with the view model. The records are reloaded only when their revision
// has moved, while the set of assets being changed is compared on every call, so that it shows
// without a new revision.
void AssetsListSection::refresh()
{
    const bool empty = m_vm.assets().empty();
    // While the view model is busy and has no assets, neither panel nor list is shown, so the text
    // does not claim an empty register too early.
    m_empty->setVisible(empty && !m_vm.isBusy());
    m_list->setVisible(!empty);
    if (m_shownRevision != m_vm.assetsRevision()) {
        m_shownRevision = m_vm.assetsRevision();
        // Confirmations of assets that left the register go with them.
        QSet<qint64> kept;
        for (const auto& a : m_vm.assets())
            if (m_confirming.contains(a.id))
                kept.insert(a.id);
        m_confirming = kept;
        // The records must be in the model before fitHeight runs, since it measures the model's
        // rows.
        m_model->setRecords(m_vm.assets());
        fitHeight();
    }
    QSet<qint64> changing;
    for (const auto& a : m_vm.assets())
        if (m_vm.isChangingAsset(a.id))
            changing.insert(a.id);
    // Repainting is skipped when nothing differs, and no new measuring is needed, as the row
    // heights do not depend on this set.
    if (changing != m_changing) {
        m_changing = changing;
        m_list->viewport()->update();
    }
}

// Gives the list exactly the height of its rows, so it has no need to scroll by itself. Rows of
// 176 and 66 make 184 + 74 = 258; without records the height is zero.
void AssetsListSection::fitHeight()
{
    int height = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += AssetRowDelegate::rowHeightFor(m_model->record(row)) + 8;
    m_list->setFixedHeight(height);
}

// Turns a button id into its effect. An id that matches no branch is ignored, as is a row that no
// longer exists.
void AssetsListSection::runAction(const QModelIndex& index, const QString& id, const QPoint& globalPos)
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    // A copy, because the calls below may lead to a refresh that replaces the model's records.
    const FixedAssetDto asset = m_model->record(index.row());
    if (m_vm.isChangingAsset(asset.id))
        return; // its former status's actions no longer apply
    QPointer<FixedAssetsViewModel> vm(&m_vm);
    if (id == QLatin1String("detail")) {
        vm->loadDetail(asset.id);
    } else if (id.startsWith(QLatin1String("detail:"))) {
        // "detail:" has seven characters, so "detail:42" yields 42 and opens that component rather
        // than the row's asset.
        vm->loadDetail(id.mid(7).toLongLong());
    } else if (id == QLatin1String("service")) {
        // Anchored to the row's button, wherever on it the click was.
        const QRect button = m_list->buttonRect(index.row(), id);
        // The button's rectangle is in viewport coordinates and is mapped to the screen for the
        // popup. If the row has no such button, a single pixel at the click position stands in.
        openServiceEntry(asset, button.isEmpty() ? QRect(globalPos, QSize(1, 1))
                                                 : QRect(m_list->viewport()->mapToGlobal(button.topLeft()), button.size()));
    } else if (id == QLatin1String("component")) {
        vm->openAddComponentForm(asset);
    } else if (id == QLatin1String("edit")) {
        vm->openEditForm(asset);
    } else if (id == QLatin1String("dispose")) {
        vm->openDisposeForm(asset);
    } else if (id == QLatin1String("delete")) {
        // This only arms the row: it now shows confirm and cancel, and nothing is deleted until
        // confirmDelete arrives.
        m_confirming.insert(asset.id);
        m_list->viewport()->update();
    } else if (id == QLatin1String("cancelDelete")) {
        m_confirming.remove(asset.id);
        m_list->viewport()->update();
    } else if (id == QLatin1String("confirmDelete")) {
        // The id stays in m_confirming until refresh finds the asset gone, so the row keeps asking
        // if the deletion does not remove it.
        vm->deleteAsset(asset);
    }
}

// Opens a small popup that asks for the service date; the asset is put in service only by its
// validate button. At most one entry exists, so an earlier one is deleted first.
void AssetsListSection::openServiceEntry(const FixedAssetDto& asset, const QRect& anchor)
{
    delete m_serviceEntry;
    // As a Qt::Popup it closes on a click outside. It is a window of its own, hence the palette
    // and background set below.
    auto* entry = new QFrame(this, Qt::Popup);
    entry->setObjectName(QStringLiteral("PutInServiceEntry"));
    entry->setAccessibleName(QStringLiteral("Mise en service de ") + qstr(asset.name));
    entry->setAutoFillBackground(true);
    entry->setPalette(theme::lightPalette());
    entry->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto* label = theme::makeLabel(QStringLiteral("Date de mise en service"), theme::font(TextStyle::Caption), theme::black(0.55));
    auto* date = new QDateEdit(entry);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The view model's today is preferred; the system date is used when that text is empty.
    date->setDate(m_vm.todayText().isEmpty() ? QDate::currentDate() : QDate::fromString(m_vm.todayText(), Qt::ISODate));
    date->setMinimumWidth(110);
    date->setAccessibleName(QStringLiteral("Date de mise en service"));
    label->setBuddy(date);
    auto* validate = plainButton(QStringLiteral("Valider"), theme::font(TextStyle::Caption, QFont::Bold), theme::accent());
    auto* cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Caption), theme::black(0.5));
    row->addWidget(label);
    row->addWidget(date);
    row->addWidget(validate);
    row->addWidget(cancel);
    QPointer<FixedAssetsViewModel> vm(&m_vm);
    // The asset is captured by value because the list may be reloaded while the popup is open, and
    // the view model through a QPointer because it may be gone by then.
    connect(validate, &QPushButton::clicked, entry, [vm, asset, date, entry] {
        // The date is read before the entry goes. deleteLater is needed because the clicked button
        // and this very handler belong to the entry, and deleting it at once would destroy them
        // while they run.
        const QString picked = wireDate(date->date());
        entry->close();
        entry->deleteLater();
        if (vm)
            vm->putInService(asset, picked);
    });
    connect(cancel, &QPushButton::clicked, entry, [entry] {
        entry->close();
        entry->deleteLater();
    });
    // Remembered so that the next opening and the destructor can remove it.
    m_serviceEntry = entry;
    m_serviceDate = date;
    popover::showAt(*entry, anchor, 6);
    // Set once the popup is on screen, so that typing goes straight to the date.
    date->setFocus(Qt::PopupFocusReason);
}

} // namespace vermix
