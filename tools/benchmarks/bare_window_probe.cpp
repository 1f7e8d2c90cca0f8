// Started by startup_bench: a bare Qt Widgets window started the way Vermix
// is, ending the process the moment its content is first painted.

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QMainWindow>

#include <unistd.h>

namespace {

// Watches the whole application: the screen itself may never be painted when
// its children cover it, so the first paint inside it counts.
class FirstPaint : public QObject {
public:
    QPointer<QWidget> target;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && target && widget && (widget == target || target->isAncestorOf(widget)))
            ::_exit(0);
        return false;
    }
};

} // namespace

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
