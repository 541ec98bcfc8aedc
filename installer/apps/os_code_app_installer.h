// The application installer's OS code, in the installers' scheme
// (installer/common/os_code_installers.h) but from the version numbers and the
// product type that the plain version query reports, so it ends at 12.
#pragma once

namespace qx::wendari {

// -1, 3 or 5 to 12. Windows 9x and NT 4 (major version 4 on platform 1 or
// 2) set *refused and answer -1.
int DetectOsCode(bool* refused);
// The same from given numbers (`workstation`: the product type is
// VER_NT_WORKSTATION).
int OsCodeOf(unsigned major, unsigned minor, bool workstation, unsigned platform, bool* refused);

// The systems the deployment acts on: OS codes 5 to 12.
inline bool IsDeploymentOs(int osCode) { return osCode >= 5 && osCode <= 12; }

}  // namespace qx::wendari
