#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vermix"));
    QApplication::setApplicationVersion(QStringLiteral(VERMIX_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vermix"));
    window.setMinimumSize(1024, 700);
    window.show();
    return app.exec();
}
