/*
 * Checks the twip arithmetic that places controls when the main window is resized. scalePercent
 * turns a client size and a recorded window size into whole percents. storeRect and storeLine keep
 * a control's recorded geometry in a ControlRecord, and scaledRect and scaledLine multiply it back
 * out for given percents. Each placement test stores first and then scales, so the scaling reads
 * what storing wrote.
 */
#include "layout/resizemath.h"

#include <QtTest>

using namespace vellicor::layout;

namespace {

// Copies field by field, so the QRect's width and height, not its right and bottom, become the
// TwipRect's size.
TwipRect twipRect(const QRect &r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

QRect asQRect(const TwipRect &r)
{
    return {r.left, r.top, r.width, r.height};
}

} // namespace

class TestResizeMath : public QObject {
    Q_OBJECT
private slots:
    void controlPlacement_data();
    void controlPlacement();
    void linePlacement_data();
    void linePlacement();
    void percentRoundsHalfToEven_data();
    void percentRoundsHalfToEven();
    void emptyRecordedSizeGivesNoPercent();
};

// The main window is recorded at its design size, 11925 x 7410 twips; a control
// recorded there is placed for a later client size. All numbers are twips.
void TestResizeMath::controlPlacement_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("whenRecorded");
    QTest::addColumn<int>("recordedLeft");
    QTest::addColumn<int>("currentLeft");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::addColumn<QRect>("placed");

    const QRect command3(7800, 4080, 3975, 1095);
    QTest::newRow("recorded size")
        << QSize(11925, 7410) << command3 << 7800 << 7800 << 100 << 100 << command3;
    QTest::newRow("under one percent wider")
        << QSize(12044, 7410) << command3 << 7800 << 7800 << 100 << 100 << command3;
    // Percents are truncated: 12044×100/11925 is 100.99 and still gives 100, while 12045 gives
    // 101.
    QTest::newRow("one percent wider") << QSize(12045, 7410) << command3 << 7800 << 7800 << 101
                                       << 100 << QRect(7878, 4080, 4014, 1095);
    // Placed values are truncated too: 4080×148/100 = 6038.4 gives 6038, and 1095×148/100 = 1620.6
    // gives 1620.
    QTest::newRow("Command3 at 23850 x 11000") << QSize(23850, 11000) << command3 << 7800 << 7800
                                               << 200 << 148 << QRect(15600, 6038, 7950, 1620);
    // A left recorded at −70000 is stored as 5000, 75000 further right. While the current left is
    // still −70000, placement takes the shift off again: 5000×2−75000 = −65000.
    QTest::newRow("parked stays parked")
        << QSize(23850, 7410) << QRect(-70000, 120, 600, 300) << 5000 << -70000 << 200 << 100
        << QRect(-65000, 120, 1200, 300);
    QTest::newRow("parked when recorded, shown now")
        << QSize(23850, 7410) << QRect(-70000, 120, 600, 300) << 5000 << 5000 << 200 << 100
        << QRect(10000, 120, 1200, 300);
    // Truncation goes toward zero, not down: −105×148/100 = −155.4 gives −155.
    QTest::newRow("negative product truncates toward zero")
        << QSize(23850, 11000) << QRect(120, -105, 600, 300) << 120 << 120 << 200 << 148
        << QRect(240, -155, 1200, 444);
    QTest::newRow("shrunk below half") << QSize(5962, 3700) << command3 << 7800 << 7800 << 49 << 49
                                       << QRect(3822, 1999, 1947, 536);
}

