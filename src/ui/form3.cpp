#include "form3.h"

#include "base/program.h"
#include "app/shell.h"
#include "browse/fileactions.h"
#include "browse/history.h"
#include "design.h"
#include "favorites/favorites.h"
#include "filelist.h"
#include "folderlist.h"
#include "imagebox.h"
#include "label.h"
#include "slideshow/engine.h"
#include "slideshow/slideloader.h"
#include "slideshow/window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

namespace vellicor::ui {

namespace {
// The client area, whose colour a show turns black.
class SlideArea final : public ClientArea {
public:
    explicit SlideArea(QWidget *parent)
        : ClientArea(design::WindowBackground, parent), m_colour(design::WindowBackground)
    {
    }
    void setColour(const QColor &colour)
    {
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};
} // namespace

Form3::Form3(Program &program, QWidget *parent)
    : QMainWindow(parent), slideLoader(new slideshow::SlideLoader(this)), m_program(program),
      m_client(new SlideArea(this))
{
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Slide Show"));
    setWindowIcon(design::smallProgramIcon());
    m_client->setObjectName(QStringLiteral("Form3Client"));
    setCentralWidget(m_client);

    createControls();
    createMenus();
    connectEvents();
    design::sizeToClient(this, design::size(10320, 7530));
}

Form3::~Form3()
{
    Form_Terminate();
    // Controls going away still signal: none of it may reach a window that
    // is being destroyed.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void Form3::setBackground(const QColor &colour) { static_cast<SlideArea *>(m_client)->setColour(colour); }

void Form3::createControls()
{
    using namespace design;
    QWidget *c = m_client;

    Label1 = label(c, "Label1",
                   QStringLiteral("To add to your favorites, double click on your new folder path "
                                  "below and then select Favorites and Add Current Folder To "
                                  "Favorites"),
                   CaptionBackground, 240, 120, 5175, 735);
    Dir1 = new FolderList(c);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setAccessibleName(QStringLiteral("Folders"));
    place(Dir1, 240, 960, 5175, 1890);
    File1 = new FileList(c);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setAccessibleName(QStringLiteral("Pictures"));
    place(File1, 240, 2880, 5175, 2625);
    Label6 = label(c, "Label6", QStringLiteral("There are no pictures in this folder"),
                   WarningBackground, 240, 5520, 5175, 975);
    Label8 = label(c, "Label8",
                   QStringLiteral("To preview any picture above, left mouse click on any file. To "
                                  "start the Slide Show at a particular file, double click on any "
                                  "file."),
                   CaptionBackground, 240, 5520, 5175, 975);
    Command5 = button(c, "Command5", QStringLiteral("RENAME"), RenameFace, 240, 6720, 1575, 495);
    Command2 = button(c, "Command2", QStringLiteral("DELETE"), DeleteFace, 2040, 6720, 1575, 495);
    Command4 = button(c, "Command4", QStringLiteral("EDIT"), EditFace, 3840, 6720, 1575, 495);
    Label3 = label(c, "Label3", QStringLiteral("Select the delay time in seconds"),
                   CaptionBackground, 5760, 120, 4335, 375);
    Combo1 = comboBox(c, "Combo1", QStringLiteral("Combo1"), QStringLiteral("Delay"), 5760, 480,
                      4335, 315);
    Command3 = button(c, "Command3", QStringLiteral("START SLIDE SHOW (STRETCH SCREEN)"),
                      ActionFace, 5760, 840, 4335, 615);
    Command1 = button(c, "Command1", QStringLiteral("START SLIDE SHOW (NORMAL SIZE)"), ActionFace,
                      5760, 1560, 4335, 615);
    Image1 = image(c, "Image1", true, false, 8640, 1440, 1695, 615);
    Image1->setAccessibleName(QStringLiteral("Slide"));
    ForePicture1 = image(c, "ForePicture1", false, true, 8520, 2640, 1455, 615);
    ForePicture1->hide();
    Image2 = image(c, "Image2", true, true, 5760, 2280, 4335, 3855);
    Image2->setAccessibleName(QStringLiteral("Preview"));
    Label9 =
        label(c, "Label9", QStringLiteral("Image Info"), InfoBackground, 5760, 6240, 4335, 375);
    Label2 = label(c, "Label2", QStringLiteral("Select the delay time in seconds"),
                   CaptionBackground, 5760, 6720, 4335, 615);

    // Both labels share one rectangle: the warning shows above the help text
    // whenever it is visible. The empty slide lies beneath the start button
    // it overlaps, so it never takes that button's clicks.
    Label6->raise();
    Image1->lower();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);
    Timer1->start();

    design::setTabOrder({File1, Dir1, Combo1, Command3, Command1, Command4, Command2, Command5});
    File1->setFocus();
}

void Form3::createMenus()
{
    using design::action;
    QMenuBar *bar = menuBar();

    EndShow = action(bar, "EndShow", QStringLiteral("&End Show"));

    Favorites = bar->addMenu(QStringLiteral("&Favorites"));
    Favorites->setObjectName(QStringLiteral("Favorites"));
    AddToFavorites =
        action(Favorites, "AddToFavorites", QStringLiteral("Add Current Folder To Favorites"));
    OpenFavorites = action(Favorites, "OpenFavorites", QStringLiteral("Open Favorites"));

    History = bar->addMenu(QStringLiteral("&History"));
    History->setObjectName(QStringLiteral("History"));
    View = History->addMenu(QStringLiteral("View"));
    View->setObjectName(QStringLiteral("View"));
    RenameHistory = action(View, "RenameHistory", QStringLiteral("Rename"));
    DeleteHistory = action(View, "DeleteHistory", QStringLiteral("Delete"));
    EditHistory = action(View, "EditHistory", QStringLiteral("Edit"));
    LastFileRenamedEdited =
        action(View, "LastFileRenamedEdited", QStringLiteral("Last File Renamed or Edited"));

    Display = bar->addMenu(QStringLiteral("&Display"));
    Display->setObjectName(QStringLiteral("Display"));
    MinVellicor = action(Display, "MinVellicor", QStringLiteral("Minimize Vellicor"));
    MinAllWindows = action(Display, "MinAllWindows", QStringLiteral("Minimize All Open Windows"));

    Sequence = bar->addMenu(QStringLiteral("&Sequence"));
    Sequence->setObjectName(QStringLiteral("Sequence"));
    RotateImagesInOrder =
        action(Sequence, "RotateImagesInOrder", QStringLiteral("Rotate Images In Order"));
    RotateImagesRandomOrder =
        action(Sequence, "RotateImagesRandomOrder", QStringLiteral("Rotate Images Random Order"));

    Exit = action(bar, "Exit", QStringLiteral("E&xit"));
}

void Form3::connectEvents()
{
    connect(m_client, &ClientArea::resized, this, &Form3::Form_Resize);
    connect(Dir1, &FolderList::change, this, &Form3::Dir1_Change);
    connect(File1, &FileList::click, this, &Form3::File1_Click);
    connect(File1, &FileList::dblClick, this, &Form3::File1_DblClick);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form3::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form3::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form3::Command5_Click);
    connect(Timer1, &QTimer::timeout, this, &Form3::Timer1_Timer);

