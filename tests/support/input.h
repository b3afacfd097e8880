#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

// Real mouse and keyboard input on the program's controls, as a person gives it.
namespace vellicor::test {

// The centre of row i of a list, in its viewport.
inline QPoint rowCentre(QAbstractItemView &list, int row)
{
    return list.visualRect(list.model()->index(row, 0)).center();
}

inline void clickRow(QAbstractItemView &list, int row)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(list, row));
}

// As the window system delivers a double click: press, release, then the
// second press as a double-click event, and its release. (QTest's widget
// double click alone sends only the double-click event.)
inline void doubleClickRow(QAbstractItemView &list, int row)
{
    const QPoint at = rowCentre(list, row);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
}

// Opens the combo box's list from the keyboard, walks to the entry with the
// arrow keys and takes it with Enter.
inline void chooseEntry(QComboBox &box, int entry)
{
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView *view = box.view();
    QTRY_VERIFY(view->isVisible());
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < entry; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}

// Types text over whatever the editable combo box shows.
inline void typeInto(QComboBox &box, const QString &text)
{
    box.setFocus();
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), text);
}

// Opens a menu of the window's menu bar by its access key (pressed again
// while another menu shares the key) and walks it with the arrow keys: path
// holds the item's position on each level, where a submenu's position opens
// the submenu. The window must be active.
inline void chooseMenuItem(QWidget &window, QMenu *heading, Qt::Key key,
                           std::initializer_list<int> path)
{
    // A menu closed a moment ago may still hold the activation once the
    // event loop has run (the offscreen platform does not hand it back).
    if (!QApplication::activePopupWidget() && QApplication::activeWindow() != &window) {
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }
    for (int tries = 0; tries < 4 && QApplication::activePopupWidget() != heading; ++tries) {
        QWidget *before = QApplication::activePopupWidget();
        QTest::keyClick(before ? before : &window, key, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget() &&
                    QApplication::activePopupWidget() != before);
    }
    QCOMPARE(QApplication::activePopupWidget(), heading);
    QWidget *previous = nullptr;
    for (int position : path) {
        QTRY_VERIFY(QApplication::activePopupWidget() &&
                    QApplication::activePopupWidget() != previous);
        QWidget *menu = QApplication::activePopupWidget();
        for (int i = 0; i < position; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        previous = menu;
    }
}

} // namespace vellicor::test
