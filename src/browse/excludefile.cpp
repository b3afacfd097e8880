#include "excludefile.h"

#include "base/program.h"
#include "platform/dialogs.h"
#include "state/settingsfile.h"
#include "state/textfile.h"

#include <QFileInfo>

namespace vellicor::browse {

using platform::Buttons;
using platform::Icon;

void ExcludeFile(Program &program, const QString &name)
{
    const QString path =
        settings::dataFile(program.state.DataFolder, QString::fromLatin1(settings::Exclude));
    const auto refused = [&](const QString &why) {
        program.services.dialogs.message(
            why + QStringLiteral("\r\r%1 has not been excluded; the list is as it was.").arg(name),
            Icon::Exclamation, Buttons::Ok, QStringLiteral("EXCLUDE"));
    };
    // The list is replaced whole, from what it held and the new name, so a
    // failure leaves it exactly as it was. Its other lines keep their bytes:
    // a name in another encoding still names the file it named.
    QList<QByteArray> lines;
    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink()) {
        const auto held = textfile::readRawLines(path, textfile::ExcludeListMaxBytes);
        if (!held)
            return refused(QStringLiteral("The exclude list %1 could not be read.").arg(path));
        for (const textfile::RawLine &line : *held)
            lines.append(line.bytes);
    }
    lines.append(name.toUtf8());
    QList<QByteArray> rewritten;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->isEmpty() && (rewritten.isEmpty() || rewritten.last() != *it))
            rewritten.append(*it);
    }
    int error = 0;
    if (!textfile::writeRawLines(path, rewritten, &error)) {
        return refused(QStringLiteral("The exclude list %1 could not be written: %2.")
                           .arg(path, textfile::failureText(error)));
    }
    program.services.dialogs.message(
        name + QStringLiteral(" has been added to the exclude file and will not be part of the "
                              "background wallpaper"),
        Icon::Exclamation, Buttons::Ok, QStringLiteral("EXCLUDE"));
}

} // namespace vellicor::browse
