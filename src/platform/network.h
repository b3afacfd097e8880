#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

namespace vellicor::platform {

struct FetchResult {
    bool ok = false;
    QByteArray body;   // at most 64 KiB
    QString errorText; // the transfer layer's description when not ok
};

// One HTTP GET at a time, answered later on the window thread.
class Network {
public:
    virtual ~Network() = default;
    virtual void get(const QUrl &url, std::function<void(const FetchResult &)> done) = 0;
};

} // namespace vellicor::platform
