// Renders the five windows in the state they are built in, with the few
// settings their load handlers and the start-up make to them, into
// <folder>/form1.png ... form5.png. Run it under QT_QPA_PLATFORM=offscreen:
// render-windows <folder>
#include "base/program.h"
#include "platform/fake/fakes.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form4.h"
#include "ui/form5.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTimer>
#include <QTextStream>

using namespace vellicor;

namespace {

bool render(QWidget &window, const QDir &out, const QString &name)
{
    window.show();
    QApplication::processEvents();
    const bool saved = window.grab().save(out.filePath(name));
    if (!saved)
        QTextStream(stderr) << "cannot write " << out.filePath(name) << '\n';
    window.hide();
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: render-windows <output folder>\n";
        return 2;
    }
    const QDir out(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    // The folder lists open on the working folder: pick one every system has.
    QDir::setCurrent(QStringLiteral("/usr/share"));

    platform::fake::FakeServices fakes;
    Program program(fakes.services());
    bool ok = true;

    ui::Form1 form1(program);
    form1.Timer1->stop();
    form1.List1->hide(); // as the start-up does
    ok &= render(form1, out, QStringLiteral("form1.png"));

    ui::Form2 form2(program);
    ok &= render(form2, out, QStringLiteral("form2.png"));

    ui::Form3 form3(program);
    form3.Form_Load(); // fills the delay list and stops the timer
    ok &= render(form3, out, QStringLiteral("form3.png"));

    ui::Form4 form4(program);
    ok &= render(form4, out, QStringLiteral("form4.png"));

    ui::Form5 form5(program);
    form5.Form_Load(); // caption, title and version
    ok &= render(form5, out, QStringLiteral("form5.png"));

    return ok ? 0 : 1;
}