    const std::pair<QAction *, void (Form3::*)()> items[] = {
        {EndShow, &Form3::EndShow_Click},
        {AddToFavorites, &Form3::AddToFavorites_Click},
        {OpenFavorites, &Form3::OpenFavorites_Click},
        {RenameHistory, &Form3::RenameHistory_Click},
        {DeleteHistory, &Form3::DeleteHistory_Click},
        {EditHistory, &Form3::EditHistory_Click},
        {LastFileRenamedEdited, &Form3::LastFileRenamedEdited_Click},
        {MinVellicor, &Form3::MinVellicor_Click},
        {MinAllWindows, &Form3::MinAllWindows_Click},
        {RotateImagesInOrder, &Form3::RotateImagesInOrder_Click},
        {RotateImagesRandomOrder, &Form3::RotateImagesRandomOrder_Click},
        {Exit, &Form3::Exit_Click},
    };
    for (const auto &[item, handler] : items)
        connect(item, &QAction::triggered, this, handler);

    connect(slideLoader, &slideshow::SlideLoader::slideReady, this,
            [this](const slideshow::Slide &slide) {
                slideshow::SlideArrived(m_program, *this, slide);
            });
    // Esc ends a show, as in any slide show.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("EndShowKey"));
    connect(escape, &QShortcut::activated, this, [this] {
        if (showRun.running)
            EndShow_Click();
    });
}

QString Form3::formName() const { return objectName(); }
QWidget &Form3::formWindow() { return *this; }
QWidget &Form3::clientArea() { return *m_client; }

QList<QWidget *> Form3::controls() const
{
    return {Label1, Dir1,     File1,    Label6, Label8,       Command5, Command2, Command4, Label3,
            Combo1, Command3, Command1, Image1, ForePicture1, Image2,   Label9,   Label2};
}

void Form3::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        SecondaryWindowClosed(m_program);
}

