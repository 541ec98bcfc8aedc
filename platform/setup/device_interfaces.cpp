// The device interfaces the machine offers. No device of this machine
// registers an interface yet, so an interface set starts empty.
#include "platform/setup/devinfo_set.h"

void qx::setup::AddDeviceInterfaces(DeviceInfoSet&, const GUID*, const char*, DWORD) {}
