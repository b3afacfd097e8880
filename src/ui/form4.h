#pragma once

#include <QMainWindow>

namespace vellicor {
class Program;
}

namespace vellicor::ui {

class Form4 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form4(Program &program, QWidget *parent = nullptr);
    void Form_Load();

private:
    Program &m_program;
};

} // namespace vellicor::ui
