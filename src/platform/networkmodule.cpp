#include "networkmodule.h"

#include "qtnetwork.h"

#include <QtGlobal>
#include <type_traits>

extern "C" Q_DECL_EXPORT vellicor::platform::Network *vellicor_create_network(int timeoutMs)
{
    return new vellicor::platform::QtNetwork(timeoutMs);
}

// The program's own declaration and the definition above stay one.
static_assert(std::is_same_v<decltype(vellicor_create_network), VellicorCreateNetwork>);
