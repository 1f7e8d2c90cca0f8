#pragma once

// A scrolling area (a screen's page, a sheet's body) that brings into view the
// field an act gives the keyboard (a form that opens on its first field, a
// field at fault), and the control Tab reaches, once the layouts have placed
// it, by the least scroll (focus::bringIntoView): with the button that saves
// it when both fit, nothing when it is already shown. It keeps them there
// while the page settles around them (a block that comes into the form, a
// window resized), until the user scrolls or the keyboard moves on.
//
// The field is the one that keeps the keyboard: Qt scrolls to each control it
// passes on the way (a button that hides hands it to the next one in the
// chain, a keeper gives it back), and the page would stop where the keyboard
// went through. Nor does a button or a place the keyboard is parked on move
// the page, nor a click, nor a window coming back to the front.

#include <QPointer>
#include <QScrollArea>

namespace vermix {

class FocusScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit FocusScrollArea(QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget& control);
    void keepFollowing();

    QPointer<QWidget> m_followed;
    int m_followedAt = 0; // where the page stood once it showed the control
};

} // namespace vermix
