#pragma once

// Sheets drawn inside the window: a layer over the screen that dims it
// (black at 35 %, faded in over 0.16 s), swallows clicks, and shows one sheet
// centred on a white rounded card, scrolling when it is taller than the window.
// A click on the dimmed part does nothing: a sheet closes only through its own
// actions. Tab stays inside the sheet.

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVariantAnimation;

namespace vermix {

class InWindowSheetHost : public QWidget {
    Q_OBJECT

public:
    // Covers `parent` and follows its size; hidden until a sheet is presented.
    explicit InWindowSheetHost(QWidget* parent);

    // Shows `sheet` (the host takes it), replacing and deleting the one shown.
    void present(QWidget* sheet);
    // Removes and deletes the sheet; the layer fades out.
    void dismiss();
    QWidget* sheet() const { return m_sheet; }
    qreal dimming() const { return m_dim; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    void animateTo(qreal dim);

    QPointer<QWidget> m_sheet;
    QScrollArea* m_frame = nullptr; // holds the sheet
    qreal m_dim = 0;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace vermix
