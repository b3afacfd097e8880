#include "qtnetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace vellicor::platform {

namespace {
constexpr int TimeoutMs = 10000;
constexpr qint64 MaxAnswer = 64 * 1024;
} // namespace

QtNetwork::QtNetwork(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
}

void QtNetwork::get(const QUrl &url, std::function<void(const FetchResult &)> done)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply *reply = m_manager->get(request);
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        body->append(reply->read(MaxAnswer + 1 - body->size()));
        if (body->size() > MaxAnswer)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, body, done = std::move(done)] {
        reply->deleteLater();
        FetchResult result;
        if (body->size() > MaxAnswer) {
            result.errorText = QStringLiteral("The answer is too large");
        } else if (reply->error() != QNetworkReply::NoError) {
            result.errorText = reply->errorString();
        } else {
            body->append(reply->read(MaxAnswer + 1 - body->size()));
            result.ok = body->size() <= MaxAnswer;
            if (result.ok)
                result.body = *body;
            else
                result.errorText = QStringLiteral("The answer is too large");
        }
        done(result);
    });
}

} // namespace vellicor::platform
