#include "folderlist.h"

#include "browse/folderlisting.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

namespace vellicor::ui {

// One row per ancestor of the current folder, the folder itself, then its
// subfolders; each row indented by its depth.
class FolderListModel : public QAbstractListModel {
public:
    struct Row {
        QString name;
        QString path;
        int depth;
        bool open; // an ancestor or the current folder
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const Row &row(int i) const { return m_rows.at(i); }

    // The folder icons cost a search of the icon theme and a scan of the
    // image plug-ins: rows go without them until the list is first drawn, so
    // that a window minimised to the tray at start-up does not pay for them.
    bool decorated() const { return m_decorated; }
    void decorate() { m_decorated = true; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row &r = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return QString(r.depth * 2, u' ') + r.name;
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            return r.path;
        case Qt::DecorationRole:
            if (!m_decorated)
                return {};
            return r.open ? icon(m_openIcon, QStyle::SP_DirOpenIcon)
                          : icon(m_closedIcon, QStyle::SP_DirClosedIcon);
        default:
            return {};
        }
    }

private:
    // The style's folder icons, asked for once: the style builds them anew on
    // every request.
    static const QIcon &icon(QIcon &cache, QStyle::StandardPixmap which)
    {
        if (cache.isNull())
            cache = QApplication::style()->standardIcon(which);
        return cache;
    }

    QList<Row> m_rows;
    bool m_decorated = false;
    mutable QIcon m_openIcon;
    mutable QIcon m_closedIcon;
};

FolderList::FolderList(QWidget *parent) : QListView(parent), m_model(new FolderListModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListView::doubleClicked, this, &FolderList::enter);
    setPath(QDir::currentPath());
}

bool FolderList::setPath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    m_path = QDir::cleanPath(info.absoluteFilePath());
    refresh();
    emit change();
    return true;
}

void FolderList::refresh()
{
    QList<FolderListModel::Row> rows;
    rows.append({QStringLiteral("/"), QStringLiteral("/"), 0, true});
    QString prefix;
    const QStringList parts = m_path.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        prefix += u'/' + part;
        rows.append({part, prefix, int(rows.size()), true});
    }
    const int current = int(rows.size()) - 1;
    const int depth = current + 1;
    for (const QString &sub : browse::listSubfolders(m_path))
        rows.append({sub, browse::joinPath(m_path == u"/" ? QString() : m_path, sub), depth, false});
    m_model->setRows(std::move(rows));
    setCurrentIndex(m_model->index(current));
}

QString FolderList::entryPath(int i) const
{
    return i >= 0 && i < m_model->rowCount() ? m_model->row(i).path : QString();
}

int FolderList::entryCount() const { return m_model->rowCount(); }

void FolderList::enter(const QModelIndex &index)
{
    if (index.isValid() && setPath(m_model->row(index.row()).path))
        emit moved();
}

void FolderList::paintEvent(QPaintEvent *event)
{
    if (!m_model->decorated()) {
        // Laid out again with the icons before anything is drawn.
        m_model->decorate();
        scheduleDelayedItemsLayout();
    }
    QListView::paintEvent(event);
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        enter(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace vellicor::ui
