#include "engine.h"

#include "base/notices.h"
#include "base/program.h"
#include "browse/folderlisting.h"
#include "browse/preview.h"
#include "slideloader.h"
#include "slidemath.h"
#include "ui/design.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form3.h"
#include "ui/imagebox.h"
#include "ui/label.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace vellicor::slideshow {

namespace {

} // namespace

void ShowSetup(ui::Form3 &form3, bool visible)
{
    const QWidget *const controls[] = {
        form3.Command2, form3.Command4, form3.Command5, form3.Command3, form3.Command1,
        form3.Label2,   form3.Label3,   form3.Label1,   form3.Label8,   form3.Label9,
        form3.Dir1,     form3.File1,    form3.Combo1,   form3.Image2};
    for (const QWidget *control : controls)
        const_cast<QWidget *>(control)->setVisible(visible);
    for (QMenu *menu : {form3.History, form3.Display, form3.Sequence})
        menu->menuAction()->setVisible(visible);
    form3.Exit->setVisible(visible);
}

namespace {

QString selectedPath(ui::Form3 &form3)
{
    return browse::joinPath(form3.Dir1->path(), form3.File1->fileName());
}

SlideTarget targetFor(Program &program, ui::Form3 &form3, const QString &path)
{
    QWidget &area = form3.clientArea();
    return {path, program.state.StretchMode != 0, area.size(), area.devicePixelRatioF()};
}

void place(ui::Form3 &form3, const Slide &slide)
{
    QImage image = slide.image;
    image.setDevicePixelRatio(slide.target.pixelRatio);
    ui::ImageBox &box = *form3.Image1;
    box.hide();
    box.setStretch(true);
    box.setGeometry(slide.place);
    box.setPicture(image);
    box.show();
}

// The step to the next slide, decided now and kept for the tick that is due:
// its picture is then decoded ahead of that tick.
SlideStep upcomingStep(Program &program, ui::Form3 &form3)
{
    ShowRun &run = form3.showRun;
    const ui::FileList &files = *form3.File1;
    if (!run.upcoming || run.plannedGeneration != files.generation() ||
        run.plannedFrom != files.listIndex()) {
        const Module1 &state = program.state;
        run.upcoming = nextSlide(state.SlideShowOrder, state.SlidePosition, files.listIndex(),
                                 files.count(), program.services.random);
        run.plannedGeneration = files.generation();
        run.plannedFrom = files.listIndex();
    }
    return *run.upcoming;
}

void prefetchUpcoming(Program &program, ui::Form3 &form3)
{
    if (form3.File1->count() == 0)
        return;
    const SlideStep step = upcomingStep(program, form3);
    const QString path = browse::joinPath(form3.Dir1->path(), form3.File1->item(step.position));
    form3.slideLoader->prefetch(targetFor(program, form3, path));
}

void slideShown(Program &program, ui::Form3 &form3, const Slide &slide)
{
    place(form3, slide);
    form3.showRun.skipped = 0;
    prefetchUpcoming(program, form3);
}

void showSlide(Program &program, ui::Form3 &form3, const QString &path)
{
    ShowRun &run = form3.showRun;
    run.shownPath = path;
    const SlideTarget target = targetFor(program, form3, path);
    run.awaited = target;
    if (std::optional<Slide> slide = form3.slideLoader->take(target))
        SlideArrived(program, form3, *slide);
}

void stretchSlide(Program &program, ui::Form3 &form3, const QString &path)
{
    showSlide(program, form3, path);
}

void displaySlide(Program &program, ui::Form3 &form3, const QString &path)
{
    if (program.state.StretchMode == 0)
        FitSlide(program, form3, path);
    else
        stretchSlide(program, form3, path);
}

void setCaption(Program &program, ui::Form3 &form3, const QString &count)
{
    form3.setWindowTitle(
        slideCaption(count, form3.File1->fileName(), program.state.SlideShowOrder));
}

// Selects the next picture and shows it, the caption at the full delay.
void changeSlide(Program &program, ui::Form3 &form3)
{
    Module1 &state = program.state;
    const SlideStep step = upcomingStep(program, form3);
    form3.showRun.upcoming.reset();
    state.SlidePosition = step.slidePosition;
    form3.File1->setListIndex(step.position); // previews it
    const double delay = delaySeconds(form3.Combo1->currentText());
    setCaption(program, form3, countText(delay - state.SlideElapsed));
    displaySlide(program, form3, selectedPath(form3));
    form3.Timer1->start(1000);
}

} // namespace

