#pragma once

// The toast overlay: the toast service's list drawn as a column of small glass
// cards at the top centre of its host (below the shown screen's title block
// where they would cover it), newest first, each with the symbol and
// colour of its kind, the message and a close button. The overlay is only as
// large as its cards (plus room for their shadows), so the rest of the window
// stays clickable; with no toast it is hidden. A card never outgrows its host:
// at most 420 px wide, and its message cut to the lines that fit.

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;

namespace vermix {

class ToastService;
enum class ToastType;

// A card's message, plain text: wrapped at word boundaries (anywhere inside a
// word longer than the line) on at most maximumLines() lines, the last one
// ending with "…" when the text goes on.
class ToastText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 6;

    explicit ToastText(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    int maximumLines() const { return m_maxLines; }
    void setMaximumLines(int lines);
    // The lines drawn at `width`.
    QStringList linesFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    int m_maxLines = kMaxLines;
    // The last lines laid out, for their width and line count.
    mutable int m_laidOutWidth = -1;
    mutable int m_laidOutMaxLines = 0;
    mutable QStringList m_lines;
};

// One toast card.
class ToastRow : public QWidget {
    Q_OBJECT
public:
    ToastRow(const QUuid& id, const QString& message, ToastType type, QWidget* parent = nullptr);

    const QUuid& toastId() const { return m_id; }
    QString message() const;
    ToastText* messageText() const { return m_message; }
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
    ToastText* m_message = nullptr;
    QToolButton* m_close = nullptr;
};

class ToastOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopPadding = 24;
    static constexpr int kSpacing = 8;
    static constexpr int kMaxCardWidth = 420;
    static constexpr int kAnimationMs = 350;

    // Lays itself over the top centre of `host`, follows its size and stays
    // above the host's other children.
    ToastOverlay(ToastService& toasts, QWidget* host);
    QWidget* host() const { return m_host; }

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
    int fitCard(ToastRow& row, int width) const;

    ToastService& m_toasts;
    QPointer<QWidget> m_host;
    std::vector<QPointer<ToastRow>> m_rows;
    QTimer m_shrink; // once the cards have slid into place
};

} // namespace vermix
