/*
 * Edits the name of a view to save and passes each action to the view model, which holds the name
 * and the open state. "Annuler" does not close the dialog itself: it lowers the view model's flag,
 * and the refresh of ReportingView then closes it. That same refresh calls refresh() here while
 * the prompt is open.
 */
#include "Views/Reporting/SaveViewPrompt.hpp"

#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Fields.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

SaveViewPrompt::SaveViewPrompt(ReportingViewModel& vm, QWidget* parent)
    : QDialog(parent)
    , m_vm(&vm)
{
    const sheetframe::Column parts = sheetframe::titledColumn(*this, QStringLiteral("Sauvegarder cette vue"));
    QVBoxLayout* column = parts.body;
    m_description = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
    // The wrapped text is given 420 - 56 = 364 pixels, and its height follows from that width.
    m_description->setWordWrap(true);
    // The sheet is 420 wide: its column sizes the dialog, its margins are 28 on each side.
    m_description->setFixedWidth(420 - 2 * 28);
    column->addWidget(m_description);
    m_name = makePlainLineEdit(QStringLiteral("Nom de la vue"));
    m_name->setAccessibleName(QStringLiteral("Nom de la vue"));
    column->addWidget(glassFieldStyle(m_name, false));
    auto* buttons = new QHBoxLayout;
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.5));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_save = new GlassPrimaryButton(QStringLiteral("Enregistrer"));
    buttons->addWidget(m_save);
    parts.footer->addLayout(buttons);

    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_vm)
            m_vm->setNewViewName(text);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setShowSaveViewPrompt(false);
    });
    // The name is not checked here; the dialog stays open until the view model lowers its flag.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->saveCurrentView();
    });
    // Escape or the window's close button stand for "Annuler".
    connect(this, &QDialog::finished, this, [this] {
        if (m_vm)
            m_vm->setShowSaveViewPrompt(false);
    });
    refresh();
}

void SaveViewPrompt::refresh()
{
    if (!m_vm)
        return;
    m_description->setText(QStringLiteral("Enregistre le rapport actuel (") + reportKindTitle(m_vm->selectedReport())
                           + QStringLiteral(") avec ses filtres (exercice, comparaison, compte) pour le retrouver plus tard."));
    // Rewriting an equal text would send the caret to the end while the user types.
    if (m_name->text() != m_vm->newViewName())
        m_name->setText(m_vm->newViewName());
    if (m_vm->isWriting(ReportingViewModel::kSaveView))
        focus::leaveButton(*m_save);
    // The description names the selected report, so its wrapped height can change with the title.
    adjustSize();
}

} // namespace vermix
