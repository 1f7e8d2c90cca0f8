/*
 * Lays out the invitation once, on a glass panel: a badge, a title, a wrapped explanation and a
 * button. Nothing is refreshed afterwards; the only action is the click, which calls connectBank()
 * on the view model. That model is held through a QPointer and tested at each click, so a click
 * after its destruction does nothing.
 */
#include "Views/Treasury/EmptyBankState.hpp"

#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

namespace {

using theme::TextStyle;

// The bank symbol on a tinted disc.
class BankBadge : public QWidget {
public:
    // The square size is what makes the ellipse drawn in rect() a circle.
    BankBadge() { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::accent(0.12));
        p.drawEllipse(rect());
    }
};

} // namespace

EmptyBankState::EmptyBankState(TreasuryViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 56, 24, 56);
    column->setSpacing(14);

    auto* badge = new BankBadge;
    // The symbol is a child of the badge, and Qt paints children after their parent, so it appears
    // on top of the disc.
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(theme::makeSymbolLabel(QStringLiteral("building.columns"), theme::accent(), 26), 0, Qt::AlignCenter);
    column->addWidget(badge, 0, Qt::AlignHCenter);

    column->addWidget(theme::makeLabel(QStringLiteral("Aucune banque connectée"), theme::font(TextStyle::Title3, QFont::Bold),
                                       theme::black(0.85)),
                      0, Qt::AlignHCenter);
    auto* text = theme::makeLabel(QStringLiteral("Connectez votre banque via Bridge pour suivre votre trésorerie en temps "
                                                 "réel et laisser l'IA classer vos opérations."),
                                  theme::font(TextStyle::Callout), theme::black(0.5));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    // This width and the one given to heightForWidth() must stay equal: a narrower label would
    // wrap onto more lines than the minimum height allows for.
    text->setFixedWidth(380);
    // The panel does not ask its content for a height at a width: give the wrapped lines theirs.
    text->setMinimumHeight(text->heightForWidth(380));
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    m_connect = new GlassPrimaryButton(QStringLiteral("Connecter ma banque"));
    m_connect->setIcon(icon(QStringLiteral("link"), Qt::white, 14));
    m_connect->setIconSize(QSize(14, 14));
    m_connect->setAccessibleName(QStringLiteral("Connecter ma banque"));
    // Inside a dialog, an auto-default button could be pressed by Return; this one answers to its
    // own activation only.
    m_connect->setAutoDefault(false);
    column->addWidget(m_connect, 0, Qt::AlignHCenter);
    // The frame hides this block while the connection is asked for (the view model is busy).
    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->connectBank();
    });
    outer->addWidget(glassPanel(content, 20, 0));
}

} // namespace vermix
