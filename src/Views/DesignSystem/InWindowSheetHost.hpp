#pragma once

// Sheets drawn inside the window: a layer over the screen that dims it
// (black at 35 %, faded in over 0.16 s), swallows clicks, and shows one sheet
// centred on a white rounded card, scrolling when it is taller than the window.
// A click on the dimmed part does nothing: a sheet closes through its own
// actions, or Échap, which asks the owner to close it. Tab stays inside the
// sheet; when the last sheet goes, the control that opened the first one gets
// the keyboard back. A sheet is centred when it opens and keeps its top when
// it grows or shrinks.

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
    // Removes and deletes the sheet; the layer fades out and the opener takes the keyboard back.
    void dismiss();
    QWidget* sheet() const { return m_sheet; }
    qreal dimming() const { return m_dim; }
    bool isFading() const;

signals:
    // Échap was pressed in the sheet: its owner closes it as its cancel action would.
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Placement { centre, keepTop };
    void place(Placement placement);
    void animateTo(qreal dim);

    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_opener;
    QScrollArea* m_frame = nullptr; // holds the sheet
    qreal m_dim = 0;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace vermix