void PreviewSlide(Program &program, ui::Form3 &form3)
{
    ui::FileList &files = *form3.File1;
    if (files.count() == 0)
        return;
    if (files.fileName().isEmpty())
        files.setListIndex(files.count() - 1); // previews it through the click reaction
    program.state.CurrentPicture = selectedPath(form3);
    if (browse::ShowSlideImageInfo(program, files.clickFromUser()) == 1)
        form3.Image2->clearPicture();
    else
        form3.Image2->loadPicture(program.state.CurrentPicture);
}

void StartSlideShow(Program &program, ui::Form3 &form3)
{
    Module1 &state = program.state;
    if (form3.File1->count() == 0) {
        form3.Label6->show();
        return;
    }
    form3.setBackground(Qt::black);
    form3.EndShow->setEnabled(true);
    ShowSetup(form3, false);
    form3.Favorites->menuAction()->setVisible(false);
    form3.setWindowState((form3.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    form3.show();

    state.SlidePosition = 0;
    state.SlideElapsed = 0;
    // With nothing highlighted (the folder changed since) the show starts
    // with the first picture: the folder itself is no slide.
    if (form3.File1->fileName().isEmpty())
        form3.File1->setListIndex(0);
    ShowRun &run = form3.showRun;
    run = ShowRun();
    run.running = true;
    // Before the picture: a picture skipped at once names its successor.
    setCaption(program, form3, form3.Combo1->currentText());
    form3.Image1->clearPicture();
    displaySlide(program, form3, selectedPath(form3));
    form3.Timer1->start(1000);
}

void ShowNextSlide(Program &program, ui::Form3 &form3)
{
    Module1 &state = program.state;
    if (!form3.showRun.running || form3.File1->count() == 0)
        return;
    const double delay = delaySeconds(form3.Combo1->currentText());
    ++state.SlideElapsed;
    if (delay != state.SlideElapsed) {
        setCaption(program, form3, countText(delay - state.SlideElapsed));
        return;
    }
    state.SlideElapsed = 0;
    form3.showRun.skipped = 0;
    changeSlide(program, form3);
}

void FitSlide(Program &program, ui::Form3 &form3, const QString &path)
{
    showSlide(program, form3, path);
}

void SlideArrived(Program &program, ui::Form3 &form3, const Slide &slide)
{
    ShowRun &run = form3.showRun;
    if (!run.running || run.awaited != slide.target)
        return;
    run.awaited.reset();
    if (!slide.image.isNull()) {
        slideShown(program, form3, slide);
        return;
    }
    // Damaged, not a picture, or gone since the list was read: told once, as
    // the rotation tells a picture it skips, and the next one is taken at
    // once rather than leaving the window empty for a whole delay. After
    // every picture of the list has failed in a row, the slide stays empty
    // and the show goes on counting.
    TellOnce(program, QStringLiteral("slide:") + slide.target.path,
             QStringLiteral("Skipped a slide that cannot be shown: %1 (%2)")
                 .arg(slide.target.path, slide.why));
    if (++run.skipped >= form3.File1->count()) {
        form3.Image1->clearPicture();
        return;
    }
    changeSlide(program, form3);
}

void SlideAreaResized(Program &program, ui::Form3 &form3)
{
    ShowRun &run = form3.showRun;
    if (!run.running || run.shownPath.isEmpty())
        return;
    // The slide decoded ahead follows once this one has arrived.
    showSlide(program, form3, run.shownPath);
}

void EndSlideShow(ui::Form3 &form3)
{
    form3.setBackground(ui::design::WindowBackground);
    form3.Timer1->stop();
    form3.EndShow->setEnabled(false);
    form3.showRun = ShowRun();
    form3.slideLoader->clear();
    form3.Image1->clearPicture();
    ShowSetup(form3, true);
    form3.setWindowState(form3.windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    form3.setWindowTitle(QStringLiteral("Slide Show"));
}

} // namespace vellicor::slideshow
