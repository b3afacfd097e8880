#include "base/program.h"
#include "platform/fake/fakes.h"
#include "support/programfixture.h"
#include "support/testsupport.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form4.h"
#include "ui/form5.h"
#include "ui/filelist.h"
#include "ui/label.h"
#include "ui/forms.h"
#include "version.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include "ui/imagebox.h"

#include <QAccessible>
#include <QtTest>
#include <memory>

using namespace vellicor;

namespace {

// A window built straight from its design state, without its load handler.
std::unique_ptr<QWidget> build(int number, Program &program)
{
    switch (number) {
    case 1:
        return std::make_unique<ui::Form1>(program);
    case 2:
        return std::make_unique<ui::Form2>(program);
    case 3:
        return std::make_unique<ui::Form3>(program);
    case 4:
        return std::make_unique<ui::Form4>(program);
    default:
        return std::make_unique<ui::Form5>(program);
    }
}

bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

void unloadPending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The control of the window that holds the keyboard focus (a combo box for
// the line edit inside it).
QString focusedControl(QWidget &window)
{
    QWidget *w = QApplication::focusWidget();
    auto *main = qobject_cast<QMainWindow *>(&window);
    QWidget *client = main ? main->centralWidget() : &window;
    while (w && w->parentWidget() != client)
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

} // namespace

Q_DECLARE_METATYPE(Qt::Key)

class TestForms : public QObject {
    Q_OBJECT

    test::TempHome m_home;
    platform::fake::FakeServices m_fakes;
    Program m_program{m_fakes.services()};

private slots:
    void barCommandsRunWithoutDropDown_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("command");
        QTest::newRow("main window Refresh") << 1 << "Refresh";
        QTest::newRow("main window Clipboard") << 1 << "SaveToClipboard";
        QTest::newRow("main window Slide Show") << 1 << "SlideShow";
        QTest::newRow("slide show End Show") << 3 << "EndShow";
        QTest::newRow("slide show Exit") << 3 << "Exit";
        QTest::newRow("wallpaper favourites Exit") << 2 << "Exit";
        QTest::newRow("slide-show favourites Exit") << 4 << "Exit";
    }
    void barCommandsRunWithoutDropDown()
    {
        QFETCH(int, form);
        QFETCH(QString, command);
        const auto window = build(form, m_program);
        QVERIFY(showActive(*window));
        QMenuBar *bar = static_cast<QMainWindow *>(window.get())->menuBar();
        auto *item = window->findChild<QAction *>(command);
        QVERIFY(item);
        QVERIFY(!item->menu());
        QSignalSpy triggered(item, &QAction::triggered);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(item).center());
        QCOMPARE(triggered.count(), 1);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // "Minimize All Open Windows" does the same from the main and the
    // slide-show window, chosen with the mouse from the Display menu.
    void minimiseAllFromBothWindows_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("main window") << 1;
        QTest::newRow("slide-show window") << 3;
    }
    void minimiseAllFromBothWindows()
    {
        QFETCH(int, form);
        const auto window = build(form, m_program);
        QVERIFY(showActive(*window));
        QMenuBar *bar = static_cast<QMainWindow *>(window.get())->menuBar();
        auto *display = window->findChild<QMenu *>(QStringLiteral("Display"));
        QVERIFY(display);
        const int before = m_fakes.desktop.minimizeAllCount;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(display->menuAction()).center());
        QTRY_VERIFY(display->isVisible());
        auto *item = window->findChild<QAction *>(QStringLiteral("MinAllWindows"));
        QVERIFY(item);
        QTest::mouseClick(display, Qt::LeftButton, {}, display->actionGeometry(item).center());
        QTRY_COMPARE(m_fakes.desktop.minimizeAllCount, before + 1);
    }

    // The access keys reach their item from the keyboard: Alt and the
    // heading's letter opens its menu, the item's letter chooses it; a
    // command on the bar answers to Alt and its own letter.
    void accessKeys_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<Qt::Key>("heading");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("item");
        const Qt::Key bar = Qt::Key_unknown;
        QTest::newRow("main window E&xit") << 1 << Qt::Key_F << Qt::Key_X << "Exit";
        QTest::newRow("main window Excl&ude Files") << 1 << Qt::Key_I << Qt::Key_U
                                                    << "EditExcludeFile";
        QTest::newRow("main window &Slide Show") << 1 << bar << Qt::Key_S << "SlideShow";
        QTest::newRow("slide show E&xit") << 3 << bar << Qt::Key_X << "Exit";
        QTest::newRow("slide-show favourites &Exit") << 4 << bar << Qt::Key_E << "Exit";
    }
    void accessKeys()
    {
        QFETCH(int, form);
        QFETCH(Qt::Key, heading);
        QFETCH(Qt::Key, key);
        QFETCH(QString, item);
        const auto window = build(form, m_program);
        QVERIFY(showActive(*window));
        auto *action = window->findChild<QAction *>(item);
        QVERIFY(action);
        QSignalSpy triggered(action, &QAction::triggered);
        if (heading == Qt::Key_unknown) {
            QTest::keyClick(window.get(), key, Qt::AltModifier);
        } else {
            QTest::keyClick(window.get(), heading, Qt::AltModifier);
            QTRY_VERIFY(QApplication::activePopupWidget());
            QTest::keyClick(QApplication::activePopupWidget(), key);
        }
        QTRY_COMPARE(triggered.count(), 1);
    }

    void aboutEnterAndEscActAsOk_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Enter") << Qt::Key_Return;
        QTest::newRow("keypad Enter") << Qt::Key_Enter;
        QTest::newRow("Esc") << Qt::Key_Escape;
    }
    void aboutEnterAndEscActAsOk()
    {
        QFETCH(Qt::Key, key);
        ui::Form5 about(m_program);
        about.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(showActive(about));
        QSignalSpy ok(about.cmdOK, &QPushButton::clicked);
        QSignalSpy rejected(&about, &QDialog::rejected);
        QTest::keyClick(&about, key);
        QCOMPARE(ok.count(), 1);
        QCOMPARE(rejected.count(), 0);
    }

    // The close box unloads the About window without the OK reaction.
    void aboutCloseBoxUnloadsWithoutOk()
    {
        ui::Form5 &about = m_program.forms.form5();
        QCOMPARE(about.lblVersion->caption(), QStringLiteral("Version %1.%2.%3")
                                                  .arg(VersionMajor)
                                                  .arg(VersionMinor)
                                                  .arg(VersionRevision));
        QVERIFY(showActive(about));
        QSignalSpy ok(about.cmdOK, &QPushButton::clicked);
        about.close();
        unloadPending();
        QCOMPARE(ok.count(), 0);
        QVERIFY(!m_program.forms.isLoaded(5));
    }

    void windowLoadsHiddenStaysAndReloadsAfterUnload()
    {
        Program program(m_fakes.services()); // no window loaded yet
        QVERIFY(!program.forms.isLoaded(3));
        ui::Form3 *first = &program.forms.form3();
        QVERIFY(!first->isVisible());
        QVERIFY(!first->Timer1->isActive());
        QCOMPARE(first->Combo1->itemText(0), QStringLiteral("1"));
        QCOMPARE(first->Combo1->itemText(first->Combo1->count() - 1), QStringLiteral("60"));
        QCOMPARE(first->Combo1->currentText(), QStringLiteral("5"));

        first->Combo1->setEditText(QStringLiteral("17"));
        QCOMPARE(&program.forms.form3(), first);
        QCOMPARE(program.forms.form3().Combo1->currentText(), QStringLiteral("17"));

        QPointer<ui::Form3> old = first;
        first->show();
        first->close();
        unloadPending();
        QVERIFY(old.isNull());
        QVERIFY(!program.forms.isLoaded(3));
        QCOMPARE(program.forms.form3().Combo1->currentText(), QStringLiteral("5"));
        QVERIFY(!program.forms.form3().isVisible());
    }

    void mainWindowMaximisesAndRestores()
    {
        ui::Form1 form1(m_program);
        form1.setAttribute(Qt::WA_DeleteOnClose, false);
        form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form1));
        const QSize design = form1.size();
        QCOMPARE(form1.clientArea().size(), QSize(795, 494));
        // Never smaller than the design; no upper limit, as window managers
        // refuse to maximise a window whose least and greatest sizes agree.
        QCOMPARE(form1.minimumSize(), design);
        QCOMPARE(form1.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

        form1.showMaximized();
        QTRY_VERIFY(form1.isMaximized());
        QTRY_VERIFY(form1.width() > design.width() || form1.height() > design.height());

        form1.showNormal();
        QTRY_VERIFY(!form1.isMaximized());
        QTRY_COMPARE(form1.size(), design);
    }

    // Where controls overlap, the one that must stay visible or clickable
    // lies on top.
    void overlapsKeepTheRightControlOnTop_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::newRow("main window help text over the warning's lower edge") << 1 << "Label7"
                                                                             << "Label6";
        QTest::newRow("main window scratch list over everything") << 1 << "List1" << "Command3";
        QTest::newRow("slide show warning over help text") << 3 << "Label6" << "Label8";
        QTest::newRow("slide show empty slide under start button") << 3 << "Command1" << "Image1";
    }
    void overlapsKeepTheRightControlOnTop()
    {
        QFETCH(int, form);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        const auto window = build(form, m_program);
        window->show();
        QWidget *client = static_cast<QMainWindow *>(window.get())->centralWidget();
        auto *top = client->findChild<QWidget *>(upper);
        auto *bottom = client->findChild<QWidget *>(lower);
        QVERIFY(top && bottom);
        const QRect overlap = top->geometry().intersected(bottom->geometry());
        QVERIFY(!overlap.isEmpty());
        QWidget *hit = client->childAt(overlap.center());
        while (hit && hit->parentWidget() != client)
            hit = hit->parentWidget();
        QCOMPARE(hit, top);
    }

    void tabOrder_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("main window") << 1
                                     << QStringList{"Dir1",     "File1",    "Combo1", "Command3",
                                                    "Combo2",   "Command1", "Command2",
                                                    "Command4", "List1",    "Command5"};
        QTest::newRow("slide show") << 3
                                    << QStringList{"File1",    "Dir1",     "Combo1",   "Command3",
                                                   "Command1", "Command4", "Command2", "Command5"};
        QTest::newRow("slide-show favourites") << 4 << QStringList{"Command2", "List1"};
        QTest::newRow("about") << 5 << QStringList{"cmdOK", "cmdSysInfo"};
    }
    void tabOrder()
    {
        QFETCH(int, form);
        QFETCH(QStringList, order);
        const auto window = build(form, m_program);
        QVERIFY(showActive(*window));
        QStringList visited{focusedControl(*window)};
        for (qsizetype i = 1; i <= order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(focusedControl(*window));
        }
        QCOMPARE(visited, order + QStringList{order.first()});
    }

    // The artwork is decoded when the program is built: the windows and the
    // tray icon show the PNGs' pixels, one for one.
    void artworkIsCompiledIn()
    {
        const auto png = [](const char *name) {
            const QImage image(QFINDTESTDATA(QStringLiteral("../resources/") + QLatin1StringView(name)));
            return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        const auto same = [](const QImage &a, const QImage &b) {
            return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) == b;
        };
        ui::Form1 form1(m_program);
        ui::Form3 form3(m_program);
        ui::Form4 form4(m_program);
        ui::Form5 about(m_program);
        QVERIFY(!png("banner.png").isNull());
        QVERIFY(same(form1.Image2->picture(), png("banner.png")));
        QVERIFY(same(form4.Image2->picture(), png("banner.png")));
        QVERIFY(same(form1.windowIcon().pixmap(128).toImage(), png("vellicor-128.png")));
        QVERIFY(same(form1.windowIcon().pixmap(48).toImage(), png("vellicor-48.png")));
        QVERIFY(same(form3.windowIcon().pixmap(48).toImage(), png("vellicor-48.png")));
        QVERIFY(same(about.picIcon->picture(), png("vellicor-48.png")));
    }

    // A screen reader finds every control of the main and slide-show windows
    // with a role and a name: the lists, the images, the labels, the countdown.
    void controlsAreReadableByAssistiveTechnology()
    {
        for (layout::ScalableForm *form :
             std::initializer_list<layout::ScalableForm *>{&m_program.forms.form1(), &m_program.forms.form3()}) {
            for (QWidget *control : form->controls()) {
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
                QVERIFY2(iface, qPrintable(control->objectName()));
                const QString name = iface->text(QAccessible::Name);
                const auto *label = qobject_cast<QLabel *>(control);
                const bool blank = label && !qobject_cast<ui::ImageBox *>(control) && label->text().isEmpty();
                if (!blank && control->objectName() != u"ForePicture1" && control->objectName() != u"Image1")
                    QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
                if (qobject_cast<ui::ImageBox *>(control))
                    QCOMPARE(iface->role(), QAccessible::Graphic);
            }
        }
    }

    // Last: its program has a home of its own, which stays in the environment.
    // Start-up builds only the main window; the others are built on their
    // first use and then take what start-up set on them: the slide-show
    // order note, each time the window is built, and the picture pattern.
    void otherWindowsAreBuiltOnFirstUse_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("note");
        QTest::newRow("in order") << QByteArray("1")
                                  << "Images will rotate in the order that they appear on the list";
        QTest::newRow("random") << QByteArray("0") << "Images will rotate in random order";
    }
    void otherWindowsAreBuiltOnFirstUse()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, note);
        test::ProgramFixture f;
        f.addPicture(QStringLiteral("a.png"));
        test::writeFile(f.picture(QStringLiteral("notes.txt")), "x");
        f.setSettings("60", "1", "1");
        f.setData(QStringLiteral("orderslideshow.txt"), stored + "\r\n");
        f.start();
        for (int number : {2, 3, 4, 5})
            QVERIFY2(!f.program->forms.isLoaded(number), qPrintable(QString::number(number)));

        for (int build = 0; build < 2; ++build) {
            ui::Form3 &form3 = f.program->forms.form3();
            QCOMPARE(form3.Label2->caption(), note);
            form3.File1->setPath(f.pictures());
            QCOMPARE(form3.File1->entries(), QStringList{QStringLiteral("a.png")});
            form3.close();
            unloadPending();
            QVERIFY(!f.program->forms.isLoaded(3));
        }
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
