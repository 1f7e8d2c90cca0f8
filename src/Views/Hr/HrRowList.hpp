#pragma once

// The painted rows of the HR lists on model/view: one row item of texts per
// record (built from the view model's lists), a model answering each row's
// record id, and the delegate that paints the avatar or icon, the title, the
// subtitle, the status capsule and, on the right, the trailing text or the
// workflow buttons the record's status calls for. Each button is also a
// keyboard action of the row; Entrée on an employee row opens its record.
// While an action on a record runs, its reload included, its row offers no
// workflow button: those of its former status no longer apply.

#include "ViewModels/Hr/HrTexts.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QSet>
#include <QString>

#include <vector>

namespace vermix {

struct HrRowItem {
    std::int64_t id = 0;
    QString avatar; // an employee's initials; empty: `icon` is drawn
    QString icon;
    QString title;
    QString subtitle;
    QString pillLabel;
    QString status;
    QString trailing;        // bold on the right (a contract's salary)
    QString trailingCaption; // under the capsule on the right (an employee's number)
    std::vector<hrtext::WorkflowButton> buttons;
    QString openText; // an employee row's open action, empty elsewhere
};

HrRowItem employeeRow(const HrEmployeeDto& employee);
HrRowItem contractRow(const HrContractDto& contract);
HrRowItem leaveRow(const HrLeaveDto& leave);
HrRowItem timesheetRow(const HrTimesheetDto& entry);
HrRowItem payslipRow(const HrPayslipDto& payslip);

class HrRowListModel : public RecordListModel<HrRowItem> {
    Q_OBJECT
public:
    using RecordListModel::RecordListModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

// The action id "open" opens an employee (Entrée too); the others are
// workflow actions, reached through the row's menu.
class HrRowDelegate : public GlassRowDelegate {
    Q_OBJECT
public:
    HrRowDelegate(const HrRowListModel& model, int rowHeight, QObject* parent = nullptr);

    // The records whose rows offer no workflow button meanwhile.
    void setActing(QSet<std::int64_t> ids) { m_acting = std::move(ids); }
    const QSet<std::int64_t>& acting() const { return m_acting; }

    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    QString openActionId(const QModelIndex&) const override { return QStringLiteral("open"); }
    // A workflow button gives way to the next step's (« Valider » to « Marquer
    // payé ») or to none once the record has moved on.
    QString spotChangingAct(const QModelIndex& index, const QString& id) const override;

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;

private:
    // Where the row's workflow buttons stand, offered or not.
    std::vector<RowButton> buttonPlaces(const QRect& rect, const HrRowItem& item) const;

    const HrRowListModel& m_model;
    QSet<std::int64_t> m_acting;
};

} // namespace vermix
