#pragma once

// Toasts drawn where the user is looking: over the application's active window
// when it is a window of its own (a sheet, a dialog, the settings window), over
// the main window's content otherwise (the sign-in screen, the shell). The
// toasts keep one look and one timing wherever they are drawn: the presenter
// only chooses the host of the one toast overlay, and moves the cards there
// when another window comes in front or the host goes away. The toasts stay
// where they are while another application is in front, and a window that
// closes hands them to the window it covered.

#include <QObject>
#include <QPointer>

class QWidget;

namespace vermix {

class ToastOverlay;
class ToastService;

class ToastPresenter : public QObject {
    Q_OBJECT
public:
    // `home`: the main window's content, where toasts go when no other window
    // of the application is in front; the presenter is its child.
    ToastPresenter(ToastService& toasts, QWidget& home);
    ~ToastPresenter() override;

    // The overlay drawing the toasts now, and the widget it lies over.
    ToastOverlay* overlay() const;
    QWidget* host() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    QWidget* target() const;

    ToastService& m_toasts;
    QWidget& m_home;
    QPointer<ToastOverlay> m_overlay;
};

} // namespace vermix
