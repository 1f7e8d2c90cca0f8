#pragma once

// Home screens shown as the shell shows them: on the backdrop, inside the
// large glass detail panel, so that their screenshots look like the product.

#include "Views/DesignSystem.hpp"

#include <QApplication>
#include <QHBoxLayout>

#include <memory>

namespace vermix::testing {

inline void useAppAppearance()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        theme::installAppearance(*app);
}

struct ShellFrame {
    std::unique_ptr<GlassBackground> root;
    GlassPanel* panel = nullptr;

    explicit ShellFrame(QWidget* screen)
    {
        useAppAppearance();
        root = std::make_unique<GlassBackground>(0.6);
        root->setClock([] { return 7.0; }); // one fixed frame of the backdrop
        auto* row = new QHBoxLayout(root.get());
        row->setContentsMargins(16, 16, 16, 16);
        panel = glassPanel(screen, 24, 0.0);
        row->addWidget(panel);
    }
};

} // namespace vermix::testing
