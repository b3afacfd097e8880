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

// The wallpaper favourites: a sorted list of folders to switch the
// wallpaper rotation to.
class Form2 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form2(Program &program, QWidget *parent = nullptr);
    ~Form2() override;
    void Form_Load();

    ImageBox *Image2;
    Label *Label2;
    FavoritesList *List1;
    Label *Label1;
    QPushButton *Command2;

    QAction *Exit;

public slots:
    void Form_Unload();
    void Form_Terminate();
    void List1_DblClick();
    void Command2_Click();
    void Exit_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Program &m_program;
    ClientArea *m_client;
};

} // namespace vellicor::ui
