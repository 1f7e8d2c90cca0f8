// Started by startup_bench: a bare Qt Widgets window started the way Vermix
// is, ending the process the moment its content is first painted.

#include "FirstPaint.hpp"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QMainWindow>

#include <unistd.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vermix"));
    window.setMinimumSize(1024, 700);
    auto* content = new QWidget(&window);
    window.setCentralWidget(content);
    FirstPaint watcher;
    watcher.target = content;
    app.installEventFilter(&watcher);
    window.resize(1280, 820);
    window.show();
    // A window that never paints fails the run instead of hanging it.
    QTimer::singleShot(30000, [] { ::_exit(3); });
    return app.exec();
}
