#pragma once

#include "base/program.h"
#include "platform/fake/fakes.h"
#include "support/input.h"
#include "support/testsupport.h"
#include "ui/form1.h"

#include <QImage>
#include <memory>

namespace vellicor::test {

// A program with fake desktop services, a temporary home and a folder of
// small real pictures; its data folder is filled before the main window loads.
class ProgramFixture {
public:
    ProgramFixture()
    {
        QDir().mkpath(dataFolder());
        QDir().mkpath(pictures());
    }

    QString dataFolder() const { return home.dataHome() + QStringLiteral("/Vellicor"); }
    QString pictures() const { return home.path() + QStringLiteral("/pictures"); }
    QString dataFile(const QString &name) const { return dataFolder() + u'/' + name; }
    QString picture(const QString &name) const { return pictures() + u'/' + name; }

    // A small picture whose colour tells it apart.
    void addPicture(const QString &name, QColor colour = Qt::red) const
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        const QString format = name.section(u'.', -1).toLower() == u"jpeg" ? QStringLiteral("jpg")
                                                                             : name.section(u'.', -1).toLower();
        QVERIFY(image.save(picture(name), format.toLatin1().constData()));
    }

    void setData(const QString &name, const QByteArray &content) const
    {
        writeFile(dataFile(name), content);
    }
    QByteArray data(const QString &name) const { return readFile(dataFile(name)); }

    // Delay, folder, unit and order, as the files would hold them.
    void setSettings(const QByteArray &delay, const QByteArray &unit, const QByteArray &order) const
    {
        setData(QStringLiteral("WallPaperTimer.txt"),
                delay + "\r\n" + pictures().toUtf8() + "\r\n" + delay + "\r\n" + unit + "\r\n");
        setData(QStringLiteral("order.txt"), order + "\r\n");
    }

    // Loads the main window, which runs the start-up sequence.
    ui::Form1 &start() { return program->forms.form1(); }

    // Starts with the main window shown, ready for mouse and keyboard.
    ui::Form1 &startShown()
    {
        ui::Form1 &form1 = start();
        form1.show();
        [&form1] { QVERIFY(QTest::qWaitForWindowExposed(&form1)); }();
        return form1;
    }

    QStringList wallpapers() const
    {
        QStringList names;
        for (const QString &p : fakes.wallpaper.set)
            names << p.section(u'/', -1);
        return names;
    }

    TempHome home;
    platform::fake::FakeServices fakes;
    std::unique_ptr<Program> program = std::make_unique<Program>(fakes.services());
};

} // namespace vellicor::test
