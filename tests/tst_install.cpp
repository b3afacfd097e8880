// Vellicor installed as a desktop program: the tree `cmake --install` lays
// down, the desktop's own validators on the menu entry and the AppStream
// metadata, the manual page against the program's --help, and the Debian
// package CPack makes from the same rules, checked with dpkg-deb and lintian.

#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The reverse-domain id shared by the desktop entry, the AppStream file and every icon's name; the
// tests check installed names and keys against it.
const QString AppId = QStringLiteral("net.vellicor.Vellicor");

// The outcome of one child process as run() fills it; out and err are kept apart so callers can
// parse stdout alone, such as a version or a control field.
struct Run {
    bool ok = false; // started, ended normally, status 0
    QString out;
    QString err;
};

// Runs program with arguments and collects its output. If it cannot start or outlives timeoutMs
// (300000 ms, five minutes, by default), the Run holds only an error text in err and ok stays
// false, so callers can print it through failure().
Run run(const QString &program, const QStringList &arguments, int timeoutMs = 300000)
{
    QProcess p;
    p.start(program, arguments);
    Run r;
    // waitForStarted fails first when the program cannot be found, so waitForFinished is reached
    // only for a child that started.
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        r.err = program + QStringLiteral(" did not run: ") + p.errorString();
        // A child still running at the timeout is killed and waited for before the Run is
        // returned.
        p.kill();
        p.waitForFinished();
        return r;
    }
    // Output is read only after the child has ended, so both streams are complete; they are
    // decoded with the local 8-bit codec.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    // A crash or a nonzero status both count as failure, but the output is still kept for the
    // message.
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

// Builds an assertion message: the description, then the run's stdout and stderr, e.g. "cmake
// --install failed:\n" followed by cmake's own output.
QString failure(const QString &what, const Run &r)
{
    return what + QStringLiteral(":\n") + r.out + r.err;
}

// Every file under root, as a sorted list of paths relative to it.
QStringList filesUnder(const QString &root)
{
    QStringList files;
    // Hidden and System are included so dotfiles and special files also show up in the list; only
    // files are listed, not folders, recursing through every subfolder.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // Sorting lets QCOMPARE match this list with expectedFiles() whatever order the iterator walks
    // in.
    files.sort();
    return files;
}

// The PNG sizes; expectedFiles() and iconsMatchTheirFolders() both loop over this array, so a size
// added here must also be installed.
const int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The network module's place under the prefix: moduleDir is the build's
// VELLICOR_NETWORK_MODULE_DIR.
QString networkModule(const QString &moduleDir)
{
    // The result is used as a path relative to the prefix (expectedFiles(), installed()) and under
    // ./usr/ inside the package, so the directory from the cache must be relative for these to
    // match.
    return moduleDir + QStringLiteral("/libvellicor-network.so");
}

// What an install puts under its prefix, nothing more.
QStringList expectedFiles(const QString &moduleDir)
{
    // Paths relative to the prefix; the .deb's contents are compared with the same list once
    // "./usr/" is stripped, so one list covers both the install tree and the package.
    QStringList files = {
        QStringLiteral("bin/vellicor"),
        networkModule(moduleDir),
        QStringLiteral("share/applications/%1.desktop").arg(AppId),
        QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId),
        QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(AppId),
        QStringLiteral("share/man/man1/vellicor.1.gz"),
        QStringLiteral("share/doc/vellicor/copyright"),
        QStringLiteral("share/doc/vellicor/changelog.gz"),
    };
    // One PNG per size: size 48 gives share/icons/hicolor/48x48/apps/net.vellicor.Vellicor.png,
    // because both %1 take the size.
    for (int size : IconSizes)
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId);
    files.sort();
    return files;
}

