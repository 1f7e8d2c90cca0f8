/*
 * Offers a form for adding a document to the vault and a list of the stored ones with a download
 * button in each row. Edits go straight to the view model, and VaultPane::refresh() writes its
 * state back into the fields, touching just what differs. The delegate both paints a row and
 * reports where its button lies, and a click on it comes back as a signal that the pane turns into
 * a download of that record.
 */
#include "Views/Security/VaultPane.hpp"

#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "ViewModels/Security/SecurityTexts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

namespace {

// One id ties together the button, the row action and the click handler in the pane, which
// compares against it.
const QString kDownload = QStringLiteral("download");

// Shared by buttons() and paintRow(), so the area that reacts is the area where the icon is drawn.
// For a row from (0, 0) that is 600 wide and 58 high, right() is 599 and the centre is at 28,
// which puts the 30 pixel square at (557, 13).
QRect downloadRect(const QRect& rect)
{
    return QRect(rect.right() - 12 - 30, rect.center().y() - 15, 30, 30);
}

} // namespace

QVariant VaultDocumentModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SecureDocumentDto& document = record(index.row());
    // The sentence spells out whether the upload was end-to-end encrypted, because the painted row
    // uses the same E2E letters for both cases and tells them apart by seal and colour.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return qstr(document.title) + QStringLiteral(", ") + securitytext::documentCaption(document)
            + (document.uploadedViaE2E ? QStringLiteral(", déposé chiffré de bout en bout")
                                       : QStringLiteral(", déposé sans chiffrement de bout en bout"));
    if (role == RowRecordIdRole)
        return qlonglong(document.id);
    return {};
}

VaultDocumentDelegate::VaultDocumentDelegate(QObject* parent)
    : GlassRowDelegate(58, 12, 8, parent)
{
}

// The index goes unused since each row has the same button; both calls must be given the full row
// rect, not the inset one, for the positions to agree.
std::vector<RowButton> VaultDocumentDelegate::buttons(const QRect& rect, const QModelIndex&) const
{
    return {{kDownload, downloadRect(rect), QStringLiteral("Télécharger")}};
}

std::vector<RowAction> VaultDocumentDelegate::rowActions(const QModelIndex& index) const
{
    const auto& model = static_cast<const VaultDocumentModel&>(*index.model());
    // The action's text includes the document's title, so that it still says what it will download
    // when read apart from its row.
    return {{kDownload, QStringLiteral("Télécharger « ") + qstr(model.record(index.row()).title) + QStringLiteral(" »")}};
}

void VaultDocumentDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    const auto& model = static_cast<const VaultDocumentModel&>(*index.model());
    const SecureDocumentDto& document = model.record(index.row());
    const qreal dpr = painter.device()->devicePixelRatioF();
    const QRect inner = rect.adjusted(12, 8, -12, -8);
    painter.drawPixmap(QRect(inner.left(), inner.center().y() - 9, 18, 18),
                       symbolPixmap(QStringLiteral("doc.badge.lock"), theme::accent(), 18, dpr));

    const QRect download = downloadRect(rect);
    // Seven pixels off each side of the 30 pixel square leave 16, the size the symbol is requested
    // in, so it is not scaled.
    painter.drawPixmap(download.adjusted(7, 7, -7, -7), symbolPixmap(QStringLiteral("arrow.down.doc"), theme::black(0.7), 16, dpr));

    const QFont mark = theme::font(TextStyle::Caption, QFont::Bold);
    const QString e2e = QStringLiteral("E2E");
    // The 18 extra pixels hold the 13 pixel seal, a gap of 4 and one spare pixel; the letters are
    // drawn 17 pixels in. Letters 24 wide make a mark of 42.
    const int markWidth = QFontMetrics(mark).horizontalAdvance(e2e) + 18;
    const QRect markRect(download.left() - 12 - markWidth, inner.top(), markWidth, inner.height());
    const QColor markColour = theme::named(document.uploadedViaE2E ? NamedColor::Green : NamedColor::Red);
    painter.drawPixmap(QRect(markRect.left(), markRect.center().y() - 6, 13, 13),
                       symbolPixmap(document.uploadedViaE2E ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("xmark.seal"),
                                    markColour, 13, dpr));
    painter.setFont(mark);
    painter.setPen(markColour);
    painter.drawText(markRect.adjusted(17, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, e2e);

    // The 42 is the 30 pixel offset past the document icon plus a 12 pixel gap before the mark. In
    // the 600 pixel row above, with a mark 42 wide, the mark starts at 503 and the texts get 503 -
    // 12 - 42 = 449 pixels.
    const QRect texts(inner.left() + 30, inner.top(), markRect.left() - inner.left() - 42, inner.height());
    const QFont title = theme::font(TextStyle::Subheadline, QFont::Bold);
    const QFont caption = theme::font(TextStyle::Caption);
    // The title rests on the bottom of the upper half and the caption hangs from the top of the
    // lower one, so the pair stays centred. A 58 pixel row leaves 42 inside: 21 for the title,
    // then 18 for the caption after a gap of 3.
    const int half = texts.height() / 2;
    painter.setFont(title);
    painter.setPen(theme::black(0.86));
    painter.drawText(QRect(texts.left(), texts.top(), texts.width(), half), Qt::AlignLeft | Qt::AlignBottom,
                     fitText(QFontMetrics(title), qstr(document.title), texts.width()));
    painter.setFont(caption);
    painter.setPen(theme::black(0.48));
    painter.drawText(QRect(texts.left(), texts.top() + half + 3, texts.width(), half - 3), Qt::AlignLeft | Qt::AlignTop,
                     fitText(QFontMetrics(caption), securitytext::documentCaption(document), texts.width()));
}

