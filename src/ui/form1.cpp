#include "form1.h"

#include "base/program.h"
#include "app/shell.h"
#include "app/startup.h"
#include "browse/fileactions.h"
#include "browse/history.h"
#include "browse/preview.h"
#include "favorites/favorites.h"
#include "rotation/delay.h"
#include "rotation/engine.h"
#include "rotation/monitors.h"
#include "rotation/picturelook.h"
#include "rotation/userpick.h"
#include "services/about.h"
#include "services/autostart.h"
#include "services/helplinks.h"
#include "services/updatecheck.h"
#include "slideshow/window.h"
#include "design.h"
#include "filelist.h"
#include "folderlist.h"
#include "imagebox.h"
#include "label.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTimer>

namespace vellicor::ui {

namespace {
// The folder the folder box names before any folder has been chosen: the
// user's own pictures folder (XDG_PICTURES_DIR, normally ~/Pictures), or the
// home folder where there is none, so that a first start always has a folder.
QString initialFolderText()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}
} // namespace

Form1::Form1(Program &program, QWidget *parent)
    : QMainWindow(parent), m_program(program),
      m_client(new ClientArea(design::WindowBackground, this))
{
    setObjectName(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Change WallPaper"));
    setWindowIcon(design::programIcon());
    m_client->setObjectName(QStringLiteral("Form1Client"));
    setCentralWidget(m_client);

    createControls();
    createMenus();
    connectEvents();

    // The design size, and no smaller. A window whose least and greatest
    // sizes are equal cannot be maximised under openbox, xfwm4, Mutter or
    // KWin, which take it for a fixed dialog; maximising matters more than
    // keeping it from being dragged larger.
    design::sizeToClient(this, design::size(11925, 7410));
    setMinimumSize(size());
}

Form1::~Form1()
{
    Form_Terminate();
    // Controls going away still signal (a box losing the focus finishes its
    // editing): none of it may reach a window that is being destroyed.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void Form1::createControls()
{
    using namespace design;
    QWidget *c = m_client;

    Image2 = image(c, "Image2", true, true, 120, 120, 11655, 855);
    Image2->setPicture(bannerPicture());
    Image2->setAccessibleName(QStringLiteral("Vellicor"));
    Label5 = label(c, "Label5",
                   QStringLiteral("To change the path of your pictures, double click on the folder "
                                  "below and then save it to your Favorites"),
                   CaptionBackground, 120, 1080, 3975, 855);
    Dir1 = new FolderList(c);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setAccessibleName(QStringLiteral("Folders"));
    place(Dir1, 120, 1920, 3975, 1890);
    File1 = new FileList(c);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setAccessibleName(QStringLiteral("Pictures"));
    place(File1, 120, 3840, 3975, 1650);
    Label6 = label(c, "Label6", QStringLiteral("There are no pictures in this folder"),
                   WarningBackground, 120, 5760, 3975, 495);
    Label7 = label(c, "Label7",
                   QStringLiteral("Double Click on any file above to view as your next wallpaper"),
                   CaptionBackground, 120, 6120, 3975, 495);
    Command1 = button(c, "Command1", QStringLiteral("RENAME"), RenameFace, 120, 6720, 975, 495);
    Command2 = button(c, "Command2", QStringLiteral("DELETE"), DeleteFace, 1200, 6720, 975, 495);
    Command4 = button(c, "Command4", QStringLiteral("EDIT"), EditFace, 2280, 6720, 735, 495);
    Command5 = button(c, "Command5", QStringLiteral("EXCLUDE"), ExcludeFace, 3120, 6720, 975, 495);
    Image1 = image(c, "Image1", true, true, 4200, 1080, 3495, 2895);
    Image1->setAccessibleName(QStringLiteral("Preview"));
    Label9 =
        label(c, "Label9", QStringLiteral("Image Info"), InfoBackground, 4200, 4080, 3495, 375);
    Label8 = label(c, "Label8",
                   QStringLiteral("To preview any picture on the listing on the left, click on "
                                  "any file"),
                   CaptionBackground, 4200, 4560, 3495, 615);
    Label13 = label(c, "Label13", QStringLiteral("Images will rotate"), CaptionBackground, 4200,
                    5520, 7575, 375);
    Label1 = label(c, "Label1", QStringLiteral("Current path to the wallpaper background files"),
                   CaptionBackground, 4200, 6240, 7575, 495);
    Text1 = new QLineEdit(initialFolderText(), c);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setEnabled(false);
    design::keepReadableWhenDisabled(*Text1);
    Text1->setAccessibleName(QStringLiteral("Wallpaper folder"));
    place(Text1, 4200, 6720, 7575, 495);
    Label3 = label(c, "Label3", QStringLiteral("Select the"), CaptionBackground, 7800, 1080, 1935,
                   375);
    Label11 = label(c, "Label11", QStringLiteral("delay time"), CaptionBackground, 7800, 1320, 1935,
                    255);
    Combo1 = comboBox(c, "Combo1", QStringLiteral("Combo1"), QStringLiteral("Delay"), 7800, 1560,
                      1935, 315);
    Label10 = label(c, "Label10", QStringLiteral("Select Minutes or Seconds"), CaptionBackground,
                    9840, 1080, 1935, 615);
    Combo2 = comboBox(c, "Combo2", QStringLiteral("Combo1"), QStringLiteral("Delay unit"), 9840,
                      1560, 1935, 315);
    Label2 = label(c, "Label2", QStringLiteral("Delay time in minutes before pictures changes"),
                   CaptionBackground, 7800, 2040, 3975, 615);
    Label4 = label(c, "Label4", QString(), CaptionBackground, 7800, 2880, 3975, 615);
    Label12 = label(c, "Label12", QString(), WarningBackground, 7800, 3480, 3975, 375);
    Command3 = button(c, "Command3",
                      QStringLiteral("CHANGE DESKTOP WALLPAPER TO THE NEXT PICTURE ON THE LIST"),
                      ActionFace, 7800, 4080, 3975, 1095);
    List1 = new QListWidget(c);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("History"));
    place(List1, 960, 1560, 9855, 4350);

    // Label7 lies over the warning's empty lower edge, so both texts stay
    // readable; the scratch list covers everything when it is shown.

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);
    Timer1->start();

    design::setTabOrder({Dir1, File1, Text1, Combo1, Command3, Combo2, Command1, Command2,
                         Command4, List1, Command5});
    Dir1->setFocus();
}

