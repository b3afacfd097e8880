#pragma once

#include <QColor>
#include <QPushButton>
#include <initializer_list>

class QAction;
class QComboBox;
class QFont;
class QIcon;
class QImage;
class QMainWindow;

// Shared design values of the windows: twips, colours, fonts, button faces,
// artwork, and small builders that create a control in its design state.
namespace vellicor::ui {

class ImageBox;
class Label;
class FavoritesList;

// The client area of a main window: paints its background colour (without
// handing it down to the controls through the palette) and reports resizes.
class ClientArea : public QWidget {
    Q_OBJECT
public:
    explicit ClientArea(const QColor &background, QWidget *parent = nullptr);

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_background;
};

// A push button whose caption wraps onto several lines when it is wider
// than the button, as the long captions of the main action buttons need.
class WrapButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

namespace design {

inline constexpr int TwipsPerPixel = 15;

// Twips to logical pixels, to the nearest pixel.
constexpr int pixels(int twips)
{
    return (twips >= 0 ? twips + TwipsPerPixel / 2 : twips - TwipsPerPixel / 2) / TwipsPerPixel;
}
QSize size(int widthTwips, int heightTwips);
QRect rect(int left, int top, int width, int height);

inline constexpr QColor WindowBackground{0, 64, 64};
inline constexpr QColor CaptionBackground{0, 192, 192};
inline constexpr QColor InfoBackground{192, 192, 192};
inline constexpr QColor WarningBackground{255, 0, 0};
// The red labels' text: the light grey-blue of an inactive window border.
inline constexpr QColor WarningText{244, 247, 252};
inline constexpr QColor RenameFace{255, 255, 128};
inline constexpr QColor DeleteFace{192, 192, 0};
inline constexpr QColor EditFace{128, 255, 128};
inline constexpr QColor ExcludeFace{255, 128, 128};
inline constexpr QColor ActionFace{0, 255, 0};

// Arial 9.75 pt: every label of the main, favourites and slide-show windows.
QFont labelFont();
// Arial 9 pt: the favourites lists.
QFont listFont();
// The sorted list of a favourites window, 10215 by 4110 twips at left, top.
FavoritesList *favoritesList(QWidget *parent, int left, int top);

// The program icon (a framed landscape with a rotate arrow) in all its sizes,
// the same picture at 48 by 48 pixels, and the banner across the windows' tops.
QIcon programIcon();
QIcon smallProgramIcon();
QImage iconPicture48();
QImage bannerPicture();

void place(QWidget *control, int left, int top, int width, int height);
void setBackground(QWidget *control, const QColor &color);
void setTextColor(QWidget *control, const QColor &color);
// Paints a push button's face in the colour, keeping a border, a pressed
// state and the style's focus rectangle.
void setButtonFace(QPushButton *button, const QColor &face);

// A label of windows 1 to 4: Arial 9.75 pt, centred, on the background given;
// black text, near-white on the red warning background.
Label *label(QWidget *parent, const char *name, const QString &caption, const QColor &background,
             int left, int top, int width, int height);
// A push button (wrapping its caption); an invalid face keeps the style's own.
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QColor &face,
                    int left, int top, int width, int height);
// An editable combo box showing the text; typing never adds an entry.
QComboBox *comboBox(QWidget *parent, const char *name, const QString &text,
                    const QString &accessibleName, int left, int top, int width, int height);
ImageBox *image(QWidget *parent, const char *name, bool stretch, bool border, int left, int top,
                int width, int height);
// A menu item or a command on the menu bar, added to the menu or bar given.
QAction *action(QWidget *menu, const char *name, const QString &caption);

// Keeps the menu bar inside the window and sizes the window so that its
// client area below the menu bar has the design size.
void sizeToClient(QMainWindow *window, QSize client);

// Sets the tab order of the controls in the order given.
void setTabOrder(std::initializer_list<QWidget *> controls);

// A disabled control that still shows information (the folder box) keeps
// the colours of an enabled one: the style's greyed text falls well below a
// readable contrast.
void keepReadableWhenDisabled(QWidget &control);

// Shows text in a combo box with its list kept in step: the entry of that
// text becomes the current one, or none when the list has no such entry. A
// combo box whose text and current entry differ would apply the wrong entry
// on the next arrow key or when the focus leaves it. Raises no reaction:
// only the user's choice emits activated().
void showComboText(QComboBox &box, const QString &text);

} // namespace design
} // namespace vellicor::ui
