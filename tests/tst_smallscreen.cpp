// The windows on a monitor narrower and lower than they are: the offscreen
// platform with one 512 x 384 screen.

#include "app/shell.h"
#include "support/programfixture.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form4.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryFile>
#include <QtTest>

using namespace vellicor;

class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    // Each window larger than the monitor starts at its top-left corner, not
    // beyond it: its title bar and first controls can be reached.
    void windowsStayOnTheMonitor()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(screen.size(), QSize(512, 384));
        test::ProgramFixture f;
        f.addPicture(QStringLiteral("a.jpg"));
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.startShown();
        QVERIFY(form1.width() > screen.width());
        ui::Forms &forms = f.program->forms;
        for (QWidget *window :
             {static_cast<QWidget *>(&form1), static_cast<QWidget *>(&forms.form2()),
              static_cast<QWidget *>(&forms.form3()), static_cast<QWidget *>(&forms.form4())}) {
            const QRect outer = window->frameGeometry();
            QVERIFY2(outer.left() >= screen.left() && outer.top() >= screen.top() &&
                         outer.left() < screen.right() && outer.top() < screen.bottom(),
                     qPrintable(window->objectName() +
                                QStringLiteral(" at %1, %2").arg(outer.left()).arg(outer.top())));
        }
    }
};

int main(int argc, char *argv[])
{
    QTemporaryFile config;
    if (!config.open())
        return 1;
    config.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 512, "height": 384,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication app(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smallscreen.moc"
