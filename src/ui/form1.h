#pragma once

#include "layout/scalableform.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/imagebox.h"
#include "ui/label.h"

#include <QMainWindow>

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;

namespace vellicor {
class Program;
}

namespace vellicor::ui {

class ClientArea;

// The main window: folder and picture lists with a preview, the file action
// buttons, the delay settings and the countdown.
class Form1 : public QMainWindow, public layout::ScalableForm {
    Q_OBJECT
public:
    explicit Form1(Program &program, QWidget *parent = nullptr);
    ~Form1() override;
    void Form_Load();

    QString formName() const override;
    QWidget &formWindow() override;
    QWidget &clientArea() override;
    QList<QWidget *> controls() const override;

    // Controls, in design order.
    ImageBox *Image2;
    Label *Label5;
    FolderList *Dir1;
    FileList *File1;
    Label *Label6;
    Label *Label7;
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command4;
    QPushButton *Command5;
    ImageBox *Image1;
    Label *Label9;
    Label *Label8;
    Label *Label13;
    Label *Label1;
    QLineEdit *Text1;
    Label *Label3;
    Label *Label11;
    QComboBox *Combo1;
    Label *Label10;
    QComboBox *Combo2;
    Label *Label2;
    Label *Label4;
    Label *Label12;
    QPushButton *Command3;
    QListWidget *List1;
    QTimer *Timer1;

    // Menus.
    QMenu *File;
    QAction *OpenCurrentFolder;
    QAction *Exit;
    QMenu *Sequence;
    QAction *RotateImagesInOrder;
    QAction *RotateImagesRandom;
    QMenu *Edit;
    QAction *EditExcludeFile;
    QAction *Refresh;
    QMenu *Favorites;
    QAction *AddToFavorites;
    QAction *OpenFavorites;
    QAction *SaveToClipboard;
    QMenu *History;
    QMenu *View;
    QAction *RenameHistory;
    QAction *DeleteHistory;
    QAction *EditHistory;
    QAction *ViewLastFile;
    QAction *SlideShow;
    QMenu *Display;
    QAction *MinVellicor;
    QAction *MinAllWindows;
    QMenu *Options;
    QAction *Startup;
    QAction *PicturePerMonitor;
    QMenu *PictureStyleMenu;
    QList<QAction *> StyleItems; // "Fill" to "Span", in the order of platform::PictureStyles
    QAction *BackgroundColour;
    QMenu *Help;
    QAction *Website;
    QAction *Manual;
    QAction *AboutMyApp;
    QAction *CheckForUpdate;

public slots:
    void Form_Resize();
    void Form_Unload();
    void Form_Terminate();
    void Dir1_Change();
    void Dir1_Moved();
    void File1_Click();
    void File1_DblClick();
    void File1_MouseDown(Qt::MouseButton button);
    void Combo1_Click();
    void Combo1_Enter();
    void Combo2_Click(int entry);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Timer1_Timer();

    void OpenCurrentFolder_Click();
    void Exit_Click();
    void RotateImagesInOrder_Click();
    void RotateImagesRandom_Click();
    void EditExcludeFile_Click();
    void Refresh_Click();
    void AddToFavorites_Click();
    void OpenFavorites_Click();
    void SaveToClipboard_Click();
    void RenameHistory_Click();
    void DeleteHistory_Click();
    void EditHistory_Click();
    void ViewLastFile_Click();
    void SlideShow_Click();
    void MinVellicor_Click();
    void MinAllWindows_Click();
    void Startup_Click();
    void PicturePerMonitor_Click(bool checked);
    void Options_Opening();
    void BackgroundColour_Click();
    void Website_Click();
    void Manual_Click();
    void AboutMyApp_Click();
    void CheckForUpdate_Click();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenus();
    void connectEvents();

    Program &m_program;
    ClientArea *m_client;
};

} // namespace vellicor::ui
