#include "helplinks.h"

#include "base/program.h"
#include "makerserver.h"
#include "platform/desktop.h"

namespace vellicor::services {

void OpenHomePage(Program &program)
{
    program.services.desktop.openUrl(makerPage(QStringLiteral("/wallpaper/index.htm")));
}

void OpenManual(Program &program)
{
    program.services.desktop.openUrl(makerPage(QStringLiteral("/wallpaper/manual.htm")));
}

} // namespace vellicor::services
