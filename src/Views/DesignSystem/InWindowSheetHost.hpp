#pragma once

// Sheets drawn inside the window: a layer over the screen that dims it
// (black at 35 %, faded over 0.16 s), swallows clicks, and shows one sheet
// centred on a white rounded card. The card comes in and leaves by growing
// from, or shrinking to, 97 % of its size about its centre while it fades,
// over the same 0.16 s, when a sheet opens, closes or gives way to another;
// a sheet shown again under the same name takes its place at once. Meanwhile
// the sheet itself is in place and has the keyboard, in its first field,
// with Return as every sheet's (SheetKeys): the motion only draws.
// A click on the dimmed part does nothing, nor one on a card that is still
// coming in (its controls are not yet where they are drawn): a sheet takes
// clicks once it has come in. It closes through its own actions, or Échap,
// which asks the owner to close it. The keyboard stays in the sheet: a click
// on the dimming leaves it where it was, Tab and Maj+Tab go round the sheet's
// own controls, and nothing behind the dimming can take it; when the last
// sheet goes, the control that opened the first one gets the keyboard back.
// A sheet is centred when it opens and keeps its top when
// it grows or shrinks; its body (a SheetBody) scrolls when the window is too
// short for it, and the whole card only when that is not enough.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVariantAnimation;
class QWindow;

namespace vermix {

class InWindowSheetHost : public QWidget {
    Q_OBJECT

public:
    // Covers `parent` and follows its size; hidden until a sheet is presented.
    explicit InWindowSheetHost(QWidget* parent);

    // Shows `sheet`, named `id` (the host takes it), replacing and deleting the
    // one shown: with the card's motion when the name differs, at once when not.
    void present(QWidget* sheet, const QString& id);
    // Removes and deletes the sheet at once; its card leaves with the motion,
    // the layer fades out and the opener takes the keyboard back.
    void dismiss();
    QWidget* sheet() const { return m_sheet; }
    qreal dimming() const { return m_dim; }
    bool isFading() const;

    // The card of the sheet shown, as drawn: its scale about its centre and
    // its opacity, 1 and 1 once it has come in.
    qreal cardScale() const;
    qreal cardOpacity() const { return m_presence; }
    // A card is coming in or leaving.
    bool isMoving() const;
    bool hasLeavingCard() const { return !m_leaving.image.isNull(); }

signals:
    // Échap was pressed in the sheet: its owner closes it as its cancel action would.
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Placement { centre, keepTop };
    // A card drawn from a picture while it moves.
    struct MovingCard {
        QPixmap image; // the card with its shadow, kShadowRoom around it
        QRect card;    // where the card stands at rest
        qreal presence = 0;
    };

    void place(Placement placement);
    void animateTo(qreal dim);
    void comeIn();
    void leave();
    void hideWhenStill();
    QPixmap cardImage() const;
    // Watches the presses of the window, which come there first.
    void watchWindow();
    void stayOnTop();
    bool pressesDimming(const QEvent& event) const;
    void keepKeyboardIn(QWidget* old, QWidget* now);

    QPointer<QWidget> m_sheet;
    QString m_id;
    QPointer<QWidget> m_opener;
    QPointer<QWindow> m_window;
    QScrollArea* m_frame = nullptr; // holds the sheet
    qreal m_dim = 0;
    QVariantAnimation* m_fade = nullptr;
    // The sheet's card: 0 away, 1 in; below 1 it is drawn from m_enteringImage.
    qreal m_presence = 1;
    QPixmap m_enteringImage;
    QVariantAnimation* m_entering = nullptr;
    MovingCard m_leaving;
    QVariantAnimation* m_leavingMotion = nullptr;
};

} // namespace vermix
