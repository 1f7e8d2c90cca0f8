/*
 * Displays an optional compliance report: the pane copies its checks into the model on refresh(),
 * and the delegate paints from the records held there.
 */
#pragma once

// The compliance pane: the score coloured by its band, then one row per check
// (green tick or orange warning, label, recommendation).

#include "Models/AdminModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QWidget>

class QLabel;

namespace vermix {

class SecurityCenterViewModel;

class ComplianceCheckModel : public RecordListModel<ComplianceCheckDto> {
public:
    using RecordListModel::RecordListModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

class ComplianceCheckDelegate : public GlassRowDelegate {
public:
    explicit ComplianceCheckDelegate(QObject* parent = nullptr);

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;
};

class CompliancePane : public QWidget {
    Q_OBJECT

public:
    explicit CompliancePane(SecurityCenterViewModel& vm, QWidget* parent = nullptr);
    void refresh();

    // True while the view model had no report at the last refresh(); the constructor runs the
    // first one.
    bool showsProgress() const;
    QLabel* scoreLabel() const { return m_score; }
    GlassRowList* list() const { return m_list; }

private:
    // A plain reference, so the view model must still exist whenever refresh() is called.
    SecurityCenterViewModel& m_vm;
    QWidget* m_progress = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_score = nullptr;
    ComplianceCheckModel* m_model = nullptr;
    GlassRowList* m_list = nullptr;
};

} // namespace vermix
