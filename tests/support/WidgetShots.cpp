/*
 * Brings a widget to a settled state by running Qt's event queue, then reads its pixels, either
 * for a PNG or to compare two states. shoot() chains renderWidget() and saveShot(), while the
 * pointer check grabs the button itself. All of it needs a live QApplication.
 */
#include "support/WidgetShots.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace vermix::testing {

QString screenshotDir()
{
#ifdef VERMIX_SCREENSHOT_DIR
    // The macro must expand to a string literal, since QStringLiteral works at compile time.
    const QString dir = QStringLiteral(VERMIX_SCREENSHOT_DIR);
#else
    const QString dir = QDir::temp().filePath(QStringLiteral("vermix-screenshots"));
#endif
    // An existing folder counts as success; one that cannot be made shows up when saveShot()
    // returns an empty text.
    QDir().mkpath(dir);
    return dir;
}

QImage renderWidget(QWidget& widget, const QSize& size)
{
    widget.resize(size);
    if (widget.layout())
        widget.layout()->activate();
    if (!widget.isVisible())
        widget.show();
    // Layouts, polish and deferred geometry all travel as posted events.
    for (int i = 0; i < 3; ++i) {
        // Handling one event can post others, hence several rounds.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QString saveShot(const QImage& image, const QString& name)
{
    const QString path = QDir(screenshotDir()).filePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

QString shoot(QWidget& widget, const QSize& size, const QString& name)
{
    return saveShot(renderWidget(widget, size), name);
}

::testing::AssertionResult keepsItsLookUnderThePointer(QAbstractButton& button)
{
    QWidget* top = button.window();
    // The handle exists only once the window has been created, so the button must already be
    // shown.
    QWindow* window = top->windowHandle();
    // The simulated moves take window coordinates, not the button's own.
    const QPoint centre = button.mapTo(top, button.rect().center());
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    // This corner must lie outside the button, or the wait below runs its full five seconds and
    // fails.
    QTest::mouseMove(window, QPoint(1, 1));
    if (!QTest::qWaitFor([&] { return !button.underMouse(); }, 5000))
        return ::testing::AssertionFailure() << "the pointer stays on the button";
    settle();
    const QImage away = button.grab().toImage();
    QTest::mouseMove(window, centre);
    if (!QTest::qWaitFor([&] { return button.underMouse(); }, 5000))
        return ::testing::AssertionFailure() << "the pointer does not come onto the button";
    settle();
    const QImage under = button.grab().toImage();
    // Pixels are compared by qGray() brightness with no tolerance: a single pixel going from 255
    // to 254 is enough to fail.
    int changed = 0;
    for (int y = 0; y < under.height(); ++y)
        for (int x = 0; x < under.width(); ++x)
            changed += qGray(under.pixel(x, y)) != qGray(away.pixel(x, y));
    if (changed > 0)
        return ::testing::AssertionFailure() << button.accessibleName().toStdString() << ": " << changed << " of "
                                             << under.width() * under.height() << " pixels change under the pointer";
    return ::testing::AssertionSuccess();
}

} // namespace vermix::testing