// Gives an empty string when the file cannot be opened, so a missing file fails the caller's own
// checks on its text.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The "Key=value" lines of the main group of a desktop entry.
QMap<QString, QString> desktopEntryKeys(const QString &path)
{
    QMap<QString, QString> keys;
    // Lines before any header or in other groups are ignored; each header line switches collection
    // on or off.
    bool inMain = false;
    for (const QString &line : readText(path).split(u'\n')) {
        // Only the first '=' separates: "Exec=a --x=1" gives key "Exec" and value "a --x=1"; a
        // repeated key keeps its last value, since insert overwrites.
        if (line.startsWith(u'['))
            inMain = line == QLatin1String("[Desktop Entry]");
        else if (inMain && line.contains(u'='))
            keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return keys;
}

// Decompresses to stdout with the gzip tool; an empty string if gzip is missing or fails, which
// makes the manual-page checks fail at their first test.
QString gunzip(const QString &path)
{
    const Run r = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    return r.ok ? r.out : QString();
}

// The build this test belongs to, and what its CMake cache says of it.
struct Build {
    // The build folder, taken as the parent of the test binary's folder.
    QString folder;
    // The source tree, used to find the screenshots in docs/.
    QString source;
    QString cmake;
    QString cpack;
    // A path relative to the install prefix, as networkModule() requires.
    QString networkModuleDir;
};

Build thisBuild()
{
    Build b;
    // Expects the test binary one level below the build root, e.g. build/tests/tst_install gives
    // build; cleanPath folds the "/.." away.
    b.folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    // Cache lines read "NAME:TYPE=value"; matching the "NAME:" prefix and taking everything after
    // the first '=' keeps a value holding '=' whole. A missing cache leaves every field empty,
    // which initTestCase rejects.
    for (const QString &line : readText(b.folder + QStringLiteral("/CMakeCache.txt")).split(u'\n')) {
        const QString value = line.section(u'=', 1);
        if (line.startsWith(QLatin1String("CMAKE_HOME_DIRECTORY:")))
            b.source = value;
        else if (line.startsWith(QLatin1String("CMAKE_COMMAND:")))
            b.cmake = value;
        else if (line.startsWith(QLatin1String("CMAKE_CPACK_COMMAND:")))
            b.cpack = value;
        else if (line.startsWith(QLatin1String("VELLICOR_NETWORK_MODULE_DIR:")))
            b.networkModuleDir = value;
    }
    return b;
}

bool haveTool(const QString &name)
{
    // findExecutable searches PATH; an empty result means the tool is absent.
    return !QStandardPaths::findExecutable(name).isEmpty();
}

} // namespace

// Installs once in initTestCase into a temporary prefix, and each test inspects that tree;
// debianPackage also builds, installs and purges a package in a folder of its own.
class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // <temp>/usr, so the layout mirrors a system install under /usr.
    QString m_prefix;
    Build m_build;
    QString m_version; // as the installed program tells it

    // Absolute path of a file in the installed tree.
    QString installed(const QString &relative) const { return m_prefix + u'/' + relative; }

