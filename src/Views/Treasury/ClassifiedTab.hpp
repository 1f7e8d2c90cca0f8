#pragma once

// The "Classées" tab: the reconciliation summary, then the booked bank
// entries on one glass card, one painted row each (the mark, the direction,
// the description with its assignment, the date, the bank amount and
// "Modifier"). The rows belong to a Qt list model painted by a delegate; the
// list is as tall as its rows and scrolls with the screen. Space on a row
// flips its mark, Return opens its reassignment.

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RevisionListModel.hpp"

#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace vermix {

class BookedEntriesViewModel;
struct AccountingEntryDto;

class ClassifiedListModel : public RevisionListModel {
    Q_OBJECT

public:
    explicit ClassifiedListModel(BookedEntriesViewModel& vm, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    const AccountingEntryDto& entryAt(int row) const;
    BookedEntriesViewModel& viewModel() const { return *m_vm; }
    bool sync();

private:
    QPointer<BookedEntriesViewModel> m_vm;
};

// Action ids: "modify" (the assignment) and "mark" (the bank reconciliation mark).
class ClassifiedRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 58;

    explicit ClassifiedRowDelegate(ClassifiedListModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    // Entrée opens the reassignment sheet (the mark is Espace's).
    QString openActionId(const QModelIndex&) const override { return QStringLiteral("modify"); }

    // Where a row's mark and its "Modifier" lie, in the row's rectangle.
    static QRect markRect(const QRect& rowRect);
    static QRect modifyRect(const QRect& rowRect);
    void setSpinnerStep(int step) { m_spinnerStep = step; }

protected:
    void paintRow(QPainter&, const QRect&, const QModelIndex&) const override {} // paint() draws the whole row

private:
    ClassifiedListModel& m_model;
    int m_spinnerStep = 0;
};

class ClassifiedTab : public QWidget {
    Q_OBJECT

public:
    explicit ClassifiedTab(BookedEntriesViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    bool showsProgress() const;
    bool showsEmptyState() const;
    QLabel* summaryLabel() const { return m_summary; }
    GlassRowList* listView() const { return m_list; }
    ClassifiedListModel* model() const { return m_model; }

    // "Rapprochement bancaire : 3/10 opérations pointées".
    static QString summaryText(std::size_t reconciled, std::size_t total);
    // The mark's tooltip for a state.
    static QString markToolTip(bool reconciled);

    void toggleRow(int row);
    void modifyRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<BookedEntriesViewModel> m_vm;
    QWidget* m_progress = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_listBlock = nullptr;
    QLabel* m_summary = nullptr;
    GlassRowList* m_list = nullptr;
    ClassifiedListModel* m_model = nullptr;
    ClassifiedRowDelegate* m_delegate = nullptr;
    QTimer m_spinner;
    int m_spinnerStep = 0;
};

} // namespace vermix
