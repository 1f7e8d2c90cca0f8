#pragma once

// Renders widgets under the offscreen platform for UI tests: lays the widget out at a given size,
// shows it, lets pending events run, grabs it and saves a PNG in the screenshot folder.

#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

class QAbstractButton;
class QWidget;

namespace vermix::testing {

// Folder where screenshots are written (VERMIX_SCREENSHOT_DIR), created when missing.
QString screenshotDir();

// Shows `widget` at `size` (a top-level window when it has no parent), processes pending events
// and returns its rendering at device pixel ratio 1.
QImage renderWidget(QWidget& widget, const QSize& size);

// Renders `widget` as renderWidget() does and writes "<name>.png" in the screenshot folder.
// Returns the file's path, or an empty text when the file could not be written.
QString shoot(QWidget& widget, const QSize& size, const QString& name);

// Writes an image already rendered; returns the path as shoot() does.
QString saveShot(const QImage& image, const QString& name);

// Whether the symbol button `button`, shown in an active window, looks under
// the pointer as it does away from it: no panel, frame or square behind its symbol.
::testing::AssertionResult keepsItsLookUnderThePointer(QAbstractButton& button);

} // namespace vermix::testing
