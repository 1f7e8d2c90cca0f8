#pragma once

// The status rows of the module screens: the centred activity indicator shown
// while a read runs, and the red error line (warning symbol, wrapping text).

#include <QMargins>
#include <Qt>

class QLabel;
class QWidget;

namespace vermix {

class ActivityIndicator;

// A row holding a regular activity indicator centred between `margins`.
QWidget* makeActivityRow(const QMargins& margins, ActivityIndicator** indicator = nullptr);

// Keeps the room of `widget` while it is hidden (a spinner beside buttons):
// the buttons around it stay put when it shows, under a second click too.
void keepRoomWhenHidden(QWidget& widget);
// A form's error line, hidden until a refusal, keeps one line's room so the
// buttons below it do not move under the pointer when it shows.
void reserveErrorLine(QLabel& line);

struct ErrorBanner {
    QWidget* row = nullptr;
    QLabel* text = nullptr; // the message, set by the screen
};

// The red warning symbol (placed by `symbolAlignment`) before a wrapping red text.
ErrorBanner makeErrorBanner(Qt::Alignment symbolAlignment = {});

} // namespace vermix
