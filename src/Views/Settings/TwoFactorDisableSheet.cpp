/*
 * Puts up the password prompt as a view over SecurityViewModel. Typed text and button clicks go
 * straight to the view model, and its changed signal comes back through CoalescedRefresh to
 * refresh(), which copies the password, the error and the busy state into the widgets. Nothing
 * here hides the dialog: cancelling only clears the prompt flag in the view model, and closing is
 * left to the code that watches that flag.
 */
#include "Views/Settings/TwoFactorDisableSheet.hpp"

#include "ViewModels/Settings/SecurityViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

// The view model is kept by reference and must outlive the sheet. The refresh callback uses the
// child widgets, which are null until the body below has created them.
TwoFactorDisableSheet::TwoFactorDisableSheet(SecurityViewModel& vm, QWidget* parent)
    : QDialog(parent)
    , m_vm(vm)
    , m_coalesced(std::make_unique<CoalescedRefresh>(this, [this] { refresh(); }))
{
    sheetframe::dress(*this, QStringLiteral("Désactiver la double authentification"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // The dialog takes its layout's size hint and cannot be resized by hand; with the 380 body and
    // two margins of 24 it is 428 wide.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* body = new QWidget;
    body->setFixedWidth(380);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(theme::makeLabel(QStringLiteral("Désactiver la double authentification"),
                                       theme::font(TextStyle::Title3, QFont::Bold), theme::black(0.9)));
    auto* explanation = theme::makeLabel(QStringLiteral("Confirmez votre mot de passe pour désactiver la 2FA sur ce compte."),
                                         theme::font(TextStyle::Caption), theme::black(0.5));
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    m_password = makePlainLineEdit(QStringLiteral("Mot de passe"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(QStringLiteral("Mot de passe"));
    column->addWidget(glassFieldStyle(m_password, false));
    m_error = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::named(NamedColor::Red));
    m_error->setWordWrap(true);
    reserveErrorLine(*m_error);
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.5));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_disable = new QPushButton(QStringLiteral("Désactiver"));
    m_disable->setAccessibleName(QStringLiteral("Désactiver la double authentification"));
    m_disable->setCursor(Qt::PointingHandCursor);
    m_disable->setMinimumWidth(90);
    m_disable->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #ff3b30; border: none; border-radius: 10px;"
                                            " padding: 10px 16px; font-weight: 600; }"
                                            "QPushButton:focus { outline: none; border: 2px solid rgba(0,0,0,60); }"));
    // The spinner is a child of the button but in no layout, so refresh() has to place it.
    m_spinner = new ActivityIndicator(ActivityIndicator::Size::Small, m_disable);
    m_spinner->setColor(Qt::white);
    m_spinner->hide();
    buttons->addWidget(m_disable);
    column->addLayout(buttons);
    outer->addWidget(body);

    // textEdited fires for typing only, not for setText(), so a refresh that rewrites the field
    // does not echo back into the view model.
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& text) { m_vm.setDisablePassword(text); });
    connect(m_disable, &QPushButton::clicked, this, [this] { m_vm.disableTwoFactor(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_vm.setShowDisablePrompt(false); });
    connect(&vm, &SecurityViewModel::changed, this, [this] { m_coalesced->schedule(); });
    refresh();
}

// Defined here because the header only forward-declares CoalescedRefresh, and unique_ptr needs the
// complete type to delete it.
TwoFactorDisableSheet::~TwoFactorDisableSheet() = default;

// QDialog calls this for Escape and for the window's close button. The base version is not called,
// so the dialog stays up until it is hidden from outside.
void TwoFactorDisableSheet::reject()
{
    m_vm.setShowDisablePrompt(false);
}

void TwoFactorDisableSheet::refresh()
{
    // Written only when different: setText() moves the cursor to the end, which would disturb
    // someone editing in the middle of the password.
    if (m_password->text() != m_vm.disablePassword())
        m_password->setText(m_vm.disablePassword());
    m_error->setVisible(m_vm.disableError().has_value());
    m_error->setText(QStringLiteral("⚠ ") + m_vm.disableError().value_or(QString()));
    const bool busy = m_vm.isDisabling();
    if (busy)
        focus::leaveButton(*m_disable);
    m_disable->setText(busy ? QString() : QStringLiteral("Désactiver"));
    m_spinner->setVisible(busy);
    if (busy) {
        const QSize s = m_spinner->sizeHint();
        // Centres the spinner in the button's current size: a 16-pixel spinner in a 90-pixel
        // button starts at (90 - 16) / 2 = 37.
        m_spinner->setGeometry((m_disable->width() - s.width()) / 2, (m_disable->height() - s.height()) / 2, s.width(),
                               s.height());
    }
}

} // namespace vermix
