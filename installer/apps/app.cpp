#include "installer/apps/app.h"

CDenvikApp::CDenvikApp() = default;

CDenvikApp* WendariApp() { return static_cast<CDenvikApp*>(AfxGetApp()); }
