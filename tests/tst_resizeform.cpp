/*
 * Tests how layout::Resize scales the controls of a form through the ScalableForm interface. The
 * first ResizeForm call for a form name records where its controls are. Later calls place every
 * recorded control by the ratio of the current client size to the recorded one. TestForm is a
 * small form built for this, and places() turns its controls into strings so a whole layout can be
 * compared at once. The tests cover exact restores, scaling, a nested call during a pass, the
 * window-top limit, visibility, late controls, a zero-height recording, recording by name and the
 * real main window.
 */
#include "base/program.h"
#include "layout/resize.h"
#include "layout/scalableform.h"
#include "platform/fake/fakes.h"
#include "support/testsupport.h"
#include "ui/form1.h"
#include "ui/line.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <functional>

using namespace vellicor;

namespace {

// The design client size, 11925 x 7410 twips, and twice that.
const QSize DesignSize(795, 494);
// Exactly twice DesignSize in both directions, so every ratio is 2 and DoublePlaces can be checked
// to the pixel.
const QSize DoubleSize(1590, 988);

// A control that tells the test when a pass resizes it.
class Probe : public QWidget {
public:
    using QWidget::QWidget;
    // Runs from resizeEvent while a pass is moving controls, which lets a test query ResizeBusy,
    // hide the form or resize another form in the middle of a pass.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (onResize)
            onResize();
    }
};

// A small window with one control of each kind the scaler treats apart: a
// button, a combo box, a parked label, a probe and a two-line control array.
// Places in pixels.
class TestForm : public QWidget, public layout::ScalableForm {
public:
    explicit TestForm(const QString &name) : m_name(name)
    {
        // The client is given its size before any control is placed, so the first ResizeForm on a
        // new TestForm records exactly DesignPlaces.
        resize(DesignSize);
        add(new QPushButton(this), u"Command3", QRect(520, 272, 265, 73));
        add(new QComboBox(this), u"Combo1", QRect(520, 104, 129, 21));
        // The x of -4700 puts the label far off the client. DoublePlaces expects -4400 rather than
        // -9400, so a parked control is not just multiplied like the others.
        add(new QLabel(this), u"Label6", QRect(-4700, 384, 265, 33)); // parked
        probe = new Probe(this);
        add(probe, u"Picture1", QRect(600, 10, 50, 40));
        // Line coordinates are in twips (5654 lies within 11925), not pixels. Both lines are named
        // Line1 and differ only in their "index" property, and places() prints that index.
        addLine(0, 105, 2460, 5654, 2460);
        addLine(1, 90, 2445, 5654, 2445);
    }

    // Resize looks up recordings by this name, so two TestForms built with the same name share one
    // recording (see recreatedWindowIsFoundByName).
    QString formName() const override { return m_name; }
    QWidget &formWindow() override { return *this; }
    QWidget &clientArea() override { return *this; }
    // places() follows this order, so every expected list must match the order in which the
    // constructor adds the controls.
    QList<QWidget *> controls() const override { return m_controls; }

    void add(QWidget *control, QStringView name, const QRect &place)
    {
        // Tests find controls by this name through findChild, and places() prints it.
        control->setObjectName(name.toString());
        control->setGeometry(place);
        m_controls.append(control);
    }

    // Every control's place: "name[index] x,y wxh", for a line its end points
    // in twips.
    QStringList places() const
    {
        QStringList result;
        for (const QWidget *c : m_controls) {
            // A control without an "index" property prints empty brackets, as in "Command3[]",
            // because an invalid QVariant converts to an empty string.
            const QString name = c->objectName() + u'[' + c->property("index").toString() + u']';
            // Lines are checked first because a Line is also a QWidget, and its geometry would not
            // show its end points.
            if (auto *line = qobject_cast<const ui::Line *>(c)) {
                result << QString::asprintf("%ls %d,%d-%d,%d", qUtf16Printable(name), line->x1(),
                                            line->y1(), line->x2(), line->y2());
            } else {
                const QRect g = c->geometry();
                result << QString::asprintf("%ls %d,%d %dx%d", qUtf16Printable(name), g.x(), g.y(),
                                            g.width(), g.height());
            }
        }
        return result;
    }

    Probe *probe = nullptr;

private:
    // Lines do not go through add(), because they take end points through setCoords rather than a
    // geometry.
    void addLine(int index, int x1, int y1, int x2, int y2)
    {
        auto *line = new ui::Line(this);
        line->setObjectName(QStringLiteral("Line1"));
        line->setProperty("index", index);
        line->setCoords(x1, y1, x2, y2);
        m_controls.append(line);
    }

    QString m_name;
    QList<QWidget *> m_controls;
};

// What places() gives right after construction. Every test that expects no scaling, or a full
// return to the design size, compares against it.
const QStringList DesignPlaces = {
    QStringLiteral("Command3[] 520,272 265x73"),   QStringLiteral("Combo1[] 520,104 129x21"),
    QStringLiteral("Label6[] -4700,384 265x33"),   QStringLiteral("Picture1[] 600,10 50x40"),
    QStringLiteral("Line1[0] 105,2460-5654,2460"), QStringLiteral("Line1[1] 90,2445-5654,2445"),
};

