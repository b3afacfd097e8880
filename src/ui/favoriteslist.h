#pragma once

#include <QListWidget>

namespace vellicor::ui {

// A list of favourite folders, kept sorted. Enter (or Return) highlights
// the entry with the focus and asks for the same switch as a double click.
class FavoritesList : public QListWidget {
    Q_OBJECT
public:
    explicit FavoritesList(QWidget *parent = nullptr);

signals:
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace vellicor::ui
