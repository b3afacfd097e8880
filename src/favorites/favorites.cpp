#include "favorites.h"

#include "app/shell.h"
#include "base/program.h"
#include "browse/preview.h"
#include "platform/dialogs.h"
#include "rotation/delay.h"
#include "rotation/engine.h"
#include "state/settingsfile.h"
#include "state/textfile.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form4.h"
#include "ui/imagebox.h"
#include "ui/label.h"

#include <QFileInfo>
#include <QListWidget>
#include <QTimer>

namespace vellicor::favorites {

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// Hand-edited files may grow; this is far beyond any list of folders.
constexpr qint64 FileMaxBytes = 4 * 1024 * 1024;

QString fileNameOf(List list)
{
    return list == List::Wallpaper ? QStringLiteral("favorites.txt")
                                   : QStringLiteral("FavoriteSlides.txt");
}

QString fileOf(const Program &program, List list)
{
    return settings::dataFile(program.state.DataFolder, fileNameOf(list));
}

QStringList nonBlank(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            kept.append(line);
    }
    return kept;
}

// An entry keeps the bytes of its line, so that a line which is not UTF-8
// is known by them: its text has lost what the undecodable bytes were.
constexpr int LineBytesRole = Qt::UserRole;

QListWidget &listOf(Program &program, List list)
{
    return list == List::Wallpaper ? *program.forms.form2().List1 : *program.forms.form4().List1;
}

// The list window shows the file as it is now.
void fill(QListWidget &box, const QList<textfile::RawLine> &lines)
{
    box.clear();
    for (const textfile::RawLine &line : lines) {
        if (line.bytes.isEmpty())
            continue;
        auto *item = new QListWidgetItem(line.text);
        item->setData(LineBytesRole, line.bytes);
        box.addItem(item);
    }
}

const QListWidgetItem *highlightedItem(QListWidget &box)
{
    const QListWidgetItem *item = box.currentItem();
    return item && item->isSelected() ? item : nullptr;
}

QString highlighted(QListWidget &box)
{
    const QListWidgetItem *item = highlightedItem(box);
    return item ? item->text() : QString();
}

// The highlighted entry, as the removal compares lines with it.
struct Entry {
    QString text;
    QByteArray bytes;
    bool exact = true;
};

// The removal's rule: equal after both are put in upper case. A line that is
// not UTF-8 has no text to compare, only its bytes.
bool sameEntry(const textfile::RawLine &line, const Entry &entry)
{
    if (line.exact && entry.exact)
        return line.text.toUpper() == entry.text.toUpper();
    return line.bytes == entry.bytes;
}

void cannotChange(Program &program, const QString &why)
{
    program.services.dialogs.message(
        why + QStringLiteral("\r\rEdit the Favorite list to correct this problem"), Icon::Critical,
        Buttons::Ok, QStringLiteral("CANNOT CHANGE DIRECTORY"));
}

QString noSuchFolder(const QString &path)
{
    return QFileInfo::exists(path) ? QStringLiteral("%1 is not a folder that can be opened.").arg(path)
                                   : QStringLiteral("The folder %1 does not exist.").arg(path);
}

} // namespace

void AddToFavorites(Program &program, List list)
{
    platform::Dialogs &dialogs = program.services.dialogs;
    const bool wallpaper = list == List::Wallpaper;
    ui::FileList &files = wallpaper ? *program.forms.form1().File1 : *program.forms.form3().File1;
    const QString folder =
        wallpaper ? program.forms.form1().Dir1->path() : program.forms.form3().Dir1->path();
    if (files.count() == 0) {
        if (wallpaper) {
            dialogs.message(QStringLiteral("There are no imges in this folder"), Icon::Exclamation,
                            Buttons::Ok, QStringLiteral("NO IMAGES"));
        } else {
            program.forms.form3().Label6->show();
        }
        return;
    }
    const QString file = fileOf(program, list);
    if (textfile::holdsLineBreak(folder)) {
        dialogs.message(textfile::lineBreakRefusal(folder, fileNameOf(list)), Icon::Exclamation,
                        Buttons::Ok, QStringLiteral("FAVORITES"));
        return;
    }
    // An unreadable list counts as one without the folder.
    const QStringList lines = textfile::readLines(file, FileMaxBytes).value_or(QStringList());
    for (const QString &line : nonBlank(lines)) {
        if (line.toUpper() == folder.toUpper()) {
            dialogs.message(folder + QStringLiteral("\rhas already been added to your favorites"),
                            Icon::Exclamation, Buttons::Ok, QStringLiteral("ADDED"));
            return;
        }
    }
    int error = 0;
    if (!textfile::appendLines(file, {folder}, &error)) {
        dialogs.message(QStringLiteral("%1 could not be added to your favorites: %2 could not be "
                                       "written (%3).")
                            .arg(folder, file, textfile::failureText(error)),
                        Icon::Exclamation, Buttons::Ok, QStringLiteral("FAVORITES"));
        return;
    }
    dialogs.message(folder + QStringLiteral(" has been added to your favorites"),
                    Icon::Exclamation, Buttons::Ok, QStringLiteral("FAVORITES"));
}

