/*
 * Both parsing and the help text start from the same option list built by describe().
 * parseCommandLine turns the arguments into one action plus the next and show flags, and usageText
 * prints that list's help under a fixed usage line. Qt's own options are listed too but hidden, so
 * they parse without error and stay on the command line for the application object.
 */
#include "commandline.h"

#include <QCommandLineParser>

namespace vellicor {

namespace {

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Changes the desktop wallpaper on a timer."));
    // With this mode a single-dash word such as -display is read as one long option, not as the
    // letters d, i, s and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")},
                      QStringLiteral("Shows this help and exits.")});
    parser.addOption({{QStringLiteral("v"), QStringLiteral("version")},
                      QStringLiteral("Shows the version and exits.")});
    parser.addOption({QStringLiteral("next"),
                      QStringLiteral("Changes the wallpaper to the next picture now. Starts "
                                     "Vellicor when it is not running.")});
    parser.addOption({QStringLiteral("show"),
                      QStringLiteral("Brings the main window forward. Starts Vellicor when it is "
                                     "not running.")});
    // Qt's own options, which the application object takes later: known
    // here, so that they are no error, and left out of the help.
    const auto addQtOption = [&parser](const char *name, bool takesValue) {
        QCommandLineOption option(QString::fromLatin1(name));
        // Giving an option a value name makes it take the next argument, so "-style fusion" uses
        // up "fusion" instead of leaving it as a positional argument, which would be an error.
        if (takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    };
    for (const char *name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "geometry", "qwindowtitle", "title", "qwindowicon", "icon", "session", "style",
          "stylesheet", "display", "name", "visual", "qmljsdebugger"})
        addQtOption(name, true);
    for (const char *name : {"reverse", "testability", "widgetcount", "nograb", "dograb"})
        addQtOption(name, false);
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    CommandLine line;
    // An unknown option or a missing value ends here with Qt's own message, before any flag is
    // read.
    if (!parser.parse(arguments)) {
        line.action = CommandLine::Action::Error;
        line.error = parser.errorText();
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.action = CommandLine::Action::Error;
        line.error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return line;
    }
    // When both are given, --help wins over --version. Next and show are still read for every
    // action except Error, so "--help --next" gives Help with next set.
    if (parser.isSet(QStringLiteral("help")))
        line.action = CommandLine::Action::Help;
    else if (parser.isSet(QStringLiteral("version")))
        line.action = CommandLine::Action::Version;
    line.next = parser.isSet(QStringLiteral("next"));
    line.show = parser.isSet(QStringLiteral("show"));
    return line;
}

QString usageText()
{
    QCommandLineParser parser;
    describe(parser);
    // The first line names the program as it is called from a terminal.
    QString text = parser.helpText();
    // Only the first line of Qt's help is replaced; everything from its first line break on is
    // kept.
    const qsizetype end = text.indexOf(u'\n');
    return QStringLiteral("Usage: vellicor [options]") + text.mid(end);
}

} // namespace vellicor