void TestResizeMath::controlPlacement()
{
    QFETCH(QSize, client);
    QFETCH(QRect, whenRecorded);
    QFETCH(int, recordedLeft);
    QFETCH(int, currentLeft);
    QFETCH(int, px);
    QFETCH(int, py);
    QFETCH(QRect, placed);

    const WindowRecord window = recordWindow(QStringLiteral("Form1"), 11925, 7410);
    const std::optional<int> width = scalePercent(client.width(), window.width);
    const std::optional<int> height = scalePercent(client.height(), window.height);
    QVERIFY(width && height);
    QCOMPARE(*width, px);
    QCOMPARE(*height, py);

    ControlRecord record;
    storeRect(record, twipRect(whenRecorded));
    // The stored left is checked apart from the placement, so a row shows whether the shift was
    // made when storing or when scaling.
    QCOMPARE(record.left, recordedLeft);
    QCOMPARE(asQRect(scaledRect(record, px, py, currentLeft)), placed);
}

void TestResizeMath::linePlacement_data()
{
    QTest::addColumn<QLine>("whenRecorded");
    QTest::addColumn<QLine>("current");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::addColumn<QLine>("placed");

    const QLine separator(90, 2445, 5654, 2445);
    QTest::newRow("recorded size") << separator << separator << 100 << 100 << separator;
    QTest::newRow("200 x 148") << separator << separator << 200 << 148
                               << QLine(180, 3618, 11308, 3618);
    // Each end is shifted on its own: x1 −74000 is stored as 1000 and placed at 2000−75000, while
    // x2 300 just doubles.
    QTest::newRow("each end parks on its own")
        << QLine(-74000, 100, 300, 200) << QLine(-74000, 100, 300, 200) << 200 << 100
        << QLine(2000 - 75000, 100, 600, 200);
    QTest::newRow("parked end shown now")
        << QLine(300, 100, -74000, 200) << QLine(300, 100, 1000, 200) << 200 << 100
        << QLine(600, 100, 2000, 200);
}

void TestResizeMath::linePlacement()
{
    QFETCH(QLine, whenRecorded);
    QFETCH(QLine, current);
    QFETCH(int, px);
    QFETCH(int, py);
    QFETCH(QLine, placed);

    ControlRecord record;
    storeLine(record, {whenRecorded.x1(), whenRecorded.y1(), whenRecorded.x2(), whenRecorded.y2()});
    // Only each end's current x is passed, and that alone decides whether the end is placed as
    // parked.
    const TwipLine to = scaledLine(record, px, py, current.x1(), current.x2());
    QCOMPARE(QLine(to.x1, to.y1, to.x2, to.y2), placed);
}

void TestResizeMath::percentRoundsHalfToEven_data()
{
    QTest::addColumn<double>("scaleSize");
    QTest::addColumn<int>("recorded");
    QTest::addColumn<int>("percent");

    // 2.125 and 2.375 are exact in binary, so × 100 lands exactly on a half.
    QTest::newRow("half, even below") << 2.125 << 1 << 212;
    QTest::newRow("half, even above") << 2.375 << 1 << 238;
    // 7409.996×100 is 740999.6. Rounded to 741000 and divided by 7410, it gives 100, where
    // truncating first would give 99.
    QTest::newRow("hundredfold rounded, not truncated") << 7409.996 << 7410 << 100;
    // A zero client still yields a percent, 0, not an empty result; value_or(−1) tells the two
    // apart.
    QTest::newRow("client gone") << 0.0 << 7410 << 0;
}

void TestResizeMath::percentRoundsHalfToEven()
{
    QFETCH(double, scaleSize);
    QFETCH(int, recorded);
    QFETCH(int, percent);

    QCOMPARE(scalePercent(scaleSize, recorded).value_or(-1), percent);
}

void TestResizeMath::emptyRecordedSizeGivesNoPercent()
{
    // A zero recorded size yields no percent instead of a division by zero.
    QVERIFY(!scalePercent(11925, 0));
    // Fractional twips become whole ones: 0.5 and 7530.5 give 0 and 7530, and that zero width then
    // yields no percent.
    const WindowRecord window = recordWindow(QStringLiteral("Form3"), 0.5, 7530.5);
    QCOMPARE(window.width, 0);
    QCOMPARE(window.height, 7530);
    QVERIFY(!scalePercent(11925, window.width));
}

QTEST_MAIN(TestResizeMath)
#include "tst_resizemath.moc"
