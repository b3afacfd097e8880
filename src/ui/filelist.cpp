#include "filelist.h"

#include "browse/folderlisting.h"

#include <QMouseEvent>
#include <QStringListModel>

namespace vellicor::ui {

FileList::FileList(QWidget *parent) : QListView(parent), m_model(new QStringListModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!m_settingFromCode && current.isValid())
                    emit click();
            });
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit dblClick();
    });
}

void FileList::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    reread();
}

void FileList::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    reread();
}

void FileList::refresh() { reread(); }

void FileList::reread()
{
    m_entries = m_path.isEmpty() ? QStringList() : browse::listFiles(m_path, m_pattern);
    m_settingFromCode = true;
    m_model->setStringList(m_entries);
    selectionModel()->clear();
    m_settingFromCode = false;
}

int FileList::listIndex() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

void FileList::setListIndex(int i)
{
    m_settingFromCode = true;
    if (i >= 0 && i < count()) {
        const QModelIndex index = m_model->index(i);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    m_settingFromCode = false;
    emit click();
}

QString FileList::fileName() const
{
    const int i = listIndex();
    return i >= 0 ? m_entries.at(i) : QString();
}

void FileList::mousePressEvent(QMouseEvent *event)
{
    // A right-button press reports itself and leaves the selection alone.
    if (event->button() != Qt::RightButton)
        QListView::mousePressEvent(event);
    emit mouseDown(event->button());
}

} // namespace vellicor::ui
