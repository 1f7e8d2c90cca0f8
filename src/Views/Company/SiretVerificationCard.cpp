/*
 * Shows the result of checking a company's number against the official register and offers to
 * reuse what was found. The constructor builds the widgets once, and refresh() then copies the
 * view model's state into them: check running, error, answer. The two buttons only call the view
 * model, and the card does not redraw itself after a click, so its owner has to call refresh()
 * when that state changes. The read-only accessors report what refresh() last put on the widgets.
 */
#include "Views/Company/SiretVerificationCard.hpp"

#include "ViewModels/Company/CompanyViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

// Builds each row whatever the current state is, because refresh() decides by visibility alone
// which of them are seen. The view model is held by reference, so it must outlive the card.
SiretVerificationCard::SiretVerificationCard(CompanyViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    const QColor titleColour = theme::black(0.6);
    titleRow->addWidget(theme::makeSymbolLabel(QStringLiteral("checkmark.seal"), titleColour, 12));
    titleRow->addWidget(theme::makeLabel(QStringLiteral("Vérification officielle (Sirene/INSEE)"),
                                         theme::font(TextStyle::Caption, QFont::Bold), titleColour));
    titleRow->addStretch(1);
    m_progress = new ActivityIndicator(ActivityIndicator::Size::Small);
    // The indicator sits in a box of fixed width, and refresh() shows or hides this box through
    // parentWidget() rather than the indicator itself.
    auto* progressBox = new QWidget;
    progressBox->setFixedWidth(80);
    auto* progressLayout = new QHBoxLayout(progressBox);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_progress->setParent(progressBox);
    titleRow->addWidget(progressBox);
    m_check = plainButton(QStringLiteral("Vérifier"), theme::font(TextStyle::Caption, QFont::Bold), theme::accent());
    m_check->setAccessibleName(QStringLiteral("Vérifier le SIRET ou le SIREN dans la base officielle"));
    // The returned value is dropped on purpose: the outcome is read later from the view model's
    // error and result in refresh().
    connect(m_check, &QPushButton::clicked, this, [this] { (void)m_vm.verifySiret(); });
    titleRow->addWidget(m_check);
    column->addLayout(titleRow);

    m_errorRow = new QWidget;
    auto* errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(6);
    const QColor orange = theme::named(NamedColor::Orange);
    errorLayout->addWidget(theme::makeSymbolLabel(QStringLiteral("exclamationmark.triangle"), orange, 12), 0, Qt::AlignTop);
    m_error = theme::makeLabel(QString(), theme::font(TextStyle::Caption), orange);
    m_error->setWordWrap(true);
    errorLayout->addWidget(m_error, 1);
    column->addWidget(m_errorRow);

    m_result = new QWidget;
    auto* result = new QVBoxLayout(m_result);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    m_stateIcon = new QLabel;
    m_stateIcon->setFixedSize(14, 14);
    nameRow->addWidget(m_stateIcon);
    m_name = theme::makeLabel(QString(), theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.85));
    nameRow->addWidget(m_name, 1);
    result->addLayout(nameRow);
    m_address = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.55));
    m_address->setWordWrap(true);
    result->addWidget(m_address);
    m_ceased = theme::makeLabel(QStringLiteral("Établissement signalé comme cessé dans la base officielle."),
                                theme::font(TextStyle::Caption2), orange);
    result->addWidget(m_ceased);
    result->addSpacing(4);
    m_use = plainButton(QStringLiteral("Utiliser ces informations"), theme::font(TextStyle::Caption, QFont::Bold), theme::accent());
    connect(m_use, &QPushButton::clicked, this, [this] { m_vm.applyVerifiedSiretInfo(); });
    result->addWidget(m_use, 0, Qt::AlignLeft);
    column->addWidget(m_result);
    // Comes last because refresh() writes to nearly all the widgets created above.
    refresh();
}

void SiretVerificationCard::refresh()
{
    // The button and the progress box swap places: exactly one of them is shown, depending on
    // whether a check runs.
    const bool running = m_vm.isVerifyingSiret();
    m_progress->parentWidget()->setVisible(running);
    m_check->setText(running ? QString() : QStringLiteral("Vérifier"));
    m_check->setVisible(!running);

    const auto& error = m_vm.siretVerificationError();
    m_errorRow->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));

    const auto& found = m_vm.siretVerificationResult();
    // An answer can exist and still say that nothing was found, so both conditions are needed
    // before the result block appears.
    const bool shown = found && found->found;
    m_result->setVisible(shown);
    // Returning here leaves the texts of the previous answer in the hidden labels. resultName()
    // reads its label without looking at visibility, so pair it with showsResult().
    if (!shown)
        return;
    const bool ceased = found->isActive == false;
    m_stateIcon->setPixmap(symbolPixmap(ceased ? QStringLiteral("exclamationmark.circle.fill") : QStringLiteral("checkmark.circle.fill"),
                                        theme::named(ceased ? NamedColor::Orange : NamedColor::Green), 14, devicePixelRatioF()));
    m_name->setText(found->companyName ? qstr(*found->companyName) : QStringLiteral("—"));
    m_address->setVisible(found->address.has_value());
    // Joins the parts as "address, postal code city", for example "1 rue Haute, 75001 Paris". An
    // absent postal code or city counts as empty text, while an absent address hides the whole
    // line.
    if (found->address)
        m_address->setText(sentenceText(qstr(*found->address) + QStringLiteral(", ") + qstr(found->postalCode.value_or(""))
                                            + QLatin1Char(' ') + qstr(found->city.value_or("")),
                                        1200));
    m_ceased->setVisible(ceased);
}

// isHidden() reflects the widget's own flag, whereas isVisible() would also be false while the
// window is not on screen. The accessors therefore work before the card is shown.
bool SiretVerificationCard::showsResult() const { return !m_result->isHidden(); }
QString SiretVerificationCard::errorText() const { return m_errorRow->isHidden() ? QString() : m_error->text(); }
QString SiretVerificationCard::resultName() const { return m_name->text(); }
QString SiretVerificationCard::resultAddress() const { return m_address->isHidden() ? QString() : m_address->text(); }
bool SiretVerificationCard::showsCeasedWarning() const { return !m_ceased->isHidden(); }

// Draws the faint rounded panel behind the child widgets, which Qt paints afterwards on top.
void SiretVerificationCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::black(0.02));
    painter.drawPath(continuousRoundedRect(QRectF(rect()), 12));
}

} // namespace vermix
