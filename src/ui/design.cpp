#include "design.h"

#include "artwork.h"
#include "favoriteslist.h"
#include "imagebox.h"
#include "label.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace vellicor::ui {

ClientArea::ClientArea(const QColor &background, QWidget *parent)
    : QWidget(parent), m_background(background)
{
}

void ClientArea::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_background);
}

void ClientArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

void WrapButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                         option.palette, isEnabled(), caption, QPalette::ButtonText);
}

namespace design {

QSize size(int widthTwips, int heightTwips) { return {pixels(widthTwips), pixels(heightTwips)}; }

QRect rect(int left, int top, int width, int height)
{
    return {pixels(left), pixels(top), pixels(width), pixels(height)};
}

QFont labelFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    return font;
}

FavoritesList *favoritesList(QWidget *parent, int left, int top)
{
    auto *list = new FavoritesList(parent);
    list->setObjectName(QStringLiteral("List1"));
    list->setSortingEnabled(true);
    list->setFont(listFont());
    list->setAccessibleName(QStringLiteral("Favorite folders"));
    place(list, left, top, 10215, 4110);
    return list;
}

QFont listFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    return font;
}

// The artwork's pixels were decoded when the program was built: nothing
// here reads or decodes a file.
QIcon programIcon()
{
    QIcon icon(QPixmap::fromImage(Icon128Pixels.image()));
    icon.addPixmap(QPixmap::fromImage(Icon48Pixels.image()));
    return icon;
}

QIcon smallProgramIcon() { return QIcon(QPixmap::fromImage(Icon48Pixels.image())); }

QImage iconPicture48() { return Icon48Pixels.image(); }

QImage bannerPicture() { return BannerPixels.image(); }

void place(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(rect(left, top, width, height));
}

void setBackground(QWidget *control, const QColor &color)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, color);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

void setTextColor(QWidget *control, const QColor &color)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    control->setPalette(palette);
}

void setButtonFace(QPushButton *button, const QColor &face)
{
    // A style sheet rather than the palette: several desktop styles draw
    // buttons from their own theme and ignore the palette's button colour.
    // The focus rectangle is a dotted outline inside the border, drawn
    // whenever the button has the focus.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: black;"
                       " border: 1px solid %2; border-radius: 2px; padding: 2px 4px;"
                       " outline: 1px dotted black; }"
                       " QPushButton:hover { background-color: %3; }"
                       " QPushButton:pressed { background-color: %4; }"
                       " QPushButton:disabled { color: %2; }")
            .arg(face.name(), face.darker(220).name(), face.lighter(108).name(),
                 face.darker(125).name()));
}

Label *label(QWidget *parent, const char *name, const QString &caption, const QColor &background,
             int left, int top, int width, int height)
{
    auto *control = new Label(parent);
    control->setObjectName(QLatin1StringView(name));
    control->setFont(labelFont());
    control->setCaption(caption);
    setBackground(control, background);
    setTextColor(control, background == WarningBackground ? WarningText : QColor(Qt::black));
    place(control, left, top, width, height);
    return control;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QColor &face,
                    int left, int top, int width, int height)
{
    auto *control = new WrapButton(caption, parent);
    control->setObjectName(QLatin1StringView(name));
    if (face.isValid())
        setButtonFace(control, face);
    place(control, left, top, width, height);
    return control;
}

QComboBox *comboBox(QWidget *parent, const char *name, const QString &text,
                    const QString &accessibleName, int left, int top, int width, int height)
{
    auto *control = new QComboBox(parent);
    control->setObjectName(QLatin1StringView(name));
    control->setEditable(true);
    control->setInsertPolicy(QComboBox::NoInsert);
    control->setEditText(text);
    control->setAccessibleName(accessibleName);
    place(control, left, top, width, height);
    return control;
}

void keepReadableWhenDisabled(QWidget &control)
{
    QPalette palette = control.palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::WindowText,
                                     QPalette::Window, QPalette::Button, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    control.setPalette(palette);
}

void showComboText(QComboBox &box, const QString &text)
{
    const int entry = box.findText(text, Qt::MatchExactly);
    box.setCurrentIndex(entry);
    if (box.isEditable() && box.currentText() != text)
        box.setEditText(text);
}

ImageBox *image(QWidget *parent, const char *name, bool stretch, bool border, int left, int top,
                int width, int height)
{
    auto *control = new ImageBox(parent);
    control->setObjectName(QLatin1StringView(name));
    control->setStretch(stretch);
    control->setBorder(border);
    place(control, left, top, width, height);
    return control;
}

QAction *action(QWidget *menu, const char *name, const QString &caption)
{
    auto *item = new QAction(caption, menu);
    item->setObjectName(QLatin1StringView(name));
    menu->addAction(item);
    return item;
}

void sizeToClient(QMainWindow *window, QSize client)
{
    QMenuBar *bar = window->menuBar();
    // The menu bar stays in the window above the client area: a desktop's
    // global menu would take it, and the commands placed on it, elsewhere.
    bar->setNativeMenuBar(false);
    bar->resize(client.width(), bar->sizeHint().height());
    window->resize(client.width(), client.height() + bar->heightForWidth(client.width()));
}

void setTabOrder(std::initializer_list<QWidget *> controls)
{
    QWidget *previous = nullptr;
    for (QWidget *control : controls) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

} // namespace design
} // namespace vellicor::ui
