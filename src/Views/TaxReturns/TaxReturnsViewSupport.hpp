#pragma once

// Small drawing pieces shared by the tax-returns screens: colours, the plain
// text button, the capsule pill, the disclosure toggle
// and the button whose title gives way to a progress indicator.

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/SegmentedPicker.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <vector>

namespace vermix::taxui {

using theme::NamedColor;
using theme::TextStyle;

inline QColor green(qreal o = 1.0) { return theme::named(NamedColor::Green, o); }
inline QColor red(qreal o = 1.0) { return theme::named(NamedColor::Red, o); }
inline QColor orange(qreal o = 1.0) { return theme::named(NamedColor::Orange, o); }
inline QColor blue(qreal o = 1.0) { return theme::named(NamedColor::Blue, o); }

// A label showing outside text verbatim.
inline QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour)
{
    QLabel* label = theme::makeLabel(text, font, colour);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A flat, borderless button with a bold caption title and an optional symbol.
QPushButton* plainButton(const QString& text, const QColor& colour, const QString& symbol = {});


// Text and optional symbol on a capsule filled with a tint.
class Pill : public QWidget {
    Q_OBJECT

public:
    explicit Pill(QWidget* parent = nullptr);
    void set(const QString& text, const QString& symbol, const QColor& colour, const QColor& fill);
    QString text() const { return m_text; }
    QString symbol() const { return m_symbol; }
    QColor colour() const { return m_colour; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_symbol;
    QColor m_colour;
    QColor m_fill;
};

// A rounded rectangle of one colour behind its content; the colour can change.
class TintBox : public QWidget {
    Q_OBJECT

public:
    TintBox(const QColor& fill, qreal radius, QWidget* parent = nullptr);
    void setFill(const QColor& fill);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
};

// A button whose title is replaced by a small progress indicator in a frame
// of a given width while busy; it stays enabled, but gives the keyboard back
// to the field the user worked in.
class BusyButton : public QPushButton {
    Q_OBJECT

public:
    BusyButton(const QString& text, const QColor& colour, const QString& symbol, int busyWidth, bool primary = false,
               QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QIcon m_icon;
    int m_busyWidth;
    bool m_primary;
    bool m_busy = false;
    ActivityIndicator* m_spinner = nullptr;
};

// A disclosure toggle: chevron and title; checked means unfolded.
QToolButton* disclosureButton(const QString& title, const QFont& font);

} // namespace vermix::taxui

namespace vermix {
using taxui::BusyButton;
using taxui::Pill;
using taxui::TintBox;
} // namespace vermix
