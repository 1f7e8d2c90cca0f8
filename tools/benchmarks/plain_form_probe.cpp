// Started by startup_bench: the anchor of Vermix's start-up, a plain Qt Widgets sign-in form with
// the same fields (headings, e-mail, password, "Rester connecté", the button) in a main window
// with the same menu, started the way Vermix is, ending the process the moment the form is first
// painted.

#include "FirstPaint.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vermix"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vermix"));
    window.setMinimumSize(1024, 700);
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("Vermix"));
    menu->addAction(QStringLiteral("À propos de Vermix"));
    menu->addAction(QStringLiteral("Rechercher des mises à jour…"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quitter Vermix"));

    auto* form = new QWidget(&window);
    auto* column = new QVBoxLayout(form);
    column->addStretch(1);
    column->addWidget(new QLabel(QStringLiteral("Connexion"), form));
    column->addWidget(new QLabel(QStringLiteral("Accédez à votre espace Vermix"), form));
    auto* fields = new QFormLayout;
    auto* email = new QLineEdit(form);
    email->setPlaceholderText(QStringLiteral("vous@entreprise.fr"));
    fields->addRow(QStringLiteral("Adresse e-mail"), email);
    auto* password = new QLineEdit(form);
    password->setEchoMode(QLineEdit::Password);
    fields->addRow(QStringLiteral("Mot de passe"), password);
    column->addLayout(fields);
    column->addWidget(new QCheckBox(QStringLiteral("Rester connecté"), form));
    column->addWidget(new QPushButton(QStringLiteral("Se connecter"), form));
    column->addStretch(1);
    window.setCentralWidget(form);
    email->setFocus();

    FirstPaint watcher;
    watcher.target = form;
    app.installEventFilter(&watcher);
    window.resize(1280, 820);
    window.show();
    // A window that never paints fails the run instead of hanging it.
    QTimer::singleShot(30000, [] { ::_exit(3); });
    return app.exec();
}
