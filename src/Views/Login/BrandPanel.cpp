/*
 * Builds the fixed brand column of the sign-in screen. The constructor does all the work: it
 * copies the default features into the panel, stacks the identity block, one row per feature and
 * the version line, and leaves the rest to the layouts. No text is updated afterwards. The tile
 * beside each feature is a small private widget that paints its own background and symbol.
 */
#include "Views/Login/BrandPanel.hpp"

#include "Services/UpdateService.hpp"
#include "Views/DesignSystem/AppLogo.hpp"

#include "ViewModels/LoginViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Login/LoginSupport.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix {

using namespace loginui;

namespace {


// The 38-point tile of a feature row with its symbol in the accent colour.
class FeatureTile : public QWidget {
public:
    FeatureTile(QString symbol, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
    {
        setFixedSize(38, 38);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The drawing is handed to the cache as a function; it must use the painter p it receives,
        // not the one opened on the widget above.
        m_cache.paint(*this, painter, 0, [this](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(theme::white(0.6));
            p.drawPath(continuousRoundedRect(QRectF(rect()), 10));
            constexpr int side = 17; // the default symbol size next to headline text
            const QPixmap pixmap = symbolPixmap(m_symbol, theme::accent(), side, devicePixelRatioF());
            // Centres the symbol with whole-number division: (38 - 17) / 2 gives 10, so 10 points
            // stay free on the left and top and 11 on the right and bottom.
            p.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2), pixmap);
        });
    }

private:
    QString m_symbol;
    PaintCache m_cache;
};


} // namespace

const std::vector<BrandPanel::Feature>& BrandPanel::defaultFeatures()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each panel takes its own copy, and the order here is the order of the rows.
    static const std::vector<Feature> features {
        {QStringLiteral("banknote.fill"), QStringLiteral("Trésorerie"),
         QStringLiteral("Suivez vos comptes et flux en temps réel")},
        {QStringLiteral("book.closed.fill"), QStringLiteral("Comptabilité"),
         QStringLiteral("Écritures, exercices et rapprochements")},
        {QStringLiteral("cart.fill"), QStringLiteral("Achats & Facturation"), QStringLiteral("De la commande au paiement")},
        {QStringLiteral("person.3.fill"), QStringLiteral("Équipe"), QStringLiteral("Gérez les accès de votre entreprise")},
    };
    return features;
}

QString BrandPanel::tagline()
{
    // The two line breaks are fixed, so the tagline takes at least three lines; the wrapping label
    // may break it further in a narrow panel.
    return QStringLiteral("La gestion d'entreprise tout-en-un :\ntrésorerie, comptabilité, achats et équipe\n"
                          "réunis dans une seule app.");
}

QString BrandPanel::versionLine()
{
    return QStringLiteral("Vermix Desktop ") + UpdateService::currentVersion();
}

BrandPanel::BrandPanel(QWidget* parent)
    : QWidget(parent)
    , m_features(defaultFeatures())
{
    // At the full 560 points the side margins of 56 leave 448 for the content. A feature row
    // spends 38 on its tile and 14 on the gap, which leaves 396 for its texts.
    setMaximumWidth(560);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(56, 56, 56, 56);
    layout->setSpacing(36);
    // This stretch and the equal one after the feature list share the spare height, so the
    // identity block and features sit in the middle while the version line stays at the bottom.
    layout->addStretch(1);

    QVBoxLayout* identityLayout = nullptr;
    // vstack() returns the container and hands back its layout through the pointer, which is why
    // identityLayout starts null and is used only after this call.
    QWidget* identity = vstack(this, 14, &identityLayout);
    auto* logo = new AppLogo(identity);
    logo->setFixedSize(64, 64);
    identityLayout->addWidget(logo);
    identityLayout->addWidget(
        theme::makeLabel(QStringLiteral("Vermix"), theme::systemFont(40, QFont::Bold, true), theme::black(0.85), identity));
    identityLayout->addWidget(wrappingLabel(tagline(), theme::font(TextStyle::Title3), theme::black(0.6), identity));
    layout->addWidget(identity);

    QVBoxLayout* featureLayout = nullptr;
    QWidget* featureList = vstack(this, 20, &featureLayout);
    for (const Feature& feature : m_features) {
        auto* row = new QWidget(featureList);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(14);
        rowLayout->addWidget(new FeatureTile(feature.icon, row), 0, Qt::AlignTop);
        QVBoxLayout* textLayout = nullptr;
        QWidget* texts = vstack(row, 2, &textLayout);
        textLayout->addWidget(theme::makeLabel(feature.title, theme::font(TextStyle::Headline), theme::black(0.85), texts));
        textLayout->addWidget(
            wrappingLabel(feature.subtitle, theme::font(TextStyle::Subheadline), theme::black(0.55), texts));
        // The texts take all the width the tile leaves. Both are aligned to the top, so the tile
        // stays beside the title when a long subtitle wraps.
        rowLayout->addWidget(texts, 1, Qt::AlignTop);
        featureLayout->addWidget(row);
    }
    layout->addWidget(featureList);
    layout->addStretch(1);
    layout->addWidget(theme::makeLabel(versionLine(), theme::font(TextStyle::Caption), theme::black(0.4), this));
}

// =============================================================================================
// Window adjustment
// =============================================================================================

} // namespace vermix
