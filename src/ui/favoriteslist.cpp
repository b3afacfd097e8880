#include "favoriteslist.h"

#include <QKeyEvent>

namespace vellicor::ui {

FavoritesList::FavoritesList(QWidget *parent) : QListWidget(parent) {}

void FavoritesList::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QListWidgetItem *item = currentItem();
    if (!enter || !item) {
        QListWidget::keyPressEvent(event);
        return;
    }
    // The entry with the focus, highlighted as a double click highlights the
    // entry it lands on; a held key switches once.
    event->accept();
    if (event->isAutoRepeat())
        return;
    setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    emit enterPressed();
}

} // namespace vellicor::ui
