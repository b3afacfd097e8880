#include "helplinks.h"

#include "base/opening.h"
#include "base/program.h"
#include "makerserver.h"
#include "platform/desktop.h"

namespace vellicor::services {

void OpenHomePage(Program &program)
{
    OpenUrl(program, makerPage(QStringLiteral("/wallpaper/index.htm")));
}

void OpenManual(Program &program)
{
    OpenUrl(program, makerPage(QStringLiteral("/wallpaper/manual.htm")));
}

} // namespace vellicor::services
