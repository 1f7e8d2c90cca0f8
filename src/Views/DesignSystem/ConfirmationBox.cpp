#include "Views/DesignSystem/ConfirmationBox.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace vermix {

namespace {

// The width a record's name takes at most in the question: one line.
constexpr int kNameRoom = 320;

} // namespace

QMessageBox* openConfirmation(QWidget* parent, const ConfirmationText& text, std::function<void()> onConfirm,
                              QPushButton** confirmButton)
{
    auto* box = new QMessageBox(parent ? parent->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(text.title);
    box->setText(text.before + sentenceText(text.name, kNameRoom) + text.after);
    box->setInformativeText(text.detail);
    QPushButton* confirm = box->addButton(text.confirm, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    confirm->setAccessibleName(text.confirm);
    cancel->setAccessibleName(cancel->text());
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [confirm, onConfirm = std::move(onConfirm)](QAbstractButton* clicked) {
        if (clicked == confirm && onConfirm)
            onConfirm();
    });
    // Whichever the answer, the keyboard goes back to what had it (a list's
    // row, the button that asked), also where no window manager hands it back.
    QObject::connect(box, &QDialog::finished, box, [opener = QPointer<QWidget>(QApplication::focusWidget())] {
        if (opener && opener->isVisible() && opener->isEnabled()) {
            opener->activateWindow();
            opener->setFocus(Qt::OtherFocusReason);
        }
    });
    if (confirmButton)
        *confirmButton = confirm;
    box->open();
    return box;
}

} // namespace vermix