// At 200 % everything doubles, except the combo box's height; the parked
// label, recorded at 4500 twips, is placed at 9000 - 75000 twips.
const QStringList DoublePlaces = {
    QStringLiteral("Command3[] 1040,544 530x146"),  QStringLiteral("Combo1[] 1040,208 258x21"),
    QStringLiteral("Label6[] -4400,768 530x66"),    QStringLiteral("Picture1[] 1200,20 100x80"),
    QStringLiteral("Line1[0] 210,4920-11308,4920"), QStringLiteral("Line1[1] 180,4890-11308,4890"),
};

} // namespace

class TestResizeForm : public QObject {
    Q_OBJECT

private slots:
    // With an unchanged client the ratio is 1, so a pass puts each control back at its recorded
    // place.
    void recordedSizeKeepsEveryPlace()
    {
        layout::Resize resize;
        TestForm form(QStringLiteral("Form1"));
        resize.ResizeForm(form);
        QCOMPARE(form.places(), DesignPlaces);

        // A pass puts back what someone moved since the recording.
        form.findChild<QPushButton *>(QStringLiteral("Command3"))->setGeometry(1, 2, 3, 4);
        resize.ResizeForm(form);
        QCOMPARE(form.places(), DesignPlaces);
    }

    // Worked case for the 101 x 148 % row: Command3 at 520 px is 7800 twips, and 7800 × 803/795 ≈
    // 7878.5 twips ≈ 525.2 px, which rounds to 525. Its height is 1095 twips × 733/494 ≈ 1624.8
    // twips ≈ 108.3 px, which rounds to 108.
    void scalesEveryControl_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QStringList>("places");
        QTest::newRow("200 %") << DoubleSize << DoublePlaces;
        QTest::newRow("wider only") << QSize(1590, 494)
                                    << QStringList{
                                           QStringLiteral("Command3[] 1040,272 530x73"),
                                           QStringLiteral("Combo1[] 1040,104 258x21"),
                                           QStringLiteral("Label6[] -4400,384 530x33"),
                                           QStringLiteral("Picture1[] 1200,10 100x40"),
                                           QStringLiteral("Line1[0] 210,2460-11308,2460"),
                                           QStringLiteral("Line1[1] 180,2445-11308,2445"),
                                       };
        // 101 % across and 148 % down: twips are rounded to whole pixels.
        QTest::newRow("101 x 148 %") << QSize(803, 733)
                                     << QStringList{
                                            QStringLiteral("Command3[] 525,403 268x108"),
                                            QStringLiteral("Combo1[] 525,154 130x21"),
                                            QStringLiteral("Label6[] -4697,568 268x49"),
                                            QStringLiteral("Picture1[] 606,15 50x59"),
                                            QStringLiteral("Line1[0] 106,3640-5710,3640"),
                                            QStringLiteral("Line1[1] 90,3618-5710,3618"),
                                        };
    }
    void scalesEveryControl()
    {
        QFETCH(QSize, client);
        QFETCH(QStringList, places);
        layout::Resize resize;
        TestForm form(QStringLiteral("Form1"));
        // This first call only records, and the second call, after the resize, is the one that
        // scales.
        resize.ResizeForm(form);
        form.resize(client);
        resize.ResizeForm(form);
        QCOMPARE(form.places(), places);
    }

    void shrinkAndRestoreReturnsEveryControl_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("shrink once") << QList<QSize>{{400, 250}};
        // Sizes such as 17 x 9 round the places down to a few pixels. An exact return could not
        // happen if each pass scaled the previous pass's rounded places.
        QTest::newRow("many odd sizes")
            << QList<QSize>{{1000, 600}, {333, 211}, DoubleSize, {17, 9}, {796, 495}};
        // A zero client must not keep the next pass from bringing the layout back.
        QTest::newRow("down to nothing") << QList<QSize>{{0, 0}};
    }
    void shrinkAndRestoreReturnsEveryControl()
    {
        QFETCH(QList<QSize>, sizes);
        layout::Resize resize;
        TestForm form(QStringLiteral("Form1"));
        resize.ResizeForm(form);
        for (const QSize &size : sizes) {
            form.resize(size);
            resize.ResizeForm(form);
        }
        form.resize(DesignSize);
        resize.ResizeForm(form);
        QCOMPARE(form.places(), DesignPlaces);
    }

    void notificationDuringPassIsDropped()
    {
        layout::Resize resize;
        TestForm main(QStringLiteral("Form1"));
        TestForm slides(QStringLiteral("Form3"));
        // While main is being scaled, the probe's resize calls ResizeForm for slides. That nested
        // call sees ResizeBusy true and leaves slides at its design places.
        main.show(); // child resize events arrive at once only in a shown window
        resize.ResizeForm(main);
        resize.ResizeForm(slides);

        bool busy = false;
        main.probe->onResize = [&] {
            busy = resize.ResizeBusy();
            slides.resize(DoubleSize);
            resize.ResizeForm(slides);
        };
        main.resize(DoubleSize);
        resize.ResizeForm(main);
        QVERIFY(busy);
        // The busy flag is cleared once the outer pass ends.
        QVERIFY(!resize.ResizeBusy());
        QCOMPARE(main.places(), DoublePlaces);
        QCOMPARE(slides.places(), DesignPlaces);

        // The notification was dropped, not kept: the next one scales.
        main.probe->onResize = nullptr;
        // With no pass running, a plain call for slides now scales it to the size it was given
        // during main's pass.
        resize.ResizeForm(slides);
        QCOMPARE(slides.places(), DoublePlaces);
    }

    void windowTopDecides_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<QStringList>("places");
        // 1999 px from the top still scales, and 2000 px is the first top that is left alone.
        QTest::newRow("1999 px") << 1999 << DoublePlaces;
        QTest::newRow("2000 px is left alone") << 2000 << DesignPlaces;
    }
    void windowTopDecides()
    {
        QFETCH(int, top);
        QFETCH(QStringList, places);
        layout::Resize resize;
        TestForm form(QStringLiteral("Form1"));
        resize.ResizeForm(form);
        form.move(0, top);
        form.resize(DoubleSize);
        resize.ResizeForm(form);
        QCOMPARE(form.places(), places);
        // The busy flag is also clear when a pass is skipped.
        QVERIFY(!resize.ResizeBusy());
    }

    void visibilityIsRestored()
    {
        layout::Resize resize;
        TestForm form(QStringLiteral("Form3"));
        form.show();
        resize.ResizeForm(form);
        // The form is hidden in the middle of the pass, and the checks below expect it to be
        // visible again once the pass ends.
        form.probe->onResize = [&] { form.hide(); };
        form.resize(DoubleSize);
        resize.ResizeForm(form);
        QVERIFY(form.isVisible());
        QCOMPARE(form.places(), DoublePlaces);
    }

    void controlCreatedAfterRecordingStays()
    {
        layout::Resize resize;
        TestForm form(QStringLiteral("Form1"));
        resize.ResizeForm(form);
        // This control is added after the recording, so passes leave it where it is while the
        // recorded controls still scale.
        auto *late = new QPushButton(&form);
        form.add(late, u"Command9", QRect(10, 20, 30, 40));
        form.resize(DoubleSize);
        resize.ResizeForm(form);
        QCOMPARE(late->geometry(), QRect(10, 20, 30, 40));
        QCOMPARE(form.places().first(), DoublePlaces.first());
    }

    void windowRecordedWithoutHeightStays()
    {
        layout::Resize resize;
        TestForm form(QStringLiteral("Form1"));
        // The recording has a client height of zero, so no later ratio can be formed and every
        // control keeps its place.
        form.resize(DesignSize.width(), 0);
        resize.ResizeForm(form);
        form.resize(DoubleSize);
        resize.ResizeForm(form);
        QCOMPARE(form.places(), DesignPlaces);
    }

    // A window created again is scaled against its first recording.
    void recreatedWindowIsFoundByName()
    {
        layout::Resize resize;
        {
            TestForm first(QStringLiteral("Form3"));
            resize.ResizeForm(first);
        }
        TestForm again(QStringLiteral("Form3"));
        // This move shows that the places come from the old recording and not from the new form's
        // current geometry.
        again.findChild<QPushButton *>(QStringLiteral("Command3"))->move(0, 0);
        again.resize(DoubleSize);
        resize.ResizeForm(again);
        QCOMPARE(again.places(), DoublePlaces);
    }

    // The real main window scales from its own resize notification.
    void mainWindowControlsFollowTheClientArea()
    {
        test::TempHome home;
        platform::fake::FakeServices fakes;
        Program program(fakes.services());
        ui::Form1 form(program);
        form.show(); // the first notification records the window
        QWidget &client = form.clientArea();
        const QSize recorded = client.size();
        // 15 twips per pixel: 7800 / 15 = 520, 4080 / 15 = 272, 3975 / 15 = 265 and 1095 / 15 =
        // 73.
        const QRect command3(520, 272, 265, 73); // 7800, 4080, 3975, 1095 twips
        QCOMPARE(form.Command3->geometry(), command3);

        // ResizeForm is not called here, so this scaling comes from the form's own handling of the
        // client's resize.
        client.resize(recorded * 2);
        QCOMPARE(form.Command3->geometry(), QRect(1040, 544, 530, 146));
        // A shrink to three quarters followed by the recorded size must bring Command3 back
        // exactly.
        client.resize(recorded * 3 / 4);
        client.resize(recorded);
        QCOMPARE(form.Command3->geometry(), command3);
        QVERIFY(!program.resize.ResizeBusy());
    }
};

QTEST_MAIN(TestResizeForm)
#include "tst_resizeform.moc"
