#pragma once

#include "network.h"

#include <QObject>

class QNetworkAccessManager;

namespace vellicor::platform {

// HTTP GET with a 10 s time-out and a 64 KiB cap on the answer.
class QtNetwork final : public QObject, public Network {
    Q_OBJECT
public:
    explicit QtNetwork(QObject *parent = nullptr);
    void get(const QUrl &url, std::function<void(const FetchResult &)> done) override;

private:
    QNetworkAccessManager *m_manager;
};

} // namespace vellicor::platform
