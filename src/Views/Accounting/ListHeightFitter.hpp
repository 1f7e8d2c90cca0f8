#pragma once

// Keeps a list view of the accounting screen as tall as its rows, but no
// taller than the visible area of the screen's scrolling area, less what
// `reserve` says must stay in sight with it: longer content scrolls inside
// the list, so neither the list nor the glass panels around it grow with the
// number of rows.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class QAbstractItemView;

namespace vermix {

class ListHeightFitter : public QObject {
    Q_OBJECT

public:
    ListHeightFitter(QAbstractItemView& view, std::function<std::int64_t()> contentHeight, std::function<int()> reserve);

    // Sets the list's height from its rows and the room on screen.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView& m_view;
    std::function<std::int64_t()> m_contentHeight;
    std::function<int()> m_reserve;
    QPointer<QWidget> m_screenViewport;
};

} // namespace vermix
