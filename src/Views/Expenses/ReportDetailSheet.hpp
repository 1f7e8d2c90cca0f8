#pragma once

// The sheet of one expense report: period and owner, the status badge, the
// lines (with the kilometres of a mileage line), the add-line form while the
// report is a draft, the reason of a rejection, the total, and the actions
// that the status and the member's role allow: delete or submit a draft,
// approve or reject a submitted report, cancel an approval. It shows the view
// model's selected report and redraws in place when that report is read again.

#include "Models/ExpenseModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vermix {

class AddLineForm;
class ExpenseReportsViewModel;
class GlassPrimaryButton;
class SheetBody;
class StatusBadge;

class ExpenseLineListModel : public RecordListModel<ExpenseLineDto> {
    Q_OBJECT

public:
    explicit ExpenseLineListModel(const ExpenseReportsViewModel& vm, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const ExpenseReportsViewModel& m_vm;
};

class ExpenseLineRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    static inline const QString kDelete = QStringLiteral("delete");

    ExpenseLineRowDelegate(const ExpenseLineListModel& model, const ExpenseReportsViewModel& vm, QObject* parent = nullptr);

    // Lines of a draft have their delete button.
    void setDeletable(bool deletable) { m_deletable = deletable; }
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    QString deleteActionId(const QModelIndex& index) const override;

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;

private:
    const ExpenseLineListModel& m_model;
    const ExpenseReportsViewModel& m_vm;
    bool m_deletable = false;
};

class ReportDetailSheet : public QDialog {
    Q_OBJECT

public:
    ReportDetailSheet(ExpenseReportsViewModel& vm, ExpenseReportDto report, QWidget* parent = nullptr);

    const ExpenseReportDto& report() const { return m_report; }
    // Shows another reading of the report.
    void setReport(ExpenseReportDto report);
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QLabel* ownerLabel() const { return m_owner; }
    StatusBadge* statusBadge() const { return m_badge; }
    GlassRowList* lineList() const { return m_lines; }
    QLabel* emptyLinesLabel() const { return m_noLines; }
    AddLineForm* addLineForm() const { return m_addLine; }
    QLabel* rejectionNote() const { return m_rejection; }
    QLabel* totalLabel() const { return m_total; }
    QToolButton* closeButton() const { return m_close; }
    QPushButton* deleteButton() const { return m_delete; }
    GlassPrimaryButton* submitButton() const { return m_submit; }
    QLineEdit* reasonField() const { return m_reason; }
    QPushButton* rejectButton() const { return m_reject; }
    GlassPrimaryButton* approveButton() const { return m_approve; }
    QPushButton* unapproveButton() const { return m_unapprove; }

private:
    ExpenseReportsViewModel& m_vm;
    ExpenseReportDto m_report;
    QLabel* m_title = nullptr;
    QLabel* m_owner = nullptr;
    QToolButton* m_close = nullptr;
    StatusBadge* m_badge = nullptr;
    SheetBody* m_scroll = nullptr;
    ExpenseLineListModel* m_lineModel = nullptr;
    ExpenseLineRowDelegate* m_lineDelegate = nullptr;
    GlassRowList* m_lines = nullptr;
    QLabel* m_noLines = nullptr;
    AddLineForm* m_addLine = nullptr;
    QWidget* m_rejectionRow = nullptr;
    QLabel* m_rejection = nullptr;
    QLabel* m_total = nullptr;
    QWidget* m_draftActions = nullptr;
    QPushButton* m_delete = nullptr;
    GlassPrimaryButton* m_submit = nullptr;
    QWidget* m_submittedActions = nullptr;
    QLineEdit* m_reason = nullptr;
    QPushButton* m_reject = nullptr;
    GlassPrimaryButton* m_approve = nullptr;
    QWidget* m_approvedActions = nullptr;
    QPushButton* m_unapprove = nullptr;
};

// The detail's status badge: symbol and text in the status colour on a capsule of it at 10 %.
class StatusBadge : public QWidget {
    Q_OBJECT

public:
    explicit StatusBadge(QWidget* parent = nullptr);
    void setStatus(const std::string& status);
    const QString& text() const { return m_text; }
    const QString& symbol() const { return m_symbol; }
    const QColor& colour() const { return m_colour; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_symbol;
    QColor m_colour;
};

} // namespace vermix
