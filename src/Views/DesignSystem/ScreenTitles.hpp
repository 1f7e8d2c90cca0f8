#pragma once

// The title block at the top of a module screen: the bold rounded title over
// its grey subheadline, stacked 2 px apart.

#include <QString>

class QLabel;
class QVBoxLayout;

namespace vermix {

struct ScreenTitles {
    QVBoxLayout* layout = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr; // empty until the screen sets it, unless given
};

ScreenTitles makeScreenTitles(const QString& title, int pixelSize, const QString& subtitle = {});

// Marks a label as part of a screen's title block: the toasts keep clear of it.
void markScreenTitle(QLabel* label);
inline constexpr const char* kScreenTitleName = "screenTitle";

} // namespace vermix
