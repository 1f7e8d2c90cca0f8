#pragma once

// The sign-in screen's brand panel: logo, product name, tagline, the four
// feature rows and the version line.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace vermix {

class GlassField;
class GlassPanel;
class GlassPrimaryButton;
class LoginViewModel;

// Logo, product name, tagline, the four feature rows and the version line.
class BrandPanel : public QWidget {
    Q_OBJECT

public:
    struct Feature {
        QString icon; // symbol name
        QString title;
        QString subtitle;
    };

    static const std::vector<Feature>& defaultFeatures();
    static QString tagline();
    static QString versionLine(); // "Vermix Desktop " + the running version

    explicit BrandPanel(QWidget* parent = nullptr);

    const std::vector<Feature>& features() const { return m_features; }

private:
    std::vector<Feature> m_features;
};

} // namespace vermix
