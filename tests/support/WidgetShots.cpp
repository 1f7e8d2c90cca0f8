#include "support/WidgetShots.hpp"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

namespace vermix::testing {

QString screenshotDir()
{
#ifdef VERMIX_SCREENSHOT_DIR
    const QString dir = QStringLiteral(VERMIX_SCREENSHOT_DIR);
#else
    const QString dir = QDir::temp().filePath(QStringLiteral("vermix-screenshots"));
#endif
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

} // namespace vermix::testing
