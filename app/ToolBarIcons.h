// The program's pictures: toolbar images drawn in code, the window icon and
// the About box logo.
#pragma once

#include <QIcon>
#include <QPixmap>

// The toolbar image of a command; a null icon for a command without one.
QIcon MakeCommandIcon(int nId);
// The application icon, as the desktop's icon theme has it.
QIcon MakeAppIcon();
// The sizes the application icon is drawn in, in pixels.
inline constexpr int APP_ICON_SIZES_PX[] = {16, 32, 48, 64, 128, 256};
// 150 by 32 pixels on a transparent background, the application icon at its left.
QPixmap MakeAboutLogo();
