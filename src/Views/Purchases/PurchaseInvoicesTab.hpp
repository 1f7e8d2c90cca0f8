#pragma once

// The "Factures" tab: the analysis area, the card of the last analysis, then
// the invoice list (or, with none and no load running, the empty state). The
// row actions open the correction sheet, the deletion confirmation, the
// payment menu or the fixed-asset sheet, and call the view model.

#include "Models/PurchaseModels.hpp"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class QMenu;
class QMessageBox;

namespace vermix {

class ActivityIndicator;
class AnalyzeResultCard;
class AnalyzeSection;
class GlassRowList;
class PurchaseEditInvoiceSheet;
class PurchaseInvoiceListModel;
class PurchaseInvoiceRowDelegate;
class PurchasesViewModel;

class PurchaseInvoicesTab : public QWidget {
    Q_OBJECT

public:
    explicit PurchaseInvoicesTab(PurchasesViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    AnalyzeSection* analyzeSection() const { return m_analyze; }
    AnalyzeResultCard* resultCard() const { return m_card; }
    bool showsResultCard() const;
    bool showsEmptyState() const;
    bool showsProgress() const;
    GlassRowList* list() const { return m_list; }
    PurchaseInvoiceListModel* model() const { return m_model; }
    PurchaseInvoiceRowDelegate* rowDelegate() const { return m_delegate; }
    // The sheet, dialog or menu a row opened last (tests drive them).
    PurchaseEditInvoiceSheet* editSheet() const;
    QMessageBox* deleteConfirmation() const;
    QMenu* lastMenu() const;

    // What a row's button does; `globalPos` places a menu.
    void trigger(int row, const QString& action, const QPoint& globalPos = {});

private:
    void openEditSheet(const PurchaseInvoiceDto& invoice);
    void confirmDeletion(const PurchaseInvoiceDto& invoice);
    void showPaymentMenu(const PurchaseInvoiceDto& invoice, const QPoint& globalPos);
    void popUp(QMenu* menu, const QPoint& globalPos);

    PurchasesViewModel& m_vm;
    AnalyzeSection* m_analyze = nullptr;
    AnalyzeResultCard* m_card = nullptr;
    QWidget* m_progressRow = nullptr;
    QWidget* m_empty = nullptr;
    GlassRowList* m_list = nullptr;
    PurchaseInvoiceListModel* m_model = nullptr;
    PurchaseInvoiceRowDelegate* m_delegate = nullptr;
    QPointer<PurchaseEditInvoiceSheet> m_editSheet;
    QPointer<QMessageBox> m_confirm;
    QPointer<QMenu> m_menu;
    QTimer m_spinner;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
