#include "form4.h"

#include "app/shell.h"
#include "design.h"
#include "favorites/favorites.h"
#include "imagebox.h"
#include "label.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMenuBar>

namespace vellicor::ui {

Form4::Form4(Program &program, QWidget *parent)
    : QMainWindow(parent), m_program(program),
      m_client(new ClientArea(design::WindowBackground, this))
{
    using namespace design;
    setObjectName(QStringLiteral("Form4"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SlideShow Favorites"));
    m_client->setObjectName(QStringLiteral("Form4Client"));
    setCentralWidget(m_client);
    QWidget *c = m_client;

    Image2 = image(c, "Image2", true, true, 600, 360, 10215, 855);
    Image2->setPicture(bannerPicture());
    Image2->setAccessibleName(QStringLiteral("Vellicor"));
    Label2 = label(c, "Label2", QStringLiteral("FAVORITES"), CaptionBackground, 600, 1320, 10215,
                   375);
    List1 = favoritesList(c, 600, 1680);
    Label1 = label(c, "Label1",
                   QStringLiteral("Double Click on any folder path to make it your current "
                                  "Slide Show"),
                   CaptionBackground, 600, 5760, 10215, 495);
    Command2 = button(c, "Command2", QStringLiteral("REMOVE HIGHLIGHTED FOLDER FROM FAVORITES"),
                      DeleteFace, 600, 6360, 10215, 615);
    design::setTabOrder({Command2, List1});
    Command2->setFocus();

    Exit = action(menuBar(), "Exit", QStringLiteral("&Exit"));

    connect(List1, &QListWidget::itemDoubleClicked, this, &Form4::List1_DblClick);
    connect(List1, &FavoritesList::enterPressed, this, &Form4::List1_DblClick);
    connect(Command2, &QPushButton::clicked, this, &Form4::Command2_Click);
    connect(Exit, &QAction::triggered, this, &Form4::Exit_Click);

    sizeToClient(this, design::size(11310, 7740));
}

void Form4::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        SecondaryWindowClosed(m_program);
}

void Form4::Form_Load() {}
void Form4::List1_DblClick() { favorites::SwitchToFavorite(m_program, favorites::List::SlideShow); }
void Form4::Command2_Click() { favorites::RemoveFavorite(m_program, favorites::List::SlideShow); }
void Form4::Exit_Click() { favorites::LeaveFavorites(m_program, favorites::List::SlideShow); }

} // namespace vellicor::ui
