#pragma once

// The audit pane: the last events the server logged (at most 120), newest
// first, each with its action, module, request and time.

#include "Models/AdminModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QWidget>

namespace vermix {

class SecurityCenterViewModel;

class AuditEventModel : public RecordListModel<AuditEventDto> {
public:
    using RecordListModel::RecordListModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

class AuditEventDelegate : public GlassRowDelegate {
public:
    explicit AuditEventDelegate(QObject* parent = nullptr);

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;
};

class AuditPane : public QWidget {
    Q_OBJECT

public:
    explicit AuditPane(SecurityCenterViewModel& vm, QWidget* parent = nullptr);
    void refresh();
    GlassRowList* list() const { return m_list; }

private:
    SecurityCenterViewModel& m_vm;
    AuditEventModel* m_model = nullptr;
    GlassRowList* m_list = nullptr;
    std::vector<AuditEventDto> m_shown;
};

} // namespace vermix
