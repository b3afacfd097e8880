#include "loadednetwork.h"

#include "networkmodule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>

namespace vellicor::platform {

LoadedNetwork::LoadedNetwork(QStringList places, int timeoutMs)
    : m_places(std::move(places)), m_timeoutMs(timeoutMs)
{
}

// The module stays loaded: nothing of it is used after m_real is gone.
LoadedNetwork::~LoadedNetwork() = default;

QStringList LoadedNetwork::programPlaces()
{
    // Only beside the program itself: never the working folder, never a
    // path from the environment.
    const QString bin = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral(VELLICOR_NETWORK_MODULE_NAME);
    const QString installed = bin + QStringLiteral("/" VELLICOR_NETWORK_MODULE_FROM_BIN "/");
    return {bin + u'/' + name, QFileInfo(installed + name).absoluteFilePath()};
}

QString LoadedNetwork::load()
{
    QString why;
    bool whyOfAFile = false;
    for (const QString &place : std::as_const(m_places)) {
        QLibrary module(place);
        if (module.load()) {
            auto create =
                reinterpret_cast<VellicorCreateNetwork *>(module.resolve(CreateNetworkSymbol));
            if (create) {
                m_real.reset(create(m_timeoutMs));
                return {};
            }
        }
        // The reason from a file that is there beats "not found" elsewhere.
        const bool present = QFileInfo::exists(place);
        if (why.isEmpty() || (present && !whyOfAFile)) {
            why = module.errorString();
            whyOfAFile = present;
        }
        module.unload();
    }
    if (m_places.isEmpty())
        why = QStringLiteral("no place to look for it");
    return why;
}

void LoadedNetwork::get(const QUrl &url, std::function<void(const FetchResult &)> done)
{
    if (!m_real) {
        if (const QString why = load(); !why.isEmpty()) {
            FetchResult failed;
            failed.errorText =
                QStringLiteral("The network part of Vellicor could not be loaded: ") + why;
            QTimer::singleShot(0, &m_context, [failed, done = std::move(done)] { done(failed); });
            return;
        }
    }
    m_real->get(url, std::move(done));
}

} // namespace vellicor::platform
