#pragma once

// The glass look shared by every screen, one header per component: colours and
// type, the animated backdrop, drop shadows, frosted panels, buttons, fields,
// the activity indicator, the pill tab bar, symbols, the logo, the card grid and
// the file panels. These pieces only draw or ask the user; none of them holds
// application data or calls a service.
//
// Lengths are logical pixels (one design point = one logical pixel). Drop shadows reach outside
// the widget that casts them, so they are painted by a transparent sibling widget kept just
// below it (GlassShadow); nothing uses QGraphicsEffect, which would re-render on every frame.

#include "Views/DesignSystem/ActivityIndicator.hpp"
#include "Views/DesignSystem/AdaptiveGrid.hpp"
#include "Views/DesignSystem/AppLogo.hpp"
#include "Views/DesignSystem/Backdrop.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Fields.hpp"
#include "Views/DesignSystem/FilePanels.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/PillTabBar.hpp"
#include "Views/DesignSystem/SegmentedPicker.hpp"
#include "Views/DesignSystem/Shadow.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/DesignSystem/WindowFit.hpp"
