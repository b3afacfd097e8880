#pragma once

#include "network.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace vellicor::platform {

// The program's Network: QtNetwork from libvellicor-network.so, opened at the
// first get(), so that a start loads none of QtNetwork's libraries. The
// module is taken from fixed places only; when none of them holds one that
// loads, every get() answers, later and on the window thread, with a failure
// that tells why.
class LoadedNetwork final : public Network {
public:
    // places: the module's paths, tried in order. timeoutMs: as QtNetwork's.
    explicit LoadedNetwork(QStringList places, int timeoutMs = 10000);
    ~LoadedNetwork() override;

    // Where the running program's module is: beside the executable in the
    // build tree, and in the installed library folder relative to its bin.
    static QStringList programPlaces();

    void get(const QUrl &url, std::function<void(const FetchResult &)> done) override;

private:
    QString load(); // empty when loaded, else why not

    QStringList m_places;
    int m_timeoutMs;
    std::unique_ptr<Network> m_real;
    QObject m_context; // failure answers pending die with this object
};

} // namespace vellicor::platform
