#pragma once

#include <QDialog>

namespace vellicor {
class Program;
}

namespace vellicor::ui {

class Form5 : public QDialog {
    Q_OBJECT
public:
    explicit Form5(Program &program, QWidget *parent = nullptr);
    void Form_Load();

private:
    Program &m_program;
};

} // namespace vellicor::ui