void Form1::createMenus()
{
    using design::action;
    QMenuBar *bar = menuBar();

    File = bar->addMenu(QStringLiteral("&File"));
    File->setObjectName(QStringLiteral("File"));
    OpenCurrentFolder = action(File, "OpenCurrentFolder", QStringLiteral("Open Current Folder"));
    Exit = action(File, "Exit", QStringLiteral("E&xit"));

    Sequence = bar->addMenu(QStringLiteral("S&equence"));
    Sequence->setObjectName(QStringLiteral("Sequence"));
    RotateImagesInOrder =
        action(Sequence, "RotateImagesInOrder", QStringLiteral("Rotate Images In Order"));
    RotateImagesRandom =
        action(Sequence, "RotateImagesRandom", QStringLiteral("Rotate Images Random Order"));

    Edit = bar->addMenu(QStringLiteral("Ed&it"));
    Edit->setObjectName(QStringLiteral("Edit"));
    EditExcludeFile = action(Edit, "EditExcludeFile", QStringLiteral("Excl&ude Files"));

    Refresh = action(bar, "Refresh", QStringLiteral("&Refresh"));

    Favorites = bar->addMenu(QStringLiteral("F&avorites"));
    Favorites->setObjectName(QStringLiteral("Favorites"));
    AddToFavorites =
        action(Favorites, "AddToFavorites", QStringLiteral("Add Current Folder To Favorites"));
    OpenFavorites = action(Favorites, "OpenFavorites", QStringLiteral("Open Favorites"));

    SaveToClipboard = action(bar, "SaveToClipboard", QStringLiteral("&Clipboard"));

    History = bar->addMenu(QStringLiteral("&History"));
    History->setObjectName(QStringLiteral("History"));
    View = History->addMenu(QStringLiteral("View"));
    View->setObjectName(QStringLiteral("View"));
    RenameHistory = action(View, "RenameHistory", QStringLiteral("Rename History"));
    DeleteHistory = action(View, "DeleteHistory", QStringLiteral("Delete History"));
    EditHistory = action(View, "EditHistory", QStringLiteral("Edit History"));
    ViewLastFile = action(View, "ViewLastFile", QStringLiteral("Last File Renamed or Edited"));

    SlideShow = action(bar, "SlideShow", QStringLiteral("&Slide Show"));

    Display = bar->addMenu(QStringLiteral("&Display"));
    Display->setObjectName(QStringLiteral("Display"));
    MinVellicor = action(Display, "MinVellicor", QStringLiteral("Minimize Vellicor"));
    MinAllWindows = action(Display, "MinAllWindows", QStringLiteral("Minimize All Open Windows"));

    Options = bar->addMenu(QStringLiteral("&Options"));
    Options->setObjectName(QStringLiteral("Options"));
    Startup = action(Options, "Startup", QStringLiteral("Startup"));
    PicturePerMonitor = action(Options, "PicturePerMonitor",
                               QStringLiteral("A Different Picture On Each Monitor"));
    PicturePerMonitor->setCheckable(true);
    PictureStyleMenu = Options->addMenu(QStringLiteral("Picture Style"));
    PictureStyleMenu->setObjectName(QStringLiteral("PictureStyleMenu"));
    auto *styles = new QActionGroup(PictureStyleMenu);
    for (const platform::PictureStyle style : platform::PictureStyles) {
        const QString name = platform::styleName(style);
        QAction *item = action(PictureStyleMenu, qPrintable(QStringLiteral("Style") + name), name);
        item->setCheckable(true);
        styles->addAction(item);
        StyleItems.append(item);
    }
    BackgroundColour =
        action(Options, "BackgroundColour", QStringLiteral("Background Colour\u2026"));
    // A disabled item says why in its tool tip.
    Options->setToolTipsVisible(true);
    PictureStyleMenu->setToolTipsVisible(true);

    Help = bar->addMenu(QStringLiteral("&Help"));
    Help->setObjectName(QStringLiteral("Help"));
    Website = action(Help, "Website", QStringLiteral("Home Page"));
    Manual = action(Help, "Manual", QStringLiteral("Manual"));
    AboutMyApp = action(Help, "AboutMyApp", QStringLiteral("&About Vellicor"));
    CheckForUpdate = action(Help, "CheckForUpdate", QStringLiteral("&Check for Update"));
}