void Form3::mousePressEvent(QMouseEvent *event)
{
    // A click on the slide, or on the black around it, ends a show.
    if (showRun.running && event->button() == Qt::LeftButton) {
        event->accept();
        EndShow_Click();
        return;
    }
    QMainWindow::mousePressEvent(event);
}

void Form3::Form_Load()
{
    Timer1->stop();
    Combo1->clear();
    for (int seconds = 1; seconds <= 60; ++seconds)
        Combo1->addItem(QString::number(seconds));
    Combo1->setCurrentIndex(Combo1->findText(QStringLiteral("5")));
    Combo1->setEditText(QStringLiteral("5"));
}

void Form3::Form_Resize()
{
    m_program.resize.ResizeForm(*this);
    slideshow::SlideAreaResized(m_program, *this);
}

void Form3::Form_Unload()
{
    Favorites->menuAction()->setVisible(true);
    slideshow::EndSlideShow(*this);
}

void Form3::Form_Terminate()
{
    // Only a running show has anything to give back; the rest of the window
    // is going away with it.
    if (showRun.running)
        Form_Unload();
}

void Form3::Dir1_Change() { slideshow::SlideFolderChange(*this); }
void Form3::File1_Click() { slideshow::PreviewSlide(m_program, *this); }
void Form3::File1_DblClick() { Command1_Click(); }
void Form3::Command1_Click()
{
    m_program.state.StretchMode = 0;
    slideshow::StartSlideShow(m_program, *this);
}
void Form3::Command2_Click() { browse::FileActions(m_program, browse::Delete, 3); }
void Form3::Command3_Click()
{
    m_program.state.StretchMode = 1;
    slideshow::StartSlideShow(m_program, *this);
}
void Form3::Command4_Click() { browse::FileActions(m_program, browse::Edit, 3); }
void Form3::Command5_Click() { browse::FileActions(m_program, browse::Rename, 3); }
void Form3::Timer1_Timer() { slideshow::ShowNextSlide(m_program, *this); }

void Form3::EndShow_Click()
{
    Favorites->menuAction()->setVisible(true);
    slideshow::EndSlideShow(*this);
}
void Form3::AddToFavorites_Click() { favorites::AddToFavorites(m_program, favorites::List::SlideShow); }
void Form3::OpenFavorites_Click() { favorites::OpenFavorites(m_program, favorites::List::SlideShow); }
void Form3::RenameHistory_Click() { browse::ViewHistoryFile(m_program, browse::HistoryKind::Rename); }
void Form3::DeleteHistory_Click() { browse::ViewHistoryFile(m_program, browse::HistoryKind::Delete); }
void Form3::EditHistory_Click() { browse::ViewHistoryFile(m_program, browse::HistoryKind::Edit); }
void Form3::LastFileRenamedEdited_Click() { browse::ViewLastHistoryFile(m_program, 3); }
void Form3::MinVellicor_Click() { setWindowState(windowState() | Qt::WindowMinimized); }
void Form3::MinAllWindows_Click() { MinimizeAllWindows(m_program); }
void Form3::RotateImagesInOrder_Click() { slideshow::SetSlideShowOrder(m_program, *this, 1); }
void Form3::RotateImagesRandomOrder_Click()
{
    slideshow::SetSlideShowOrder(m_program, *this, 0);
}
void Form3::Exit_Click() { slideshow::LeaveSlideShow(m_program, *this); }

} // namespace vellicor::ui