void OpenFavorites(Program &program, List list)
{
    const bool wallpaper = list == List::Wallpaper;
    ui::Form1 &form1 = program.forms.form1();
    if (wallpaper)
        form1.Timer1->stop();
    const std::optional<QList<textfile::RawLine>> lines =
        textfile::readRawLines(fileOf(program, list), FileMaxBytes);
    if (lines) {
        fill(listOf(program, list), *lines);
    } else {
        program.services.dialogs.message(QStringLiteral("There are no favorites in this folder"),
                                         Icon::Exclamation, Buttons::Ok,
                                         QStringLiteral("FAVORITES'"));
        if (wallpaper) {
            form1.Timer1->start();
            return;
        }
    }
    if (wallpaper) {
        ShowInFront(program, program.forms.form2());
        form1.hide();
    } else {
        ShowInFront(program, program.forms.form4());
        program.forms.form3().hide();
    }
}

void RemoveFavorite(Program &program, List list)
{
    platform::Dialogs &dialogs = program.services.dialogs;
    QListWidget &box = listOf(program, list);
    program.state.SelectedItem = highlighted(box);
    const QString entry = program.state.SelectedItem;
    if (entry.isEmpty()) {
        dialogs.message(QStringLiteral("Nothing has been selected from the list\r\rYou must first "
                                       "highlight a folder before you can remove it from your "
                                       "favorites"),
                        Icon::Exclamation, Buttons::Ok, QStringLiteral("NOTHING SELECTED"));
        return;
    }
    if (dialogs.message(QStringLiteral("Are you sure you want to remove\r") + entry +
                            QStringLiteral("\rfrom your favorites?"),
                        Icon::None, Buttons::YesNo, QStringLiteral("DELETE")) != Answer::Yes)
        return;

    const QListWidgetItem *item = highlightedItem(box);
    Entry compared{entry, item ? item->data(LineBytesRole).toByteArray() : QByteArray()};
    if (compared.bytes.isEmpty())
        compared.bytes = entry.toUtf8();
    compared.exact = compared.bytes == entry.toUtf8();

    const QString file = fileOf(program, list);
    const std::optional<QList<textfile::RawLine>> lines =
        textfile::readRawLines(file, FileMaxBytes);
    // The lines that stay are written back byte for byte.
    QList<QByteArray> kept;
    for (const textfile::RawLine &line : lines.value_or(QList<textfile::RawLine>())) {
        if (!line.bytes.isEmpty() && !sameEntry(line, compared))
            kept.append(line.bytes);
    }
    // The scratch copy as before; the list itself is then replaced whole, so
    // a failure leaves it as it was.
    const QString scratch =
        settings::dataFile(program.state.DataFolder, QStringLiteral("FavTemp.txt"));
    int error = 0;
    if (!lines || !textfile::writeRawLines(scratch, kept, &error) ||
        !textfile::writeRawLines(file, kept, &error)) {
        dialogs.message(QStringLiteral("%1 could not be removed from your favorites: %2 (%3). "
                                       "The list is unchanged.")
                            .arg(entry, lines ? file : QStringLiteral("the list could not be read"),
                                 lines ? textfile::failureText(error) : file),
                        Icon::Exclamation, Buttons::Ok, QStringLiteral("DELETE"));
    }
    fill(box, textfile::readRawLines(file, FileMaxBytes).value_or(QList<textfile::RawLine>()));
}

void SwitchToFavorite(Program &program, List list)
{
    const QString entry = highlighted(listOf(program, list));
    if (list == List::Wallpaper) {
        ui::Form1 &form1 = program.forms.form1();
        const QString before = form1.Dir1->path();
        if (!form1.Dir1->setPath(entry)) {
            cannotChange(program, noSuchFolder(entry));
        } else if (form1.File1->count() == 0) {
            // Nothing to show there: the rotation stays where it was.
            form1.Dir1->setPath(before);
            cannotChange(program, QStringLiteral("The folder %1 holds no pictures.").arg(entry));
        } else {
            form1.File1->setListIndex(0);
            rotation::ForgetMissingFolder(program); // chosen by the user
            form1.Timer1->start();
            program.state.ChangePending = 1;
            rotation::ApplyDelay(program, 0);
            browse::PreviewPicture(program);
        }
        form1.Timer1->start();
        ShowInFront(program, form1);
        program.forms.form2().hide();
        return;
    }
    ui::Form3 &form3 = program.forms.form3();
    if (!form3.Dir1->setPath(entry))
        cannotChange(program, noSuchFolder(entry));
    form3.Image2->clearPicture();
    if (form3.File1->count() > 0)
        form3.File1->setListIndex(0);
    ShowInFront(program, form3);
    program.forms.form4().hide();
}

void LeaveFavorites(Program &program, List list)
{
    if (list == List::Wallpaper) {
        program.forms.form1().Timer1->start();
        ShowInFront(program, program.forms.form1());
        program.forms.form2().hide();
    } else {
        program.forms.form4().hide();
        ShowInFront(program, program.forms.form3());
    }
}

} // namespace vellicor::favorites
