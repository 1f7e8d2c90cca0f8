#pragma once

// The import zone above the invoice list: a dashed outline around a symbol, a
// hint and "Choisir un fichier…". It takes drags that carry local files (the
// outline and symbol turn to the accent colour while one hovers) and hands the
// first dropped file to the import; what is done with it is the import's.

#include <QWidget>

class QLabel;
class QPushButton;

namespace vermix {

class PastInvoiceImportViewModel;

class ImportDropZone : public QWidget {
    Q_OBJECT

public:
    explicit ImportDropZone(PastInvoiceImportViewModel& import, QWidget* parent = nullptr);

    bool isTargeted() const { return m_targeted; }
    QPushButton* chooseButton() const { return m_choose; }
    QLabel* hintLabel() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);

    PastInvoiceImportViewModel& m_import;
    bool m_targeted = false;
    QLabel* m_symbol = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_choose = nullptr;
};

} // namespace vermix