void Form1::connectEvents()
{
    connect(m_client, &ClientArea::resized, this, &Form1::Form_Resize);
    connect(Dir1, &FolderList::change, this, &Form1::Dir1_Change);
    connect(Dir1, &FolderList::moved, this, &Form1::Dir1_Moved);
    connect(File1, &FileList::click, this, &Form1::File1_Click);
    connect(File1, &FileList::dblClick, this, &Form1::File1_DblClick);
    connect(File1, &FileList::mouseDown, this, &Form1::File1_MouseDown);
    connect(Image1, &ImageBox::pictureRefused, this, [this](const QString &path, const QString &why) {
        browse::PreviewRefused(m_program, path, why);
    });
    // activated: the user's choice only, never a text set from code.
    connect(Combo1, &QComboBox::activated, this, &Form1::Combo1_Click);
    connect(Combo2, &QComboBox::activated, this, &Form1::Combo2_Click);
    connect(Combo1->lineEdit(), &QLineEdit::returnPressed, this, &Form1::Combo1_Enter);
    // Text typed into the unit box that names no unit does not stay.
    connect(Combo2->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { rotation::ShowDelaySettings(m_program); });
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);

    const std::pair<QAction *, void (Form1::*)()> items[] = {
        {OpenCurrentFolder, &Form1::OpenCurrentFolder_Click},
        {Exit, &Form1::Exit_Click},
        {RotateImagesInOrder, &Form1::RotateImagesInOrder_Click},
        {RotateImagesRandom, &Form1::RotateImagesRandom_Click},
        {EditExcludeFile, &Form1::EditExcludeFile_Click},
        {Refresh, &Form1::Refresh_Click},
        {AddToFavorites, &Form1::AddToFavorites_Click},
        {OpenFavorites, &Form1::OpenFavorites_Click},
        {SaveToClipboard, &Form1::SaveToClipboard_Click},
        {RenameHistory, &Form1::RenameHistory_Click},
        {DeleteHistory, &Form1::DeleteHistory_Click},
        {EditHistory, &Form1::EditHistory_Click},
        {ViewLastFile, &Form1::ViewLastFile_Click},
        {SlideShow, &Form1::SlideShow_Click},
        {MinVellicor, &Form1::MinVellicor_Click},
        {MinAllWindows, &Form1::MinAllWindows_Click},
        {Startup, &Form1::Startup_Click},
        {Website, &Form1::Website_Click},
        {Manual, &Form1::Manual_Click},
        {AboutMyApp, &Form1::AboutMyApp_Click},
        {CheckForUpdate, &Form1::CheckForUpdate_Click},
    };
    for (const auto &[item, handler] : items)
        connect(item, &QAction::triggered, this, handler);
    connect(PicturePerMonitor, &QAction::triggered, this, &Form1::PicturePerMonitor_Click);
    for (qsizetype i = 0; i < StyleItems.size(); ++i) {
        connect(StyleItems[i], &QAction::triggered, this, [this, i] {
            rotation::SetPictureStyle(m_program, platform::PictureStyles[i]);
        });
    }
    connect(BackgroundColour, &QAction::triggered, this, &Form1::BackgroundColour_Click);
    // Monitors come and go: the item is brought up to date each time it shows.
    connect(Options, &QMenu::aboutToShow, this, &Form1::Options_Opening);
}

QString Form1::formName() const { return objectName(); }
QWidget &Form1::formWindow() { return *this; }
QWidget &Form1::clientArea() { return *m_client; }

