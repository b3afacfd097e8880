// Changing the main window's file list to a folder of 10,000 and of 100,000
// pictures: FileList::setPath (the directory read, the filter, the sort and
// the model fill) against the floor of a sorted, filtered
// std::filesystem::directory_iterator listing of the same folder, with
// listFiles() alone and the list's layout and paint for reference.
//
//   folder_bench [Google Benchmark flags] [FOLDER]
//
// The folders are written under FOLDER (default: a temporary folder under
// ${TMPDIR:-/tmp}) and removed afterwards.
#include "browse/folderlisting.h"
#include "ui/filelist.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Sizes[] = {10000, 100000};
QString root;

QString folderOf(int pictures) { return root + u'/' + QString::number(pictures); }

bool touch(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Empty files named like a camera's, in mixed case and with every spelling of
// the picture extensions, plus one file in ten that must be left out: other
// extensions, hidden pictures, and folders whose names look like pictures.
bool writeFolder(int pictures)
{
    const QString folder = folderOf(pictures);
    if (!QDir().mkpath(folder))
        return false;
    static const char *const pictureSuffixes[] = {"JPG", "jpg", "Jpg", "jpeg", "JPEG",
                                                  "bmp", "BMP", "gif", "GIF", "jPg"};
    static const char *const prefixes[] = {"IMG_", "img_", "DSC", "Pic"};
    for (int i = 1; i <= pictures; ++i) {
        const QString name = QString::fromLatin1(prefixes[i % 4]) +
                             QStringLiteral("%1.").arg(i, 5, 10, QLatin1Char('0')) +
                             QString::fromLatin1(pictureSuffixes[i % 10]);
        if (!touch(folder + u'/' + name))
            return false;
    }
    static const char *const otherSuffixes[] = {"txt", "xmp", "png", "JPG.bak", "thm"};
    for (int i = 1; i <= pictures / 10; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        bool ok = true;
        if (i % 100 == 0)
            ok = QDir(folder).mkdir(QStringLiteral("Folder_") + number + QStringLiteral(".jpg"));
        else if (i % 50 == 0)
            ok = touch(folder + QStringLiteral("/.IMG_") + number + QStringLiteral(".jpg"));
        else
            ok = touch(folder + QStringLiteral("/IMG_") + number + u'.' +
                       QString::fromLatin1(otherSuffixes[i % 5]));
        if (!ok)
            return false;
    }
    return true;
}

bool isPictureName(const std::string &name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const char *suffix = name.c_str() + dot + 1;
    return ::strcasecmp(suffix, "jpg") == 0 || ::strcasecmp(suffix, "jpeg") == 0 ||
           ::strcasecmp(suffix, "bmp") == 0 || ::strcasecmp(suffix, "gif") == 0;
}

// The floor: the same listing with the standard library, byte strings and an
// ASCII case-blind comparison.
std::vector<std::string> standardListing(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.front() == '.' || !entry.is_regular_file() || !isPictureName(name))
            continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        const int c = ::strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

void Floor_StdFilesystem(benchmark::State &state)
{
    const fs::path folder = folderOf(int(state.range(0))).toStdString();
    size_t count = 0;
    for (auto _ : state)
        count = standardListing(folder).size();
    state.counters["files"] = double(count);
}

void Listing_ListFiles(benchmark::State &state)
{
    const QString folder = folderOf(int(state.range(0)));
    const QString pattern = QString::fromLatin1(vellicor::browse::PicturePattern);
    qsizetype count = 0;
    for (auto _ : state)
        count = vellicor::browse::listFiles(folder, pattern).size();
    state.counters["files"] = double(count);
}

// Each iteration moves the list to the folder and back to an empty one, so
// that every setPath() reads the folder and refills the model, and the list it
// made is freed inside the timing as the other contenders' lists are.
void FileList_SetPath(benchmark::State &state)
{
    const QString folder = folderOf(int(state.range(0)));
    const QString empty = root + QStringLiteral("/empty");
    vellicor::ui::FileList list;
    list.setPattern(QString::fromLatin1(vellicor::browse::PicturePattern));
    int count = 0;
    for (auto _ : state) {
        list.setPath(folder);
        count = list.count();
        list.setPath(empty);
    }
    state.counters["files"] = double(count);
}

// The same on a shown list, until its layout and paint are done: what the
// user waits for, beyond the goal's measure.
void FileList_SetPathShown(benchmark::State &state)
{
    const QString folder = folderOf(int(state.range(0)));
    const QString empty = root + QStringLiteral("/empty");
    vellicor::ui::FileList list;
    list.setPattern(QString::fromLatin1(vellicor::browse::PicturePattern));
    list.resize(185, 270);
    list.show();
    QApplication::processEvents();
    int count = 0;
    for (auto _ : state) {
        list.setPath(folder);
        QApplication::processEvents();
        count = list.count();
        list.setPath(empty);
        QApplication::processEvents();
    }
    state.counters["files"] = double(count);
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (int n : Sizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(Floor_StdFilesystem)->Apply(sizes);
BENCHMARK(Listing_ListFiles)->Apply(sizes);
BENCHMARK(FileList_SetPath)->Apply(sizes);
BENCHMARK(FileList_SetPathShown)->Apply(sizes);

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QString parent = arguments.size() > 1 ? arguments.at(1) : QDir::tempPath();
    QTemporaryDir dir(parent + QStringLiteral("/folder_bench-XXXXXX"));
    root = dir.path();
    if (!dir.isValid() || !QDir(root).mkdir(QStringLiteral("empty"))) {
        std::fprintf(stderr, "cannot write the folders\n");
        return 1;
    }
    for (int n : Sizes) {
        if (!writeFolder(n)) {
            std::fprintf(stderr, "cannot write the folder of %d pictures\n", n);
            return 1;
        }
        // The program and the floor must agree before either is timed.
        const QStringList listed = vellicor::browse::listFiles(
            folderOf(n), QString::fromLatin1(vellicor::browse::PicturePattern));
        const std::vector<std::string> floor = standardListing(folderOf(n).toStdString());
        bool same = listed.size() == n && qsizetype(floor.size()) == n;
        for (qsizetype i = 0; same && i < n; ++i)
            same = listed.at(i).toStdString() == floor[size_t(i)];
        if (!same) {
            std::fprintf(stderr, "folder of %d: listFiles and the floor disagree\n", n);
            return 1;
        }
    }
    std::fprintf(stderr, "folders in %s\n", qPrintable(root));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
