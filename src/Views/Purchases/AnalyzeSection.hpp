#pragma once

// The analysis area of the invoices tab: a drop zone for supplier-invoice
// files with its highlight while a file drag hovers, and the button that picks
// a file. Dropped local files are handed to the view model in drop order; the
// view model uploads them one after the other.

#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace vermix {

class ActivityIndicator;
class PurchasesViewModel;

class AnalyzeSection : public QWidget {
    Q_OBJECT

public:
    explicit AnalyzeSection(PurchasesViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    bool isTargeted() const { return m_targeted; }
    QPushButton* chooseButton() const { return m_choose; }
    QLabel* busyLabel() const { return m_busyText; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);

    PurchasesViewModel& m_vm;
    bool m_targeted = false;
    qreal m_highlight = 0; // 0 idle … 1 targeted, animated
    QVariantAnimation* m_animation = nullptr;
    QLabel* m_tile = nullptr;
    QWidget* m_idle = nullptr;
    QWidget* m_busy = nullptr;
    QLabel* m_busyText = nullptr;
    QPushButton* m_choose = nullptr;
    bool m_shownBusy = false;
};

} // namespace vermix
