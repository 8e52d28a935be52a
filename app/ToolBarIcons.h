// The program's pictures, drawn in code: toolbar images, the window icon and
// the About box logo.
#pragma once

#include <QIcon>
#include <QPixmap>

// The toolbar image of a command; a null icon for a command without one.
QIcon MakeCommandIcon(int nId);
QIcon MakeAppIcon();
// 150 by 32 pixels on a transparent background.
QPixmap MakeAboutLogo();
