/*
 * Builds a window-modal form over the view model's asset draft: the controls write to the view
 * model, and refresh() copies its state back into them. The sheet keeps no draft of its own, only
 * the invoice for its caption line and the number of categories last listed. The constructor
 * creates and connects the controls, then calls refresh() once to fill them. "Créer" runs a
 * coroutine that awaits the view model and refreshes the sheet if it still exists.
 */
#include "Views/Purchases/CreateAssetFromInvoiceSheet.hpp"

#include "Views/DesignSystem/SheetFrame.hpp"

#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace vermix {

using namespace purchasesui;

namespace {

QLabel* columnLabel(const QString& text)
{
    QLabel* l = theme::makeLabel(text, theme::font(TextStyle::Body), theme::black(0.55));
    l->setFixedWidth(150);
    return l;
}

QPushButton* segment(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setCheckable(true);
    button->setAccessibleName(text);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; padding: 4px 10px; background: transparent; }"
        "QPushButton:checked { background: white; font-weight: 600; }"));
    return button;
}

} // namespace

CreateAssetFromInvoiceSheet::CreateAssetFromInvoiceSheet(PurchasesViewModel& vm, PurchaseInvoiceDto invoice,
                                                         QWidget* parent)
    : QDialog(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("createAsset"))
    , m_invoice(std::move(invoice))
{
    setWindowTitle(QStringLiteral("Créer une immobilisation"));
    setWindowModality(Qt::WindowModal);
    sheetframe::keepPlaced(*this);
    setFixedWidth(480);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(theme::makeLabel(QStringLiteral("Créer une immobilisation"), theme::font(TextStyle::Title2, QFont::Bold),
                            theme::black(0.85)));
    // Written once from the sheet's own copy of the invoice; refresh() does not touch it.
    m_invoiceLine = theme::makeLabel(QStringLiteral("Facture ") + qstr(m_invoice.invoiceNumberDisplay()) + QStringLiteral(" · ")
                              + qstr(m_invoice.supplierDisplay()) + QStringLiteral(" · ")
                              + purchasetext::euros(m_invoice.amountHt) + QStringLiteral(" HT"),
                          theme::font(TextStyle::Caption), theme::black(0.5));
    layout->addWidget(m_invoiceLine);

    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(columnLabel(QStringLiteral("Catégorie")));
    m_category = new QComboBox;
    m_category->setAccessibleName(QStringLiteral("Catégorie"));
    categoryRow->addWidget(m_category);
    categoryRow->addStretch(1);
    layout->addLayout(categoryRow);
    // Only a choice of the user copies the category's defaults, not the first showing.
    connect(m_category, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_vm.chooseCreateAssetCategory(m_category->itemData(index).toString());
    });

    m_depreciable = new QCheckBox(QStringLiteral("Amortissable"));
    m_depreciable->setAccessibleName(QStringLiteral("Amortissable"));
    theme::setTextColor(m_depreciable, theme::black(0.7));
    // toggled also fires when refresh() calls setChecked(), so the setter can be called with the
    // value the view model already holds.
    connect(m_depreciable, &QCheckBox::toggled, &m_vm, &PurchasesViewModel::setCreateAssetIsDepreciable);
    layout->addWidget(m_depreciable);

    // The duration and method rows share one container so that refresh() can show or hide them in
    // one step.
    m_depreciationRows = new QWidget;
    auto* rows = new QVBoxLayout(m_depreciationRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    auto* durationRow = new QHBoxLayout;
    durationRow->addWidget(columnLabel(QStringLiteral("Durée (mois)")));
    m_duration = makePlainLineEdit(QStringLiteral("60"));
    m_duration->setAccessibleName(QStringLiteral("Durée (mois)"));
    GlassField* durationField = glassFieldStyle(m_duration, false);
    durationField->setFixedWidth(100);
    durationRow->addWidget(durationField);
    durationRow->addStretch(1);
    rows->addLayout(durationRow);
    // textEdited fires for the user's typing but not for setText(), so a text written by refresh()
    // is not sent back to the view model.
    connect(m_duration, &QLineEdit::textEdited, &m_vm, &PurchasesViewModel::setCreateAssetDurationMonths);

    auto* methodRow = new QHBoxLayout;
    methodRow->addWidget(columnLabel(QStringLiteral("Méthode")));
    auto* segments = new QWidget;
    segments->setFixedWidth(220);
    segments->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.06); border-radius: 8px;"));
    auto* segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(2, 2, 2, 2);
    // The two segments are in no exclusive group. A click only tells the view model the method; it
    // is refresh() that checks one segment and unchecks the other.
    m_linear = segment(QStringLiteral("Linéaire"));
    m_declining = segment(QStringLiteral("Dégressif"));
    segmentLayout->addWidget(m_linear);
    segmentLayout->addWidget(m_declining);
    connect(m_linear, &QPushButton::clicked, this, [this] { m_vm.setCreateAssetMethod(QStringLiteral("linear")); });
    connect(m_declining, &QPushButton::clicked, this, [this] { m_vm.setCreateAssetMethod(QStringLiteral("declining")); });
    methodRow->addWidget(segments);
    methodRow->addStretch(1);
    rows->addLayout(methodRow);
    layout->addWidget(m_depreciationRows);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.5));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_create = new GlassPrimaryButton(QStringLiteral("Créer"));
    m_create->setAccessibleName(QStringLiteral("Créer"));
    // The returned task is dropped on purpose of the signature: a QCoro task starts at once and
    // runs on without its handle.
    connect(m_create, &QPushButton::clicked, this, [this] { create(); });
    buttons->addWidget(m_create);
    layout->addLayout(buttons);
    // Registered before the first refresh(), which ends with m_focus.follow(), so the follower
    // already knows the duration field by then.
    m_focus.add({{QStringLiteral("durationMonths"), m_duration}});
    // Has to stay last: refresh() uses the controls created above through their member pointers,
    // which are null until then.
    refresh();
}

