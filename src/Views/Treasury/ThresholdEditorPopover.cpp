/*
 * A small popup for setting or removing the low-balance threshold of the selected account. The
 * constructor builds the form from the text it is given and from the account's current state.
 * Saving lets the view model read the typed text first, then either shows its error and stays open
 * or passes the value on and closes. Removing uses the same setter with no value. The background
 * is painted by hand because the window itself is translucent.
 */
#include "Views/Treasury/ThresholdEditorPopover.hpp"

#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

// As a Qt::Popup the frame is a window of its own that closes on a click outside it.
ThresholdEditorPopover::ThresholdEditorPopover(TreasuryViewModel& vm, const QString& thresholdText, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_vm(&vm)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(260);
    setAccessibleName(QStringLiteral("Seuil d'alerte"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(theme::makeLabel(QStringLiteral("Seuil d'alerte"), theme::font(TextStyle::Headline), theme::black(0.9)));
    auto* explanation = theme::makeLabel(QStringLiteral("Une alerte s'affichera si le solde de ce compte passe sous ce montant."),
                                         theme::font(TextStyle::Caption), theme::black(0.5));
    explanation->setWordWrap(true);
    explanation->setFixedWidth(220);
    // Reserves the full height of the wrapped text at 220 pixels, which is the 260 of the window
    // less the two margins of 20.
    explanation->setMinimumHeight(explanation->heightForWidth(220));
    column->addWidget(explanation);
    m_field = makePlainLineEdit(QStringLiteral("Ex : 1000"));
    m_field->setAccessibleName(QStringLiteral("Seuil d'alerte en euros"));
    m_field->setText(thresholdText);
    auto* field = glassFieldStyle(m_field, false);
    field->setFixedWidth(220);
    column->addWidget(field);
    m_error = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::named(NamedColor::Red));
    m_error->setWordWrap(true);
    m_error->setFixedWidth(220);
    m_error->hide();
    column->addWidget(m_error);

    auto* row = new QHBoxLayout;
    const auto& account = vm.selectedAccount();
    // Checked once, at construction: the remove button exists only if the account had a threshold
    // when the popup opened.
    if (account && account->lowBalanceThreshold) {
        m_remove = plainButton(QStringLiteral("Supprimer"), theme::font(TextStyle::Body), theme::named(NamedColor::Red));
        m_remove->setAccessibleName(QStringLiteral("Supprimer le seuil"));
        row->addWidget(m_remove);
        connect(m_remove, &QPushButton::clicked, this, &ThresholdEditorPopover::remove);
    }
    row->addStretch(1);
    m_save = new GlassPrimaryButton(QStringLiteral("Enregistrer"));
    m_save->setAccessibleName(QStringLiteral("Enregistrer le seuil"));
    m_save->setAutoDefault(false);
    row->addWidget(m_save);
    column->addLayout(row);

    connect(m_save, &QPushButton::clicked, this, &ThresholdEditorPopover::save);
    // The error goes away at the first edit by the user; setText from code does not emit this
    // signal.
    connect(m_field, &QLineEdit::textEdited, m_error, &QWidget::hide);
}

void ThresholdEditorPopover::save()
{
    if (!m_vm)
        return;
    const auto entry = m_vm->readThreshold(m_field->text());
    if (entry.error) {
        // Nothing is sent and nothing is removed: the text stays to be corrected.
        m_error->setText(*entry.error);
        m_error->show();
        // The error line was hidden when the popup was sized, so the window has to be resized to
        // make room for it.
        adjustSize();
        m_field->setFocus();
        return;
    }
    // The popup closes straight after this call and does not wait for or show any outcome.
    m_vm->setThreshold(entry.value);
    close();
}

// Closes even when the view model is gone, whereas save then returns and leaves the popup open.
void ThresholdEditorPopover::remove()
{
    if (m_vm)
        m_vm->setThreshold(std::nullopt);
    close();
}

void ThresholdEditorPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole border
    // inside: at a width of 260 the path runs from 0.5 to 259.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The fill comes before the outline, otherwise it would cover the inner half of the border.
    painter.fillPath(continuousRoundedRect(box, 12), QColor(252, 252, 253));
    painter.setPen(QPen(theme::black(0.12), 1));
    painter.drawPath(continuousRoundedRect(box, 12));
}

} // namespace vermix