QList<QWidget *> Form1::controls() const
{
    return {Image2,  Label5,  Dir1,   File1,   Label6,  Label7,  Command1, Command2, Command4,
            Command5, Image1, Label9, Label8,  Label13, Label1,  Text1,    Label3,   Label11,
            Combo1,  Label10, Combo2, Label2,  Label4,  Label12, Command3, List1};
}

void Form1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        ApplyMinimiseRule(m_program);
}

void Form1::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QMainWindow::closeEvent(event);
}

void Form1::Form_Load() { StartUp(m_program); }

void Form1::Form_Resize() { m_program.resize.ResizeForm(*this); }

void Form1::Form_Unload() { ShutDown(m_program); }
void Form1::Form_Terminate() {}
void Form1::Dir1_Change() { browse::FolderChange(m_program); }
void Form1::Dir1_Moved() { rotation::ForgetMissingFolder(m_program); }
void Form1::File1_Click()
{
    rotation::SelectionMoved(m_program, File1->clickFromUser());
    browse::PreviewPicture(m_program, File1->clickFromUser());
}
void Form1::File1_DblClick() { rotation::File1_DblClick(m_program); }
void Form1::File1_MouseDown(Qt::MouseButton button)
{
    // The user works in the list: a timed change leaves the selection alone.
    m_program.rotation.userPicked.start();
    // After the press has been handled: the menu's box is not opened from
    // inside the list's own mouse handling.
    if (button == Qt::RightButton) {
        QTimer::singleShot(0, this, [this] {
            browse::FileActions(m_program, browse::AskWithMenu, 1);
        });
    }
}
void Form1::Combo1_Click() { rotation::ApplyDelay(m_program, 0); }
void Form1::Combo1_Enter() { rotation::ApplyTypedDelay(m_program); }
void Form1::Combo2_Click(int entry) { rotation::ToggleDelayUnit(m_program, entry); }
void Form1::Command1_Click() { browse::FileActions(m_program, browse::Rename, 1); }
void Form1::Command2_Click() { browse::FileActions(m_program, browse::Delete, 1); }
void Form1::Command3_Click() { rotation::ChangeToNextPicture(m_program); }
void Form1::Command4_Click() { browse::FileActions(m_program, browse::Edit, 1); }
void Form1::Command5_Click() { browse::FileActions(m_program, browse::Exclude, 1); }
void Form1::Timer1_Timer() { rotation::Timer1_Timer(m_program); }

void Form1::OpenCurrentFolder_Click() { browse::OpenCurrentFolder(m_program); }
void Form1::Exit_Click() { ShutDown(m_program); }
void Form1::RotateImagesInOrder_Click() { rotation::SetWallpaperOrder(m_program, 1); }
void Form1::RotateImagesRandom_Click() { rotation::SetWallpaperOrder(m_program, 0); }
void Form1::EditExcludeFile_Click() { browse::EditExcludeFile(m_program); }
void Form1::Refresh_Click() { browse::RefreshFileList(m_program); }
void Form1::AddToFavorites_Click() { favorites::AddToFavorites(m_program, favorites::List::Wallpaper); }
void Form1::OpenFavorites_Click() { favorites::OpenFavorites(m_program, favorites::List::Wallpaper); }
void Form1::SaveToClipboard_Click() { browse::SaveToClipboard(m_program); }
void Form1::RenameHistory_Click() { browse::ViewHistoryFile(m_program, browse::HistoryKind::Rename); }
void Form1::DeleteHistory_Click() { browse::ViewHistoryFile(m_program, browse::HistoryKind::Delete); }
void Form1::EditHistory_Click() { browse::ViewHistoryFile(m_program, browse::HistoryKind::Edit); }
void Form1::ViewLastFile_Click() { browse::ViewLastHistoryFile(m_program, 1); }
void Form1::SlideShow_Click() { slideshow::OpenSlideShow(m_program); }
void Form1::MinVellicor_Click()
{
    // Not showMinimized(): it shows the window again after the minimise rule
    // has hidden it, leaving an iconified window in the task bar.
    setWindowState(windowState() | Qt::WindowMinimized);
}
void Form1::MinAllWindows_Click() { MinimizeAllWindows(m_program); }
void Form1::Startup_Click() { services::OfferStartupFolder(m_program); }
void Form1::PicturePerMonitor_Click(bool checked)
{
    rotation::SetPicturePerMonitor(m_program, checked);
}
void Form1::Options_Opening()
{
    rotation::ShowPicturePerMonitorItem(m_program);
    rotation::ShowPictureStyleItems(m_program);
}
void Form1::BackgroundColour_Click() { rotation::ChooseBackgroundColour(m_program); }
void Form1::Website_Click() { services::OpenHomePage(m_program); }
void Form1::Manual_Click() { services::OpenManual(m_program); }
void Form1::AboutMyApp_Click() { services::ShowAbout(m_program); }
void Form1::CheckForUpdate_Click() { services::CheckRevision(m_program); }

} // namespace vellicor::ui
