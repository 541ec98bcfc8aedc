// Resource ids of the application installer.
#pragma once

inline constexpr int IDS_APP_DESCRIPTION = 1342;            // install description of model 9
inline constexpr int IDS_APP_DESCRIPTION_UNINSTALL = 1343;  // its uninstall description