private slots:
    void initTestCase()
    {
        // The temporary folder and everything installed into it are removed when the test object
        // is destroyed.
        QVERIFY(m_root.isValid());
        m_build = thisBuild();
        QVERIFY2(!m_build.source.isEmpty() && !m_build.cmake.isEmpty() && !m_build.cpack.isEmpty() &&
                     !m_build.networkModuleDir.isEmpty(),
                 "no CMake cache above the test's folder");
        m_prefix = m_root.filePath(QStringLiteral("usr"));
        // cmake --install only copies what the build has already made, so the build must be
        // complete before this test runs.
        const Run r = run(m_build.cmake, {QStringLiteral("--install"), m_build.folder,
                                          QStringLiteral("--prefix"), m_prefix});
        QVERIFY2(r.ok, qPrintable(failure(QStringLiteral("cmake --install failed"), r)));

        const Run version = run(installed(QStringLiteral("bin/vellicor")), {QStringLiteral("--version")});
        QVERIFY2(version.ok, qPrintable(failure(QStringLiteral("vellicor --version"), version)));
        // The last space-separated word of the output, e.g. "... 2.0.1" gives "2.0.1"; the regex
        // then demands three dotted numbers, and the metainfo, the manual page and the package are
        // all compared against this value.
        m_version = version.out.trimmed().section(u' ', -1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(m_version).hasMatch(),
                 qPrintable(version.out));
    }

    void installsExactlyTheDesktopFiles()
    {
        // Exact equality: any file installed beyond the list, or missing from it, fails here.
        QCOMPARE(filesUnder(m_prefix), expectedFiles(m_build.networkModuleDir));
        QVERIFY(QFileInfo(installed(QStringLiteral("bin/vellicor"))).isExecutable());
    }

    // QtNetwork comes with the network module, opened when the program checks
    // for an update, never with the program itself.
    void networkModuleLoadsFromItsPlace()
    {
        // Loads the installed copy, so the module's place under the prefix is the one exercised.
        QLibrary module(installed(networkModule(m_build.networkModuleDir)));
        QVERIFY2(module.load(), qPrintable(module.errorString()));
        // resolve looks the symbol up by its plain name, so the entry point must be exported
        // unmangled.
        QVERIFY(module.resolve("vellicor_create_network"));
        const QLatin1String qtNetwork("libQt6Network");
        // ldd lists the shared libraries the binary resolves; the program must not pull in
        // QtNetwork, while the module must.
        const Run program = run(QStringLiteral("ldd"), {installed(QStringLiteral("bin/vellicor"))});
        QVERIFY2(program.ok, qPrintable(failure(QStringLiteral("ldd"), program)));
        QVERIFY2(!program.out.contains(qtNetwork), qPrintable(program.out));
        const Run modules = run(QStringLiteral("ldd"), {module.fileName()});
        QVERIFY2(modules.out.contains(qtNetwork), qPrintable(modules.out));
    }

    // Each PNG sits in the folder of its own size, and the SVG is one.
    void iconsMatchTheirFolders()
    {
        for (int size : IconSizes) {
            const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId));
            // A missing or unreadable file gives an empty format and fails the first comparison.
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("png"));
            QCOMPARE(reader.size(), QSize(size, size));
        }
        const QString svg = readText(installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(AppId)));
        QVERIFY(svg.contains(QLatin1String("<svg")));
        // Checked as text, so the viewBox must be written exactly this way, with double quotes.
        QVERIFY(svg.contains(QLatin1String("viewBox=\"0 0 128 128\"")));
    }

    void desktopEntryIsValidAndNamesWhatIsInstalled()
    {
        // Skips rather than fails on systems without the validator.
        if (!haveTool(QStringLiteral("desktop-file-validate")))
            QSKIP("desktop-file-validate is missing (package desktop-file-utils)");
        const QString entry = installed(QStringLiteral("share/applications/%1.desktop").arg(AppId));
        const Run r = run(QStringLiteral("desktop-file-validate"), {entry});
        // Debian 12's validator knows the Desktop Entry format up to 1.4;
        // SingleMainWindow came with 1.5 and is the one key it cannot know.
        QStringList complaints = (r.out + r.err).split(u'\n', Qt::SkipEmptyParts);
        const Run version = run(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${Version}"),
                                                               QStringLiteral("desktop-file-utils")});
        // Only when desktop-file-utils' installed version starts with "0.26" is the complaint
        // filtered; if dpkg-query is missing or fails, the filter stays off.
        const bool knowsOnlyOneFour = version.ok && version.out.startsWith(QLatin1String("0.26"));
        if (knowsOnlyOneFour)
            complaints.removeIf([](const QString &line) {
                return line.contains(QLatin1String("key \"SingleMainWindow\" in group \"Desktop Entry\", but keys extending the format should start with \"X-\""));
            });
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(u'\n')));

        const QMap<QString, QString> keys = desktopEntryKeys(entry);
        // Compared whole, so arguments or field codes added to Exec would fail.
        QCOMPARE(keys.value(QStringLiteral("Exec")), QStringLiteral("vellicor"));
        QCOMPARE(keys.value(QStringLiteral("Icon")), AppId);
        QCOMPARE(keys.value(QStringLiteral("StartupNotify")), QStringLiteral("true"));
        QCOMPARE(keys.value(QStringLiteral("SingleMainWindow")), QStringLiteral("true"));
        // These keys hold ';'-separated lists; split and contains match whole items, so
        // "Settings;DesktopSettings;" contains "DesktopSettings" but not "Desktop".
        QVERIFY(keys.value(QStringLiteral("Categories")).split(u';').contains(QStringLiteral("DesktopSettings")));
        QVERIFY(keys.value(QStringLiteral("Keywords")).split(u';').contains(QStringLiteral("wallpaper")));
    }

    void metadataIsValidAndNamesThisRelease()
    {
        if (!haveTool(QStringLiteral("appstreamcli")))
            QSKIP("appstreamcli is missing (package appstream)");
        const QString path = installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId));
        // --no-net keeps validation offline; the screenshot files are checked against docs/ below
        // instead.
        const Run r = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
        QVERIFY2(r.ok, qPrintable(failure(QStringLiteral("appstreamcli validate"), r)));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString id, launchable, newestRelease, rating;
        QStringList screenshots;
        // Only the first release element is taken as the newest, so releases must be listed newest
        // first; id and launchable keep the last one seen, and every image's text is collected.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml.name();
            if (name == QLatin1String("id"))
                id = xml.readElementText();
            else if (name == QLatin1String("launchable"))
                launchable = xml.readElementText();
            else if (name == QLatin1String("release") && newestRelease.isEmpty())
                newestRelease = xml.attributes().value(QLatin1String("version")).toString();
            else if (name == QLatin1String("content_rating"))
                rating = xml.attributes().value(QLatin1String("type")).toString();
            else if (name == QLatin1String("image"))
                screenshots << xml.readElementText();
        }
        // A parse error ends the loop early and leaves fields empty; this reports the parser's own
        // message first.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(id, AppId);
        QCOMPARE(launchable, AppId + QStringLiteral(".desktop"));
        QCOMPARE(newestRelease, m_version);
        QVERIFY(rating.startsWith(QLatin1String("oars-")));
        // The screenshots are the window pictures kept in docs/.
        QVERIFY(!screenshots.isEmpty());
        // Only each URL's file name is used: ".../shots/main.png" must exist as docs/main.png in
        // the source tree.
        for (const QString &url : screenshots)
            QVERIFY2(QFile::exists(m_build.source + QStringLiteral("/docs/") + url.section(u'/', -1)), qPrintable(url));
    }

    // The manual page is clean roff and documents every option --help lists.
    void manualPageCoversEveryOption()
    {
        // gunzip gives an empty string on failure, so the first check also catches a missing or
        // corrupt page.
        const QString page = gunzip(installed(QStringLiteral("share/man/man1/vellicor.1.gz")));
        QVERIFY(page.startsWith(QLatin1String(".TH VELLICOR 1 ")));
        // The quoted "Vellicor <version>" must carry the version the installed binary prints.
        QVERIFY(page.contains(QLatin1String("\"Vellicor ") + m_version + u'"'));
        QVERIFY(page.contains(QLatin1String("VELLICOR_DESKTOP")));
        QVERIFY(page.contains(QLatin1String("$XDG_DATA_HOME/Vellicor")));

        const Run help = run(installed(QStringLiteral("bin/vellicor")), {QStringLiteral("--help")});
        QVERIFY2(help.ok, qPrintable(failure(QStringLiteral("vellicor --help"), help)));
        QStringList options;
        // Every "--name" in the help text counts, even one inside a description; the capture keeps
        // only the part after "--".
        const QRegularExpression option(QStringLiteral("--([a-z][a-z-]*)"));
        for (auto it = option.globalMatch(help.out); it.hasNext();)
            options << it.next().captured(1);
        options.removeDuplicates();
        // Guards against the pattern finding too little: these four options must appear in --help.
        for (const char *needed : {"help", "version", "next", "show"})
            QVERIFY2(options.contains(QLatin1String(needed)), needed);
        // roff writes a hyphen in an option as "\-".
        for (const QString &name : std::as_const(options))
            QVERIFY2(page.contains(QStringLiteral("\\-\\-") + QString(name).replace(u'-', QLatin1String("\\-"))),
                     qPrintable(QStringLiteral("--") + name + QStringLiteral(" is not in the manual page")));

        if (!haveTool(QStringLiteral("groff")))
            QSKIP("groff is missing (package groff-base)");
        QProcess groff;
        // -z throws the formatted output away and -ww turns on groff's warnings, so only
        // diagnostics reach stderr, and any of them fails the comparison below.
        groff.start(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-Tutf8"),
                                              QStringLiteral("-ww"), QStringLiteral("-z")});
        QVERIFY(groff.waitForStarted());
        // The decompressed page goes in on stdin; closing the write channel ends groff's input.
        groff.write(page.toUtf8());
        groff.closeWriteChannel();
        QVERIFY(groff.waitForFinished());
        QCOMPARE(QString::fromLocal8Bit(groff.readAllStandardError()), QString());
        QCOMPARE(groff.exitCode(), 0);
    }

    // CPack packs this build from the same install rules: the control fields,
    // the same files under /usr, and no error from lintian.
    void debianPackage()
    {
        // Skips the whole test if any listed tool is missing; dpkg-shlibdeps is only looked for
        // here, as the Depends checks below rely on it.
        for (const char *tool : {"dpkg", "dpkg-deb", "dpkg-shlibdeps", "lintian", "file"})
            if (!haveTool(QLatin1String(tool)))
                QSKIP(qPrintable(QStringLiteral("%1 is missing (packages dpkg-dev, lintian, file)").arg(QLatin1String(tool))));
        QTemporaryDir out;
        QVERIFY(out.isValid());
        // -B writes the package into a temporary folder removed when the test ends.
        const Run pack = run(m_build.cpack,
                             {QStringLiteral("--config"), m_build.folder + QStringLiteral("/CPackConfig.cmake"),
                              QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out.path()});
        QVERIFY2(pack.ok, qPrintable(failure(QStringLiteral("cpack failed"), pack)));

        const Run arch = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
        QVERIFY(arch.ok);
        // Expects vellicor_<version>_<arch>.deb, e.g. vellicor_2.0.1_amd64.deb; on failure the
        // message lists the files cpack did write.
        const QString deb = out.filePath(QStringLiteral("vellicor_%1_%2.deb").arg(m_version, arch.out.trimmed()));
        QVERIFY2(QFile::exists(deb), qPrintable(QDir(out.path()).entryList(QDir::Files).join(u' ')));

        // Reads one control field; a missing field gives empty output, which the checks below
        // report.
        const auto field = [&deb](const char *name) {
            return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QLatin1String(name)}).out.trimmed();
        };
        QCOMPARE(field("Package"), QStringLiteral("vellicor"));
        QCOMPARE(field("Version"), m_version);
        QCOMPARE(field("Architecture"), arch.out.trimmed());
        QCOMPARE(field("Section"), QStringLiteral("x11"));
        QVERIFY(!field("Maintainer").isEmpty());
        // A newline means a long description follows the one-line synopsis.
        QVERIFY(field("Description").contains(u'\n')); // a synopsis and a long description
        // Taken from the binary and the network module by dpkg-shlibdeps, so
        // with version bounds.
        const QString depends = field("Depends");
        // The trailing " (" demands a version bound for those libraries; libxcb1 is checked by
        // name only.
        for (const char *library :
             {"libc6 (", "libqt6core6 (", "libqt6widgets6 (", "libxcb1", "libqt6network6 ("})
            QVERIFY2(depends.contains(QLatin1String(library)), qPrintable(depends));
        for (const char *tool : {"libglib2.0-bin", "xdg-utils", "qt6-wayland"})
            QVERIFY(field("Recommends").contains(QLatin1String(tool)));
        for (const char *tool : {"xfconf", "pcmanfm-qt", "swaybg"})
            QVERIFY(field("Suggests").contains(QLatin1String(tool)));

        const Run contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
        QVERIFY2(contents.ok, qPrintable(failure(QStringLiteral("dpkg-deb -c"), contents)));
        QStringList packed;
        // dpkg-deb -c prints tar-style lines, and every entry must be owned by root/root.
        for (const QString &line : contents.out.split(u'\n', Qt::SkipEmptyParts)) {
            QVERIFY2(line.contains(QLatin1String(" root/root ")), qPrintable(line));
            // Folder lines start with 'd' and are skipped; for a file the path after " ./usr/" is
            // kept, so "... ./usr/bin/vellicor" gives "bin/vellicor", as in expectedFiles().
            if (!line.startsWith(u'd'))
                packed << line.section(QLatin1String(" ./usr/"), 1);
        }
        packed.sort();
        QCOMPARE(packed, expectedFiles(m_build.networkModuleDir));

        // dpkg takes it into an empty root and takes it out again whole. The
        // root holds no libraries, hence --force-depends.
        const QString root = out.filePath(QStringLiteral("root"));
        // dpkg needs its database folders and an empty status file under the alternate root before
        // it can install there.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/var/lib/dpkg/info")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/var/lib/dpkg/updates")));
        QFile status(root + QStringLiteral("/var/lib/dpkg/status"));
        QVERIFY(status.open(QIODevice::WriteOnly));
        status.close();
        // --force-not-root lets an unprivileged user run dpkg against the root; --log=/dev/null
        // keeps it from writing a log anywhere.
        const QStringList dpkg = {QStringLiteral("--root=") + root, QStringLiteral("--force-depends"),
                                  QStringLiteral("--force-not-root"), QStringLiteral("--log=/dev/null")};
        const Run install = run(QStringLiteral("dpkg"), dpkg + QStringList{QStringLiteral("--install"), deb});
        QVERIFY2(install.ok, qPrintable(failure(QStringLiteral("dpkg --install"), install)));
        // The unpacked files must match the same list as the install tree.
        QCOMPARE(filesUnder(root + QStringLiteral("/usr")),
                 expectedFiles(m_build.networkModuleDir));
        const Run purge = run(QStringLiteral("dpkg"), dpkg + QStringList{QStringLiteral("--purge"), QStringLiteral("vellicor")});
        QVERIFY2(purge.ok, qPrintable(failure(QStringLiteral("dpkg --purge"), purge)));
        // After the purge no /usr is left in the root, so any file or folder the package leaves
        // behind fails here.
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/usr")));

        // A display limit of 0 shows every instance of each tag.
        const Run lintian = run(QStringLiteral("lintian"), {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), deb});
        QStringList errors;
        // Lines starting "E: " are lintian errors and are gathered so the message shows just them;
        // the exit status check after it catches any other failure.
        for (const QString &line : (lintian.out + lintian.err).split(u'\n'))
            if (line.startsWith(QLatin1String("E: ")))
                errors << line;
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QVERIFY2(lintian.ok, qPrintable(failure(QStringLiteral("lintian"), lintian)));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed and
// applicationDirPath() works.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
