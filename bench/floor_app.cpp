// The floor for Vellicor's start-up and memory: the least a Qt Widgets program
// of the same shape does. One main window with 35 ordinary widgets (labels,
// buttons, two list views, combo boxes, a line edit, a picture label) and a
// tray icon, and nothing else: no files, no pictures, no timers. It runs until
// it is ended; bench/launch_bench.sh watches it from outside exactly as it
// watches Vellicor.

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QStringListModel>
#include <QSystemTrayIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QMainWindow window;
    auto *central = new QWidget(&window);
    auto *grid = new QGridLayout(central);
    int row = 0;
    for (int i = 0; i < 14; ++i) // 14 labels
        grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(i), central), row++, 0);
    row = 0;
    for (int i = 0; i < 12; ++i) // 12 buttons
        grid->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i), central), row++, 1);
    auto *model = new QStringListModel(&window);
    model->setStringList({QStringLiteral("one.jpg"), QStringLiteral("two.jpg")});
    for (int i = 0; i < 2; ++i) { // 2 list views
        auto *list = new QListView(central);
        list->setModel(model);
        grid->addWidget(list, 0, 2 + i, 8, 1);
    }
    for (int i = 0; i < 4; ++i) { // 4 combo boxes
        auto *combo = new QComboBox(central);
        combo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")});
        grid->addWidget(combo, 8 + i, 2);
    }
    grid->addWidget(new QLineEdit(central), 8, 3); // 1 line edit
    QPixmap picture(160, 120);
    picture.fill(Qt::darkCyan);
    auto *preview = new QLabel(central); // 1 picture
    preview->setPixmap(picture);
    grid->addWidget(preview, 9, 3, 3, 1);
    window.setCentralWidget(central); // and the central widget: 35
    window.setWindowTitle(QStringLiteral("floor"));
    window.show();

    QPixmap icon(22, 22);
    icon.fill(Qt::darkCyan);
    QSystemTrayIcon tray{QIcon(icon)};
    tray.setToolTip(QStringLiteral("floor"));
    tray.show();
    return QApplication::exec();
}
