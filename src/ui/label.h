#pragma once

#include <QLabel>

namespace vellicor::ui {

// A label of the program's windows: plain text, centred, wrapped, and a
// carriage return inside its caption is a line break.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);
    void setCaption(const QString &caption);
    // The caption as it was set, carriage returns included.
    QString caption() const { return m_caption; }

private:
    QString m_caption;
};

} // namespace vellicor::ui
