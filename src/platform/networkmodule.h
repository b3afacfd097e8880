#pragma once

// The one entry point of libvellicor-network.so, the module that holds the
// program's QtNetwork code: the program opens it only when it fetches a page,
// so a start loads none of QtNetwork's libraries. Module and program are built
// together from this tree by the same compiler, so the C++ interface crosses
// the boundary as it is.

namespace vellicor::platform {
class Network;
} // namespace vellicor::platform

extern "C" {
// A new QtNetwork with the given time-out, owned by the caller; it lives and
// answers on the calling (window) thread.
using VellicorCreateNetwork = vellicor::platform::Network *(int timeoutMs);
}

namespace vellicor::platform {
inline constexpr char CreateNetworkSymbol[] = "vellicor_create_network";
} // namespace vellicor::platform
