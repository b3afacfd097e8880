#include "form2.h"

#include "design.h"
#include "favorites/favorites.h"
#include "imagebox.h"
#include "label.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMenuBar>

namespace vellicor::ui {

Form2::Form2(Program &program, QWidget *parent)
    : QMainWindow(parent), m_program(program),
      m_client(new ClientArea(design::WindowBackground, this))
{
    using namespace design;
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Favorites"));
    setWindowIcon(programIcon());
    m_client->setObjectName(QStringLiteral("Form2Client"));
    setCentralWidget(m_client);
    QWidget *c = m_client;

    Image2 = image(c, "Image2", true, true, 480, 120, 10215, 855);
    Image2->setPicture(bannerPicture());
    Image2->setAccessibleName(QStringLiteral("Vellicor"));
    Label2 = label(c, "Label2", QStringLiteral("FAVORITES"), CaptionBackground, 480, 1080, 10215,
                   375);
    List1 = favoritesList(c, 480, 1440);
    Label1 = label(c, "Label1",
                   QStringLiteral("Double Click on any folder path to make it your current "
                                  "Wallpaper"),
                   CaptionBackground, 480, 5520, 10215, 495);
    Command2 = button(c, "Command2", QStringLiteral("REMOVE HIGHLIGHTED FOLDER FROM FAVORITES"),
                      DeleteFace, 480, 6120, 10215, 615);
    design::setTabOrder({List1, Command2});
    List1->setFocus();

    Exit = action(menuBar(), "Exit", QStringLiteral("E&xit"));

    connect(List1, &QListWidget::itemDoubleClicked, this, &Form2::List1_DblClick);
    connect(List1, &FavoritesList::enterPressed, this, &Form2::List1_DblClick);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    connect(Exit, &QAction::triggered, this, &Form2::Exit_Click);

    sizeToClient(this, design::size(11310, 7470));
}

Form2::~Form2() { Form_Terminate(); }

void Form2::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QMainWindow::closeEvent(event);
}

void Form2::Form_Load() {}
void Form2::Form_Unload() { favorites::LeaveFavorites(m_program, favorites::List::Wallpaper); }
// The window is destroyed only after its unload or when the program ends, so
// the end of the program it stands for is already under way.
void Form2::Form_Terminate() {}
void Form2::List1_DblClick() { favorites::SwitchToFavorite(m_program, favorites::List::Wallpaper); }
void Form2::Command2_Click() { favorites::RemoveFavorite(m_program, favorites::List::Wallpaper); }
void Form2::Exit_Click() { favorites::LeaveFavorites(m_program, favorites::List::Wallpaper); }

} // namespace vellicor::ui
