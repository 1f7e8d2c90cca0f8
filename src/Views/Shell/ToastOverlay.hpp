#pragma once

// The toast overlay: the toast service's list drawn as a column of small glass
// cards at the top centre of the shell (below the shown screen's title block
// where they would cover it), newest first, each with the symbol and
// colour of its kind, the message and a close button. The overlay is only as
// large as its cards (plus room for their shadows), so the rest of the window
// stays clickable; with no toast it is hidden.

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;

namespace vermix {

class ToastService;
enum class ToastType;

// One toast card.
class ToastRow : public QWidget {
    Q_OBJECT
public:
    ToastRow(const QUuid& id, const QString& message, ToastType type, QWidget* parent = nullptr);

    const QUuid& toastId() const { return m_id; }
    QString message() const;
    QToolButton* closeButton() const { return m_close; }

    // The symbol and its colour for each kind.
    static QString symbolFor(ToastType type);
    static QColor colourFor(ToastType type);

signals:
    void closeRequested(const QUuid& id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUuid m_id;
    QLabel* m_message = nullptr;
    QToolButton* m_close = nullptr;
};

class ToastOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopPadding = 24;
    static constexpr int kSpacing = 8;
    static constexpr int kMaxCardWidth = 420;
    static constexpr int kAnimationMs = 350;

    // Lays itself over the top centre of `host` and follows its size.
    ToastOverlay(ToastService& toasts, QWidget* host);

    // The cards, top to bottom.
    std::vector<ToastRow*> rows() const;
    // Whether cards are sliding to their places (the overlay then shrinks back to them).
    bool isMoving() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void place(bool animate);
    int topFor(int left, int width) const;
    int cardWidth() const;

    ToastService& m_toasts;
    QPointer<QWidget> m_host;
    std::vector<QPointer<ToastRow>> m_rows;
    QTimer m_shrink; // once the cards have slid into place
};

} // namespace vermix
