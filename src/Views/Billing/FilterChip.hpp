#pragma once

// One chip of the business-line bar: a capsule button that filters the
// customer list when clicked and, when given a drop handler, moves a customer
// row dropped on it. It accepts only this application's customer drags
// (CustomerDragData); anything else dragged over it is refused.

#include <QAbstractButton>

#include <cstdint>
#include <functional>

namespace vermix {

class FilterChip : public QAbstractButton {
    Q_OBJECT

public:
    using DropHandler = std::function<void(std::int64_t customerId)>;

    explicit FilterChip(const QString& label, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // None: the chip refuses drops.
    void setDropHandler(DropHandler handler);
    // True while a customer drag hovers over the chip.
    bool isDropTargeted() const { return m_dropTargeted; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setDropTargeted(bool targeted);

    bool m_selected = false;
    bool m_dropTargeted = false;
    DropHandler m_onDrop;
};

} // namespace vermix
