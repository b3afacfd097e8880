#pragma once

#include "ui/favoriteslist.h"
#include "ui/imagebox.h"
#include "ui/label.h"

#include <QMainWindow>

class QAction;
class QPushButton;

namespace vellicor {
class Program;
}

namespace vellicor::ui {

class ClientArea;

// The slide-show favourites: a sorted list of folders to show slides from.
class Form4 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form4(Program &program, QWidget *parent = nullptr);
    void Form_Load();

    ImageBox *Image2;
    Label *Label2;
    FavoritesList *List1;
    Label *Label1;
    QPushButton *Command2;

    QAction *Exit;

public slots:
    void List1_DblClick();
    void Command2_Click();
    void Exit_Click();

protected:
    // The close box only unloads the window, unless no tray icon leads back.
    void closeEvent(QCloseEvent *event) override;

private:
    Program &m_program;
    ClientArea *m_client;
};

} // namespace vellicor::ui
