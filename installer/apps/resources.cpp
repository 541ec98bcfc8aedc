#include "installer/apps/resources.h"

#include <string>
#include <utility>
#include <vector>

#include "installer/apps/resource.h"
#include "platform/ui/uitest.h"

namespace qx::wendari {

void RegisterWendariResources() {
    std::vector<std::pair<UINT, std::u16string>> strings = {
        {IDS_APP_DESCRIPTION, u".\\PLAXEN\\64DRV.INI"},
        {IDS_APP_DESCRIPTION_UNINSTALL, u".\\PLAXEN\\64DRV_1.INI"},
    };
    qx::ui::RegisterStrings(nullptr, std::move(strings));
}

}  // namespace qx::wendari
