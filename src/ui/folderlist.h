#pragma once

#include <QListView>

namespace vellicor::ui {

class FolderListModel;

// The folder list: the current folder's ancestors, the folder itself and its
// subfolders. Double-click (or Enter) on an entry moves there. Setting the path
// from code raises change() exactly as the user's move does.
class FolderList : public QListView {
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);
    QString path() const { return m_path; }
    // Moves to the folder and raises change(); false (and nothing changes)
    // when it does not exist. The path it already shows is read again and
    // raises change() too, so whatever follows the list is brought in line.
    bool setPath(const QString &path);
    // Re-reads the subfolders of the current folder.
    void refresh();
    // The full path of entry i.
    QString entryPath(int i) const;
    int entryCount() const;

signals:
    void change();
    // The user moved to another folder (double click or Enter), after change().
    void moved();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void enter(const QModelIndex &index);
    FolderListModel *m_model;
    QString m_path;
};

} // namespace vellicor::ui