QPushButton* CreateAssetFromInvoiceSheet::methodSegment(const QString& method) const
{
    // Any name other than "declining" gives the linear segment, an unknown or empty one too.
    return method == QLatin1String("declining") ? m_declining : m_linear;
}

bool CreateAssetFromInvoiceSheet::showsDepreciationRows() const
{
    // isHidden() reads the container's own flag, so the answer holds even while the sheet itself
    // is not on screen; isVisible() would be false then.
    return !m_depreciationRows->isHidden();
}

void CreateAssetFromInvoiceSheet::refresh()
{
    const auto& categories = m_vm.fixedAssetCategories();
    // The list is refilled only when the count differs from the one last shown. The count starts
    // at -1, so the first call gets past this test even with 0 categories.
    if (int(categories.size()) != m_shownCategories) {
        m_shownCategories = int(categories.size());
        // clear() and addItem() may move the current index, but they do not emit activated, so
        // refilling never counts as the user choosing a category.
        m_category->clear();
        for (const auto& category : categories)
            m_category->addItem(qstr(category.label), qstr(category.key));
    }
    // A key that matches no category shows no choice.
    m_category->setCurrentIndex(m_category->findData(m_vm.createAssetCategory()));
    if (m_depreciable->isChecked() != m_vm.createAssetIsDepreciable())
        m_depreciable->setChecked(m_vm.createAssetIsDepreciable());
    m_depreciationRows->setVisible(m_vm.createAssetIsDepreciable());
    // setText() moves the cursor to the end of the field; skipping it for an equal text leaves the
    // cursor in place while the user types.
    if (m_duration->text() != m_vm.createAssetDurationMonths())
        m_duration->setText(m_vm.createAssetDurationMonths());
    // Each segment is compared on its own, so a method that is neither "linear" nor "declining"
    // leaves both unchecked.
    m_linear->setChecked(m_vm.createAssetMethod() == QLatin1String("linear"));
    m_declining->setChecked(m_vm.createAssetMethod() == QLatin1String("declining"));
    // Disabled while a creation is running, so a second click cannot send the same asset again.
    m_create->setEnabled(!m_vm.isCreatingAsset());
    m_focus.follow();
}

QCoro::Task<> CreateAssetFromInvoiceSheet::create()
{
    // The sheet may be deleted while the call is awaited. The guard lives in the coroutine's
    // frame, not in the sheet, and turns null in that case, so no member is touched after the
    // await without testing it.
    QPointer<CreateAssetFromInvoiceSheet> self(this);
    co_await m_vm.confirmCreateAsset();
    // The view model closes the form on success; the frame then closes this sheet.
    if (self)
        refresh();
}

} // namespace vermix
