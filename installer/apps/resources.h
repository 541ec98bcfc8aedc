// Registers the application installer's strings (all Japanese).
#pragma once

namespace qx::wendari {
void RegisterWendariResources();
}
