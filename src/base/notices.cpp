#include "notices.h"

#include "platform/dialogs.h"
#include "platform/tray.h"
#include "program.h"

namespace vellicor {

namespace {

void deliver(Program &program, const QString &text)
{
    if (program.services.tray.isShown()) {
        program.services.tray.notify(QStringLiteral("Vellicor"), text);
    } else {
        qWarning("Vellicor: %s", qUtf8Printable(text));
        program.services.dialogs.notice(text, QStringLiteral("Vellicor"));
    }
}

} // namespace

void TellOnce(Program &program, const QString &key, const QString &text)
{
    if (program.toldOnce.contains(key))
        return;
    program.toldOnce.insert(key);
    // During start-up the tray icon is not there yet: what goes wrong then
    // waits for it.
    if (!program.state.TrayIcon.added)
        program.heldNotes.append(text);
    else
        deliver(program, text);
}

void TellOnceGathered(Program &program, const QList<std::pair<QString, QString>> &keyedTexts,
                      const std::function<QString(qsizetype count, const QString &firstKey)> &many)
{
    QString firstKey;
    QString first;
    qsizetype fresh = 0;
    for (const auto &[key, text] : keyedTexts) {
        if (program.toldOnce.contains(key))
            continue;
        program.toldOnce.insert(key);
        if (fresh++ == 0) {
            firstKey = key;
            first = text;
        }
    }
    if (fresh == 0)
        return;
    // Told under a key of its own, so that it is held back as TellOnce's are.
    const QString text = fresh == 1 ? first : many(fresh, firstKey);
    TellOnce(program, QStringLiteral("gathered:") + text, text);
}

void DeliverHeldNotes(Program &program)
{
    for (const QString &text : std::exchange(program.heldNotes, {}))
        deliver(program, text);
}

void ForgetTold(Program &program, const QString &key) { program.toldOnce.remove(key); }

} // namespace vellicor