VaultPane::VaultPane(SecurityCenterViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* form = new QHBoxLayout;
    form->setSpacing(12);
    m_title = makePlainLineEdit(QStringLiteral("Titre du document"));
    m_title->setAccessibleName(QStringLiteral("Titre du document"));
    form->addWidget(glassFieldStyle(m_title, false), 1, Qt::AlignBottom);

    auto* typeColumn = new QVBoxLayout;
    typeColumn->setSpacing(4);
    auto* typeLabel = theme::makeLabel(QStringLiteral("Type"), theme::font(TextStyle::Caption), theme::black(0.5));
    typeColumn->addWidget(typeLabel);
    m_type = new QComboBox;
    // The label is what the user reads, while the wire value travels as item data; the handler and
    // refresh() work with the latter.
    for (const VaultDocumentType& type : vaultDocumentTypes())
        m_type->addItem(type.label, type.wireValue);
    m_type->setAccessibleName(QStringLiteral("Type"));
    m_type->setFixedWidth(150);
    typeLabel->setBuddy(m_type);
    typeColumn->addWidget(m_type);
    form->addLayout(typeColumn);

    m_retention = makePlainLineEdit(QStringLiteral("Conservation yyyy-mm-dd"));
    m_retention->setAccessibleName(QStringLiteral("Conservation jusqu'au (aaaa-mm-jj)"));
    auto* retentionField = glassFieldStyle(m_retention, false);
    // Wide enough for its whole placeholder, which says what to type.
    retentionField->setFixedWidth(std::max(190, m_retention->fontMetrics().horizontalAdvance(m_retention->placeholderText()) + 48));
    form->addWidget(retentionField, 0, Qt::AlignBottom);

    m_add = new QPushButton(icon(QStringLiteral("lock.doc"), theme::black(0.75), 14), QStringLiteral("Ajouter"));
    m_add->setAccessibleName(QStringLiteral("Ajouter un document au coffre"));
    form->addWidget(m_add, 0, Qt::AlignBottom);
    column->addLayout(form);

    m_model = new VaultDocumentModel(this);
    auto* delegate = new VaultDocumentDelegate;
    m_list = new GlassRowList(delegate);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Documents du coffre"));
    column->addWidget(m_list);

    // textEdited reports typing only, not setText(), so the values that refresh() writes into the
    // fields do not come back to the view model as edits.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) { m_vm.setDocumentTitle(text); });
    connect(m_retention, &QLineEdit::textEdited, this, [this](const QString& text) { m_vm.setRetentionUntil(text); });
    // activated is likewise limited to choices made by the user; setCurrentIndex() in refresh()
    // does not emit it.
    connect(m_type, &QComboBox::activated, this, [this](int index) { m_vm.setDocumentType(m_type->itemData(index).toString()); });
    connect(m_add, &QPushButton::clicked, this, [this] { m_vm.pickAndUploadDocument(); });
    connect(delegate, &GlassRowDelegate::buttonClicked, this, [this](const QModelIndex& index, const QString& id) {
        // The row is checked against the current count before record() reads it, so a click with
        // an outdated or invalid index does nothing.
        if (id == kDownload && index.isValid() && index.row() < m_model->rowCount())
            m_vm.download(m_model->record(index.row()));
    });
    refresh();
}

void VaultPane::refresh()
{
    // Writing the same text again would still move the cursor to the end, which would disturb
    // someone typing in the middle of the title.
    if (m_title->text() != m_vm.documentTitle())
        m_title->setText(m_vm.documentTitle());
    if (m_retention->text() != m_vm.retentionUntil())
        m_retention->setText(m_vm.retentionUntil());
    // findData() gives -1 when no item carries the type, and setting that index leaves the box
    // with no selection.
    const int typeIndex = m_type->findData(m_vm.documentType());
    if (typeIndex != m_type->currentIndex())
        m_type->setCurrentIndex(typeIndex);
    const bool uploading = m_vm.isUploading();
    m_add->setText(uploading ? QStringLiteral("Upload...") : QStringLiteral("Ajouter"));
    // A disabled button hands the keyboard on, here to the list below: it
    // stays in the form, on the title, while the upload runs and after it.
    if (uploading && m_add->hasFocus())
        m_title->setFocus(Qt::OtherFocusReason);
    // Has to come after the focus check: once disabled, the button would already have lost the
    // focus, and the check above would not see it.
    m_add->setEnabled(!uploading);
    // Typing in the form can cause a refresh too; the comparison keeps the rows untouched unless
    // the documents themselves changed.
    if (m_shown != m_vm.documents()) {
        m_shown = m_vm.documents();
        m_model->setRecords(m_shown);
    }
    // An empty vault shows the form alone, without an empty list below it.
    m_list->setVisible(!m_shown.empty());
}

} // namespace vermix
