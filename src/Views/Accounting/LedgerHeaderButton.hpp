#pragma once

// The header of a ledger card drawn as one flat button (the whole padded row is
// clickable), and the eased opening and closing of a card's body.

#include <QAbstractButton>

#include <functional>

class QPainter;

namespace vermix {

// A header drawn as one flat button (the whole padded row is clickable).
class LedgerHeaderButton : public QAbstractButton {
    Q_OBJECT

public:
    using Painter = std::function<void(QPainter&, const QRect&)>;

    LedgerHeaderButton(int height, Painter painter, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_height;
    Painter m_painter;
};

// Opens or closes a card's body with a 0.2 s ease-out change of its height.
void revealCardBody(QWidget* body, bool open, bool animated);
// Whether revealCardBody() is animating `body`.
bool isCardBodyRevealing(const QWidget* body);

} // namespace vermix
