// Registers the application installer's strings, dialogs and its own version
// resource (all Japanese).
#pragma once

namespace qx::wendari {
void RegisterWendariResources();
}
